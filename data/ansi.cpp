/*
 * Converts between Qt's UTF-16 text and Windows-1252 bytes, one byte per UTF-16 unit in each
 * direction. Bytes below 0x80 and from 0xA0 to 0xFF equal their code points, and the 32 bytes in
 * between go through kHigh, which both directions share.
 */
#include "ansi.h"

#include <array>

namespace quelvar {

namespace {
    // 0x80..0x9F differ from Latin-1; the five undefined bytes map to their C1 control codes.
    constexpr std::array<char16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
    };

    // A character found at index i of kHigh encodes as 0x80 + i. Each half of a surrogate pair is
    // looked up on its own, so one character outside the BMP becomes two '?'.
    char encode(char16_t c)
    {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            return static_cast<char>(c);
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            if (kHigh[i] == c)
                return static_cast<char>(0x80 + i);
        }
        return '?';
    }
} // namespace

// The output always has exactly text.size() bytes.
QByteArray toAnsi(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (QChar c : text)
        *p++ = encode(c.unicode());
    return out;
}

QString fromAnsi(const char* bytes, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* p = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

} // namespace quelvar
