// Number and date patterns of the report language: display formats such as "%2.2n" and the
// patterns of FormatFloat and FormatDateTime, with the locale's separators and names.
#pragma once

#include "value.h"

#include <optional>

namespace quelvar::report {

// A printf-like numeric format: "%[-][width][.precision]type", type one of d, f, n, e, g.
struct NumberFormat {
    QChar type;
    int width = 0;
    int precision = -1;
    bool leftAlign = false;
};
std::optional<NumberFormat> parseNumberFormat(QStringView format);
// Numbers only; amounts are rounded exactly, half away from zero.
QString applyNumberFormat(const NumberFormat& format, const Value& value, const QLocale& locale);

// A FormatFloat pattern: sections "positive;negative;zero" of 0 and # digits, one decimal point,
// a comma anywhere before it for grouping, E+00 for an exponent, quoted or other text as it is.
QString formatFloat(QStringView pattern, const Value& value, const QLocale& locale);

// A FormatDateTime pattern: d to dddddd, m to mmmm (minutes after an hour), yy, yyyy, h, hh, n,
// nn, s, ss, z, zzz, am/pm, a/p, c, t, tt, / and :, quoted text; anything else as it is.
QString formatDateTime(QStringView pattern, QDate date, QTime time, const QLocale& locale);

} // namespace quelvar::report
