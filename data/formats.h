// Display texts of numbers in the user's regional format.
#pragma once

#include <QLocale>
#include <QString>

namespace quelvar {

// `scaled` / 10^scale with thousands grouping and exactly two decimals, rounded half away from
// zero, a leading minus for negatives. Without a leading zero (the "#,###.00" format) a value
// below one is written ".50"; with it (the "%2.2n" format) "0.50".
QString formatTwoDecimals(qint64 scaled, int scale, bool leadingZero, const QLocale& locale = QLocale());

// `scaled` / 10^scale with exactly `scale` decimals and no grouping, computed without floating point.
QString formatFixed(qint64 scaled, int scale, const QLocale& locale = QLocale());

} // namespace quelvar
