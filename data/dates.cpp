/*
 * Converts dates to and from the locale's short date text; both directions use shortDateFormat,
 * whose year always has four digits, so text written here parses back.
 */
#include "dates.h"

#include "error.h"

#include <QRegularExpression>

namespace quelvar {

QString shortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Any run of y, as in "d/M/yy", becomes "yyyy"; a format that already has four is kept.
    if (!format.contains(u"yyyy")) {
        static const QRegularExpression years(QStringLiteral("y+"));
        format.replace(years, QStringLiteral("yyyy"));
    }
    return format;
}

QString formatShortDate(QDate date, const QLocale& locale)
{
    return locale.toString(date, shortDateFormat(locale));
}

QDate parseShortDate(const QString& text, const QLocale& locale)
{
    const QDate date = locale.toDate(text, shortDateFormat(locale));
    if (!date.isValid())
        throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

} // namespace quelvar
