/*
 * Runs one query and copies its whole result into compact storage, which is then read by row and
 * field index. open calls bind, which matches the result's columns to the field definitions (the
 * fixed ones, or ones derived from the columns) and plans the storage. It then calls fetchAll,
 * which copies every row. Integers and dates go into 32-bit columns, decimals into 64-bit columns
 * scaled to the field's scale, nulls into packed bits, and texts into a shared arena. The
 * accessors need a successful open, because close drops m_storage and the field list.
 */
#include "dataset.h"

#include "ansi.h"
#include "connection.h"
#include "dates.h"
#include "error.h"
#include "formats.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

namespace quelvar {

namespace {

    // Values grow in blocks so that a large result never pays for a doubled allocation; the first
    // block grows by itself so that a small result stays small.
    template <class T> class BlockColumn {
    public:
        // Blocks hold 65536 values; index 70000 lands in block 1 at position 4464.
        static constexpr std::size_t kBlock = 1 << 16;

        void push(T value)
        {
            if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
                m_blocks.emplace_back();
                if (m_blocks.size() > 1)
                    m_blocks.back().reserve(kBlock);
            }
            m_blocks.back().push_back(value);
        }
        T operator[](std::size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
        // Counts reserved capacity, not values held, so it includes the unused tail of each block.
        std::size_t capacityBytes() const
        {
            std::size_t bytes = 0;
            for (const auto& b : m_blocks)
                bytes += b.capacity() * sizeof(T);
            return bytes + m_blocks.capacity() * sizeof(std::vector<T>);
        }

    private:
        std::vector<std::vector<T>> m_blocks;
    };

    Error missingField(const QString& name)
    {
        return Error(QStringLiteral("No se encontró el campo '%1' en el resultado de la consulta").arg(name));
    }

    Error wrongType(const QString& name)
    {
        return Error(QStringLiteral("El campo '%1' del resultado no es del tipo esperado").arg(name));
    }

    bool isExactNumber(unsigned sqlType)
    {
        return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64;
    }

