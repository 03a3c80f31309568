/*
 * Builds each cell's display text as Windows-1252 bytes directly in a caller's std::string. Text
 * fields are copied as their stored bytes, integers and amounts are written digit by digit into
 * stack buffers, other decimals go through the dataset's display text, and dates through a
 * per-instance cache. The locale's group separator, decimal point and sign are converted once in
 * the constructor.
 */
#include "cell_text.h"

#include "ansi.h"
#include "dates.h"

namespace quelvar::grid {

namespace {

    // Writes the decimal digits of `value` ending just before `end`; returns where they begin.
    char* digitsBefore(char* end, quint64 value)
    {
        // A do-while, so that zero still writes one "0".
        do {
            *--end = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return end;
    }

    // Unsigned negation gives the magnitude even of the most negative qint64.
    quint64 magnitudeOf(qint64 value) { return value < 0 ? 0 - quint64(value) : quint64(value); }

} // namespace

CellTexts::CellTexts(const Dataset& dataset, const QLocale& locale)
    : m_dataset(dataset)
    , m_locale(locale)
    , m_group(toAnsi(locale.groupSeparator()).toStdString())
    , m_point(toAnsi(locale.decimalPoint()).toStdString())
    , m_minus(toAnsi(locale.negativeSign()).toStdString())
{
}

// The "#,###.00" format: grouped whole part, none at all below one, always two decimals.
void CellTexts::appendGrouped(std::string& out, quint64 magnitude, bool negative, int decimals)
{
    // Brings the amount to exactly two decimals: fewer are scaled up, extra ones dropped with only
    // the third rounded half up, so 1.2345 at scale 4 becomes 1234, then (1234 + 5) / 10 = 123,
    // printed as 1.23.
    for (int s = decimals; s < 2; ++s)
        magnitude *= 10;
    for (int s = decimals; s > 2; --s)
        magnitude = (magnitude + (s == 3 ? 5 : 0)) / 10;
    // No minus for an amount that rounds to zero.
    if (negative && magnitude != 0)
        out += m_minus;
    const quint64 whole = magnitude / 100;
    if (whole != 0) {
        char buffer[24];
        char* end = buffer + sizeof buffer;
        const char* begin = digitsBefore(end, whole);
        const qsizetype count = end - begin;
        for (qsizetype i = 0; i < count; ++i) {
            // A separator goes before each group of three counted from the right, so 1234567
            // prints as 1,234,567 with a comma.
            if (i > 0 && (count - i) % 3 == 0)
                out += m_group;
            out += begin[i];
        }
    }
    out += m_point;
    const int cents = int(magnitude % 100);
    out += char('0' + cents / 10);
    out += char('0' + cents % 10);
}

void CellTexts::text(qsizetype row, int field, std::string& out)
{
    out.clear();
    if (m_dataset.isNull(row, field))
        return;
    const FieldDef& def = m_dataset.field(field);
    switch (def.type) {
    case FieldType::Text: {
        const QByteArray bytes = m_dataset.textBytes(row, field);
        out.assign(bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    case FieldType::Integer: {
        const qint32 value = m_dataset.integer(row, field);
        if (def.amountFormat) {
            appendGrouped(out, magnitudeOf(value), value < 0, 0);
        } else {
            char buffer[16];
            char* end = buffer + sizeof buffer;
            char* begin = digitsBefore(end, magnitudeOf(value));
            if (value < 0)
                *--begin = '-';
            out.append(begin, std::size_t(end - begin));
        }
        return;
    }
    case FieldType::Decimal:
        if (def.amountFormat) {
            const qint64 value = m_dataset.decimal(row, field);
            appendGrouped(out, magnitudeOf(value), value < 0, def.scale);
        } else {
            out = toAnsi(m_dataset.displayText(row, field, m_locale)).toStdString();
        }
        return;
    case FieldType::Date: {
        const QDate date = m_dataset.date(row, field);
        const qint64 day = date.toJulianDay();
        // The slot is the day modulo 512; a different day falling in the same slot overwrites it.
        CachedDate& cached = m_dates[std::size_t(day) % m_dates.size()];
        if (cached.day != day) {
            cached.day = day;
            cached.text = toAnsi(formatShortDate(date, m_locale)).toStdString();
        }
        out = cached.text;
        return;
    }
    }
}

} // namespace quelvar::grid
