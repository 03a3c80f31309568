// The byte form of a stored page: which compiled page it comes from, then each band instance as
// its band, its top, the rows its texts read and the totals it printed.
#pragma once

#include "value.h"

#include <QByteArray>
#include <cstring>

namespace quelvar::report::codec {

inline void putVarint(QByteArray& out, quint64 v)
{
    // Base-128, lowest seven bits first, with the high bit set on every byte but the last: 300
    // becomes 0xAC 0x02.
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Zigzag form, so small negatives stay short: 0→0, -1→1, 1→2, -2→3. The shift by 63 gives all ones
// for a negative and zero otherwise.
inline void putSigned(QByteArray& out, qint64 v) { putVarint(out, (quint64(v) << 1) ^ quint64(v >> 63)); }

inline void putFloat(QByteArray& out, float f)
{
    char bytes[sizeof f];
    // The raw bytes are in the host's own byte order, so they read back only where that order is
    // the same.
    std::memcpy(bytes, &f, sizeof f);
    out.append(bytes, sizeof f);
}

inline void putValue(QByteArray& out, const Value& v)
{
    // A one-byte type tag comes first; Reader::value switches on it to know what follows.
    out.append(char(v.type));
    switch (v.type) {
    case Value::Type::Null:
        break;
    case Value::Type::Number:
        putSigned(out, v.scaled);
        out.append(char(v.scale));
        break;
    case Value::Type::Real: {
        char bytes[sizeof v.real];
        std::memcpy(bytes, &v.real, sizeof v.real);
        out.append(bytes, sizeof v.real);
        break;
    }
    case Value::Type::Text:
        // The count is in UTF-16 units, not bytes; two bytes per unit follow.
        putVarint(out, quint64(v.text.size()));
        out.append(reinterpret_cast<const char*>(v.text.utf16()), v.text.size() * 2);
        break;
    case Value::Type::Date:
        putSigned(out, v.date.toJulianDay());
        break;
    case Value::Type::Time:
        putVarint(out, quint64(v.time.msecsSinceStartOfDay()));
        break;
    case Value::Type::Boolean:
        out.append(char(v.boolean));
        break;
    }
}

// Reads what the functions above wrote; any overrun marks the reader failed and yields zeros.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_p(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    {
    }
    Reader(QByteArray&&) = delete; // it reads in place, so the bytes must outlive it
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }

    quint64 varint()
    {
        quint64 v = 0;
        // Shifts of 0 to 63 allow at most ten bytes; a byte still flagged as continuing after that
        // fails.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return fail();
            const auto byte = quint8(*m_p++);
            v |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return v;
        }
        return fail();
    }
    qint64 signedVarint()
    {
        const quint64 v = varint();
        // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    float floating()
    {
        float f = 0;
        if (!take(&f, sizeof f))
            return 0;
        return f;
    }
    Value value()
    {
        char tag = 0;
        // Empty input yields Null and marks the reader failed.
        if (!take(&tag, 1))
            return {};
        switch (Value::Type(tag)) {
        case Value::Type::Null:
            return {};
        case Value::Type::Number: {
            const qint64 scaled = signedVarint();
            char scale = 0;
            // A failed take leaves the zero the local started with, so callers must check ok()
            // rather than trust the value.
            take(&scale, 1);
            return Value::number(scaled, scale);
        }
        case Value::Type::Real: {
            double d = 0;
            take(&d, sizeof d);
            return Value::fromReal(d);
        }
        case Value::Type::Text: {
            const quint64 size = varint();
            // The count is checked against the bytes left before allocating, so a damaged count
            // cannot ask for a huge string. It divides the remainder rather than doubling the
            // count, so the check itself cannot overflow.
            if (size > quint64(m_end - m_p) / 2) {
                fail();
                return {};
            }
            QString text(qsizetype(size), Qt::Uninitialized);
            take(text.data(), size * 2);
            return Value::fromText(text);
        }
        case Value::Type::Date:
            return Value::fromDate(QDate::fromJulianDay(signedVarint()));
        case Value::Type::Time:
            return Value::fromTime(QTime::fromMSecsSinceStartOfDay(int(varint())));
        case Value::Type::Boolean: {
            char b = 0;
            take(&b, 1);
            return Value::fromBool(b != 0);
        }
        }
        // An unknown tag fails, since what follows it cannot be measured.
        fail();
        return {};
    }

private:
    quint64 fail()
    {
        m_ok = false;
        // Moving to the end makes every later read fail too and atEnd() true.
        m_p = m_end;
        return 0;
    }
    bool take(void* out, std::size_t size)
    {
        // m_p never passes m_end, so this difference is never negative.
        if (std::size_t(m_end - m_p) < size) {
            fail();
            return false;
        }
        std::memcpy(out, m_p, size);
        m_p += size;
        return true;
    }

    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

} // namespace quelvar::report::codec