    // memcpy reads the value in native byte order from a row buffer that may be unaligned. Every
    // type other than the two smaller ones is read as 64 bits, so callers pass only exact numeric
    // types.
    qint64 readExact(const unsigned char* p, unsigned sqlType)
    {
        switch (sqlType) {
        case SQL_SHORT: {
            qint16 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case SQL_LONG: {
            qint32 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        default: {
            qint64 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        }
    }

} // namespace

// Numbers and dates per column; the texts of a row lie together in one arena, found by the row's
// offset and one length per text field.
struct Dataset::Storage {
    struct Binding {
        fb::Column column;
        // Integer and Date fields count int32 slots, Decimal fields count int64 slots, and Text
        // fields count text slots; each kind is numbered from 0 in field order.
        int slot = 0; // index among the fields of the same storage kind
        // Example: a column with two decimals bound to a field with four gets 100, so 1.23 stored
        // as 123 becomes 12300.
        int rescale = 1; // factor from the column's scale to the field's
    };
    std::vector<Binding> bindings;
    std::vector<BlockColumn<qint32>> int32s; // integers and dates
    std::vector<BlockColumn<qint64>> int64s; // decimals
    BlockColumn<quint8> nulls;
    int nullBytes = 0;
    int textFields = 0;
    int lengthBytes = 1;
    BlockColumn<quint64> textOffsets;
    BlockColumn<quint8> textLengths;
    std::vector<std::vector<char>> arena;
    static constexpr std::size_t kArenaBlock = 1 << 20;
    std::size_t payload = 0;

    // An offset is a block index times kArenaBlock plus a position, so offset 1048676 is position
    // 100 of block 1.
    const char* textStart(qsizetype row) const
    {
        const quint64 offset = textOffsets[std::size_t(row)];
        return arena[offset / kArenaBlock].data() + offset % kArenaBlock;
    }
    // Lengths are stored little-endian in lengthBytes bytes, one group per text field per row.
    // With three text fields and two bytes each, row 4 slot 1 reads bytes 26 and 27.
    quint32 textLength(qsizetype row, int slot) const
    {
        quint32 length = 0;
        const std::size_t base
            = std::size_t(row) * textFields * lengthBytes + std::size_t(slot) * lengthBytes;
        for (int b = 0; b < lengthBytes; ++b)
            length |= quint32(textLengths[base + b]) << (8 * b);
        return length;
    }
};

Dataset::Dataset(std::vector<FieldDef> fixedFields)
    : m_fixed(std::move(fixedFields))
{
}

Dataset::~Dataset() = default;

// Matches case-insensitively and returns the first match, or -1, which is also the answer for any
// name after close.
int Dataset::fieldIndex(QStringView name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The storage is built in a local and moved in only after every field passes its checks, so a
// throw leaves m_fields and m_storage as they were.
void Dataset::bind(const std::vector<fb::Column>& columns)
{
    auto storage = std::make_unique<Storage>();
    std::vector<FieldDef> fields = m_fixed;
    if (fields.empty()) {
        for (const fb::Column& c : columns) {
            FieldDef f;
            f.name = fromAnsi(c.name);
            // Derived fields follow the columns' order. Firebird gives scale as a negative power
            // of ten, so a column with two decimals becomes a Decimal of scale 2. 64-bit integers
            // always become Decimal, even with scale 0.
            if (c.type == SQL_TEXT || c.type == SQL_VARYING) {
                f.type = FieldType::Text;
                f.size = int(c.length);
            } else if (c.type == SQL_TYPE_DATE) {
                f.type = FieldType::Date;
            } else if (isExactNumber(c.type) && c.scale == 0 && c.type != SQL_INT64) {
                f.type = FieldType::Integer;
            } else if (isExactNumber(c.type)) {
                f.type = FieldType::Decimal;
                f.scale = -c.scale;
            } else {
                // Any other column type, such as a floating or timestamp column, cannot be stored.
                throw wrongType(f.name);
            }
            fields.push_back(f);
        }
    }

    int int32Slots = 0;
    int int64Slots = 0;
    quint32 longestText = 0;
    for (const FieldDef& f : fields) {
        // Each field takes the first column whose name matches; columns that no field names are
        // not stored.
        const auto found = std::find_if(columns.begin(), columns.end(),
            [&](const fb::Column& c) { return fromAnsi(c.name).compare(f.name, Qt::CaseInsensitive) == 0; });
        if (found == columns.end())
            throw missingField(f.name);
        const fb::Column& c = *found;
        Storage::Binding b { c, 0, 1 };
        switch (f.type) {
        case FieldType::Integer:
            if (c.type != SQL_SHORT && c.type != SQL_LONG)
                throw wrongType(f.name);
            b.slot = int32Slots++;
            break;
        case FieldType::Date:
            if (c.type != SQL_TYPE_DATE)
                throw wrongType(f.name);
            b.slot = int32Slots++;
            break;
        case FieldType::Decimal:
            // Only exact numbers whose scale fits the field's without losing digits.
            if (!isExactNumber(c.type) || -c.scale > f.scale)
                throw wrongType(f.name);
            for (int s = -c.scale; s < f.scale; ++s)
                b.rescale *= 10;
            b.slot = int64Slots++;
            break;
        case FieldType::Text:
            if (c.type != SQL_TEXT && c.type != SQL_VARYING)
                throw wrongType(f.name);
            b.slot = storage->textFields++;
            longestText = std::max(longestText, c.length);
            break;
        }
        storage->bindings.push_back(b);
    }
    storage->int32s.resize(std::size_t(int32Slots));
    storage->int64s.resize(std::size_t(int64Slots));
    // One null bit per field, rounded up to whole bytes: ten fields take two bytes per row.
    storage->nullBytes = int((fields.size() + 7) / 8);
    // The width is chosen from the longest declared text length, so a longest VARCHAR(300) makes
    // every length two bytes.
    storage->lengthBytes = longestText < 0x100 ? 1 : longestText < 0x10000 ? 2 : 4;
    m_fields = std::move(fields);
    m_storage = std::move(storage);
}

void Dataset::fetchAll(fb::Cursor& cursor)
{
    Storage& s = *m_storage;
    std::vector<quint8> nullBits(std::size_t(s.nullBytes));
    std::vector<std::string_view> texts(std::size_t(s.textFields));
    // The string_views in texts point into the cursor's row buffer, so they are copied into the
    // arena before the next fetch.
    while (const unsigned char* row = cursor.fetch()) {
        std::fill(nullBits.begin(), nullBits.end(), 0);
        std::size_t rowText = 0;
        for (std::size_t f = 0; f < s.bindings.size(); ++f) {
            const Storage::Binding& b = s.bindings[f];
            const bool null = fb::isNull(row, b.column);
            if (null)
                nullBits[f / 8] |= quint8(1u << (f % 8));
            const unsigned char* p = row + b.column.offset;
            switch (m_fields[f].type) {
            case FieldType::Integer:
                // Null values are stored as 0, so every column keeps exactly one entry per row and
                // a row index finds its value directly.
                s.int32s[std::size_t(b.slot)].push(null ? 0 : qint32(readExact(p, b.column.type)));
                s.payload += 4;
                break;
            case FieldType::Date: {
                qint32 days = 0;
                if (!null)
                    std::memcpy(&days, p, sizeof days);
                s.int32s[std::size_t(b.slot)].push(days);
                s.payload += 4;
                break;
            }
            case FieldType::Decimal:
                s.int64s[std::size_t(b.slot)].push(null ? 0 : readExact(p, b.column.type) * b.rescale);
                s.payload += 8;
                break;
            case FieldType::Text:
                texts[std::size_t(b.slot)] = null ? std::string_view() : fb::textView(row, b.column);
                rowText += std::size_t(texts[std::size_t(b.slot)].size());
                break;
            }
        }
        for (quint8 byte : nullBits)
            s.nulls.push(byte);
        if (s.textFields > 0) {
            // All of a row's texts go into one block, because textBytes walks from the row's
            // start. Only a row too long for a block makes a block bigger than kArenaBlock, and
            // that row alone starts it at position 0, so every offset still decodes. The first
            // block is not reserved and grows by itself.
            if (s.arena.empty() || s.arena.back().size() + rowText > Storage::kArenaBlock) {
                s.arena.emplace_back();
                if (s.arena.size() > 1)
                    s.arena.back().reserve(std::max(rowText, Storage::kArenaBlock));
            }
            std::vector<char>& block = s.arena.back();
            s.textOffsets.push(quint64(s.arena.size() - 1) * Storage::kArenaBlock + block.size());
            for (const std::string_view t : texts) {
                block.insert(block.end(), t.begin(), t.end());
                for (int i = 0; i < s.lengthBytes; ++i)
                    s.textLengths.push(quint8(quint32(t.size()) >> (8 * i)));
            }
            // payload counts only the values: 4 bytes per integer or date, 8 per decimal and the
            // text bytes, without null bits, offsets or lengths.
            s.payload += rowText;
        }
        ++m_rows;
    }
}

void Dataset::open(Connection& connection)
{
    // An open dataset is not queried again; close comes first.
    if (m_active)
        return;
    try {
        fb::Cursor cursor = connection.attachment().query(toAnsi(m_commandText));
        bind(cursor.columns());
        fetchAll(cursor);
    } catch (const DatabaseError&) {
        // closeIfLost lets go of an attachment the server no longer answers, so the next open
        // connects again.
        close();
        connection.closeIfLost();
        throw;
    } catch (const std::bad_alloc&) {
        // Closing gives the rows' memory back, so the message can be made and shown.
        const qsizetype fetched = m_rows;
        close();
        throw Error(outOfMemoryMessage(
            QStringLiteral("leer las filas de la consulta (se leyeron %1); acote sus rangos").arg(fetched)));
    } catch (...) {
        close();
        throw;
    }
    // The dataset counts as active only after every row has been fetched; any failure leaves it
    // closed and empty.
    m_active = true;
}

void Dataset::close()
{
    m_active = false;
    m_rows = 0;
    m_storage.reset();
    m_fields.clear();
}

bool Dataset::isNull(qsizetype row, int field) const
{
    // Each row owns nullBytes bytes; field 10 is bit 2 of the row's second byte.
    const quint8 bits = m_storage->nulls[std::size_t(row) * m_storage->nullBytes + std::size_t(field / 8)];
    return bits & (1u << (field % 8));
}

// A Date field gives its raw day count here, and a null gives 0.
qint32 Dataset::integer(qsizetype row, int field) const
{
    return m_storage->int32s[std::size_t(m_storage->bindings[std::size_t(field)].slot)][std::size_t(row)];
}

// The value is scaled by the field's scale, so 12.34 in a field of scale 2 reads 1234.
qint64 Dataset::decimal(qsizetype row, int field) const
{
    return m_storage->int64s[std::size_t(m_storage->bindings[std::size_t(field)].slot)][std::size_t(row)];
}

QDate Dataset::date(qsizetype row, int field) const
{
    // Firebird counts days from 17 November 1858, which is Julian day 2400001.
    return isNull(row, field) ? QDate() : QDate::fromJulianDay(qint64(integer(row, field)) + 2400001);
}

// Only the row's start is stored, so the lengths of the earlier text slots are added up; slot 2
// starts after lengths 0 and 1.
QByteArray Dataset::textBytes(qsizetype row, int field) const
{
    const Storage& s = *m_storage;
    const int slot = s.bindings[std::size_t(field)].slot;
    const char* p = s.textStart(row);
    for (int i = 0; i < slot; ++i)
        p += s.textLength(row, i);
    return QByteArray(p, qsizetype(s.textLength(row, slot)));
}

QString Dataset::text(qsizetype row, int field) const { return fromAnsi(textBytes(row, field)); }

QString Dataset::displayText(qsizetype row, int field, const QLocale& locale) const
{
    // A null gives an empty string for every field type, so the formatters never see the stored 0.
    if (isNull(row, field))
        return {};
    const FieldDef& f = m_fields[std::size_t(field)];
    switch (f.type) {
    case FieldType::Integer:
        return f.amountFormat ? formatTwoDecimals(integer(row, field), 0, false, locale)
                              : QString::number(integer(row, field));
    case FieldType::Decimal:
        return f.amountFormat ? formatTwoDecimals(decimal(row, field), f.scale, false, locale)
                              : formatFixed(decimal(row, field), f.scale, locale);
    case FieldType::Date:
        return formatShortDate(date(row, field), locale);
    case FieldType::Text:
        return text(row, field);
    }
    return {};
}

// Sums reserved capacity, which can exceed payloadBytes by unused block tails, null bits, offsets
// and lengths. It returns 0 when closed.
std::size_t Dataset::memoryBytes() const
{
    if (!m_storage)
        return 0;
    const Storage& s = *m_storage;
    std::size_t bytes
        = s.nulls.capacityBytes() + s.textOffsets.capacityBytes() + s.textLengths.capacityBytes();
    for (const auto& c : s.int32s)
        bytes += c.capacityBytes();
    for (const auto& c : s.int64s)
        bytes += c.capacityBytes();
    for (const auto& b : s.arena)
        bytes += b.capacity();
    return bytes;
}

std::size_t Dataset::payloadBytes() const { return m_storage ? m_storage->payload : 0; }

} // namespace quelvar
