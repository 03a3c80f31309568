// The user's short date format, with the year always written in four digits.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace quelvar {

// The locale's short date format with a two-digit year widened to four digits, so a date never
// loses its century between the screen, the command line and the database.
QString shortDateFormat(const QLocale& locale = QLocale());
QString formatShortDate(QDate date, const QLocale& locale = QLocale());
// Throws Error "'text' is not a valid date" when the whole text is not a date in that format.
QDate parseShortDate(const QString& text, const QLocale& locale = QLocale());

} // namespace quelvar
