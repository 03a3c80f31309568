/*
 * Turns scaled integers, whose stored value is the number times 10^scale, into locale text:
 * formatTwoDecimals always shows two decimals with grouped thousands, and formatFixed shows
 * exactly scale decimals without grouping.
 */
#include "formats.h"

namespace quelvar {

QString formatTwoDecimals(qint64 scaled, int scale, bool leadingZero, const QLocale& locale)
{
    // Bring the value to hundredths exactly; extra decimal places round half away from zero.
    const bool negative = scaled < 0;
    // Negating through quint64 keeps even the smallest qint64 exact.
    quint64 magnitude = negative ? 0 - quint64(scaled) : quint64(scaled);
    for (int s = scale; s < 2; ++s)
        magnitude *= 10;
    // Only the last division adds 5: 12.3456 at scale 4 gives 12345, then (12345 + 5) / 10 = 1235,
    // shown as 12.35.
    for (int s = scale; s > 2; --s)
        magnitude = (magnitude + (s == 3 ? 5 : 0)) / 10;

    const quint64 whole = magnitude / 100;
    const int cents = int(magnitude % 100);
    QString digits = whole == 0 && !leadingZero ? QString() : QString::number(whole);
    const QString group = locale.groupSeparator();
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, group);

    QString out;
    // A value that rounds to zero shows no sign; without leadingZero, 0.5 shows as ".50".
    if (negative && magnitude != 0)
        out += locale.negativeSign();
    out += digits;
    out += locale.decimalPoint();
    out += QChar(u'0' + cents / 10);
    out += QChar(u'0' + cents % 10);
    return out;
}

QString formatFixed(qint64 scaled, int scale, const QLocale& locale)
{
    const bool negative = scaled < 0;
    const QString digits
        = QString::number(negative ? 0 - quint64(scaled) : quint64(scaled)).rightJustified(scale + 1, u'0');
    QString out = negative ? locale.negativeSign() : QString();
    out += QStringView(digits).left(digits.size() - scale);
    if (scale > 0) {
        out += locale.decimalPoint();
        out += QStringView(digits).right(scale);
    }
    return out;
}

} // namespace quelvar
