/*
 * Turns numbers and dates into report text in three styles: printf-like display formats,
 * FormatFloat section patterns and FormatDateTime patterns. Both numeric styles first reduce a
 * value to a Digits record of whole and fraction digit strings, rounded as text by roundTo so that
 * scaled amounts keep their exact digits, and then add the locale's sign, decimal point and group
 * separator. Exponent output goes through scientific, which rebuilds Qt's 'e' notation. Date
 * patterns are read run by run, with separators taken from the locale's own short formats.
 * Non-finite values give an empty string.
 */
#include "formatting.h"

#include "dates.h"

#include <cmath>

namespace quelvar::report {

namespace {

    // Upper bounds for the precision and width that parseNumberFormat accepts.
    constexpr int kMaxDecimals = 30;
    constexpr int kMaxWidth = 100;

    // A non-negative number as ASCII digits, already rounded.
    struct Digits {
        bool negative = false;
        QString whole;
        QString fraction;
    };

    // Pads a short fraction with zeros, or cuts it to `decimals` and rounds up when the first
    // dropped digit is 5 or more, which rounds the magnitude half away from zero.
    void roundTo(Digits& d, int decimals)
    {
        if (d.fraction.size() <= decimals) {
            d.fraction = d.fraction.leftJustified(decimals, u'0');
            return;
        }
        const bool up = d.fraction[decimals] >= u'5';
        d.fraction.truncate(decimals);
        if (!up)
            return;
        // The carry runs over whole and fraction together, so 9.996 at two decimals becomes 10.00:
        // trailing nines turn to zeros and a 1 is prepended when every digit was a nine.
        QString all = d.whole + d.fraction;
        qsizetype i = all.size() - 1;
        while (i >= 0 && all[i] == u'9')
            all[i--] = u'0';
        if (i < 0)
            all.prepend(u'1');
        else
            all[i] = QChar(all[i].unicode() + 1);
        d.whole = all.left(all.size() - decimals);
        d.fraction = all.right(decimals);
    }

    // A Number takes its digits straight from the scaled integer and is rounded as text, so the
    // result is exact; other values go through a double and QString's fixed notation.
    std::optional<Digits> digitsOf(const Value& v, int decimals)
    {
        Digits d;
        if (v.type == Value::Type::Number) {
            // Negating in unsigned arithmetic gives the magnitude even for the most negative
            // qint64.
            const quint64 magnitude = v.scaled < 0 ? 0 - quint64(v.scaled) : quint64(v.scaled);
            // Padding to scale + 1 digits leaves at least one whole digit: scaled 5 with scale 3
            // gives "0005", whole "0", fraction "005".
            const QString all = QString::number(magnitude).rightJustified(v.scale + 1, u'0');
            d.whole = all.left(all.size() - v.scale);
            d.fraction = all.right(v.scale);
            d.negative = v.scaled < 0;
            roundTo(d, decimals);
        } else {
            const double x = v.toDouble();
            if (!std::isfinite(x))
                return std::nullopt;
            const QString all = QString::number(std::fabs(x), 'f', decimals);
            const qsizetype point = all.indexOf(u'.');
            d.whole = point < 0 ? all : all.left(point);
            d.fraction = point < 0 ? QString() : all.mid(point + 1);
            d.negative = x < 0;
        }
        // A value that rounds to all zeros, such as -0.004 at two decimals, loses its sign so that
        // no "-0.00" is printed.
        const auto zero = [](const QString& s) { return s.count(u'0') == s.size(); };
        if (zero(d.whole) && zero(d.fraction))
            d.negative = false;
        return d;
    }

    QString grouped(QString whole, const QLocale& locale)
    {
        const QString group = locale.groupSeparator();
        // Inserting from the right leaves earlier positions in place: "1234567" gets separators at
        // 4 and then at 1, giving "1,234,567" with a comma separator.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, group);
        return whole;
    }

    QString joined(const Digits& d, bool grouping, const QLocale& locale)
    {
        QString out = d.negative ? locale.negativeSign() : QString();
        out += grouping ? grouped(d.whole, locale) : d.whole;
        // The decimal point appears only when there are decimals, so zero decimals give a bare
        // whole number.
        if (!d.fraction.isEmpty()) {
            out += locale.decimalPoint();
            out += d.fraction;
        }
        return out;
    }

    QString scientific(double x, int significant, int exponentDigits, bool alwaysSign, const QLocale& locale)
    {
        // Qt writes significant - 1 decimals in 'e' notation, which is then split at the 'e' and
        // rebuilt: 12345 with three significant digits, three exponent digits and alwaysSign
        // becomes "1.23E+004".
        QString text = QString::number(x, 'e', std::max(significant - 1, 0));
        const qsizetype e = text.indexOf(u'e');
        QString mantissa = text.left(e);
        const int exponent = text.mid(e + 1).toInt();
        mantissa.replace(u'.', locale.decimalPoint());
        // Qt's leading '-' is replaced by the locale's sign.
        if (x < 0)
            mantissa.replace(0, 1, locale.negativeSign());
        QString out = mantissa + u'E';
        if (exponent < 0)
            out += u'-';
        else if (alwaysSign)
            out += u'+';
        out += QString::number(std::abs(exponent)).rightJustified(exponentDigits, u'0');
        return out;
    }

    // Returns the first character outside single quotes that is neither a letter nor a space, so
    // "dd/MM/yyyy" yields '/'; a format with none yields the fallback.
    QChar separatorIn(const QString& format, QChar fallback)
    {
        bool quoted = false;
        for (const QChar c : format) {
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && !c.isLetter() && !c.isSpace())
                return c;
        }
        return fallback;
    }

} // namespace

std::optional<NumberFormat> parseNumberFormat(QStringView format)
{
    NumberFormat f;
    qsizetype i = 0;
    if (i >= format.size() || format[i] != u'%')
        return std::nullopt;
    ++i;
    if (i < format.size() && format[i] == u'-') {
        f.leftAlign = true;
        ++i;
    }
    const auto readNumber = [&](int& out) {
        const qsizetype start = i;
        // Reads at most three digits, so a fourth one is left over and then fails the single type
        // character check; gives -1 when no digit is there.
        while (i < format.size() && format[i].isDigit() && i - start < 3)
            ++i;
        out = start == i ? -1 : format.mid(start, i - start).toInt();
    };
    readNumber(f.width);
    // A missing width means no padding.
    if (f.width < 0)
        f.width = 0;
    if (i < format.size() && format[i] == u'.') {
        ++i;
        readNumber(f.precision);
        // A point must be followed by digits, so "%.f" is rejected.
        if (f.precision < 0)
            return std::nullopt;
    }
    // Exactly one character, the type, must remain: "%2.2n" gives width 2, precision 2 and type n,
    // while "%10.3" and "%5dx" fail.
    if (i + 1 != format.size() || f.width > kMaxWidth || f.precision > kMaxDecimals)
        return std::nullopt;
    f.type = format[i].toLower();
    if (!QStringView(u"dfneg").contains(f.type))
        return std::nullopt;
    return f;
}

QString applyNumberFormat(const NumberFormat& format, const Value& value, const QLocale& locale)
{
    QString out;
    const char16_t type = format.type.unicode();
    if (type == u'e' || type == u'g') {
        const double x = value.toDouble();
        if (!std::isfinite(x))
            return {};
        // Here precision counts significant digits, 15 when none is given and at least 1.
        const int significant = format.precision < 0 ? 15 : std::max(format.precision, 1);
        if (type == u'e') {
            // The e type always shows a signed exponent of three digits.
            out = scientific(x, significant, 3, true, locale);
        } else {
            out = QString::number(x, 'g', significant);
            out.replace(u'.', locale.decimalPoint());
        }
    } else {
        // d rounds to a whole number; f and n default to two decimals.
        const int decimals = type == u'd' ? 0 : (format.precision < 0 ? 2 : format.precision);
        std::optional<Digits> d = digitsOf(value, decimals);
        if (!d)
            return {};
        // For d the precision is a minimum digit count: "%.5d" on 42 gives "00042".
        if (type == u'd' && format.precision > 0)
            d->whole = d->whole.rightJustified(format.precision, u'0');
        out = joined(*d, type == u'n', locale);
    }
    // Width pads with spaces and never truncates.
    return format.leftAlign ? out.leftJustified(format.width) : out.rightJustified(format.width);
}

QString formatFloat(QStringView pattern, const Value& value, const QLocale& locale)
{
    // Sections split at semicolons outside quotes.
    std::vector<QStringView> sections;
    {
        // A quote opened by either quote character closes only at the same character; after two
        // splits the rest, semicolons included, forms the third section.
        QChar quote;
        qsizetype start = 0;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u';' && sections.size() < 2) {
                sections.push_back(pattern.mid(start, i - start));
                start = i + 1;
            }
        }
        sections.push_back(pattern.mid(start));
    }

    struct Section {
        QString prefix, suffix;
        int placeholders = 0, intZeros = 0, decMax = 0, decMin = 0, expDigits = 0;
        bool point = false, grouping = false, exponent = false, expSign = false;
    };
    // Text before the first digit placeholder becomes the prefix and everything after it the
    // suffix; for "#,##0.0#" this finds grouping, intZeros 1, decMin 1 and decMax 2.
    const auto parse = [](QStringView s) {
        Section p;
        bool seenDigit = false;
        int intDigits = 0; // placeholders before the point, counted from the leftmost zero
        bool zeroSeen = false;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            QString literal;
            if (c == u'"' || c == u'\'') {
                const qsizetype end = s.indexOf(c, i + 1);
                literal = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1).toString();
                i = end < 0 ? s.size() : end;
            } else if (c == u'0' || c == u'#') {
                // Digits after an exponent marker count only as exponent width.
                if (p.exponent) {
                    ++p.expDigits;
                    continue;
                }
                seenDigit = true;
                ++p.placeholders;
                if (p.point) {
                    ++p.decMax;
                    // decMin ends at the last 0 after the point, so "0.0#" always keeps one
                    // decimal and may show a second.
                    if (c == u'0')
                        p.decMin = p.decMax;
                } else {
                    // Whole digits count from the leftmost 0, giving the minimum number of whole
                    // digits printed.
                    zeroSeen = zeroSeen || c == u'0';
                    if (zeroSeen)
                        ++intDigits;
                }
                continue;
            } else if (c == u'.' && !p.point && !p.exponent) {
                p.point = true;
                continue;
            } else if (c == u',' && !p.exponent) {
                p.grouping = true;
                continue;
            } else if ((c == u'E' || c == u'e') && seenDigit && i + 1 < s.size()
                && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
                p.exponent = true;
                p.expSign = s[i + 1] == u'+';
                ++i;
                continue;
            } else {
                literal = c;
            }
            (seenDigit ? p.suffix : p.prefix) += literal;
        }
        p.intZeros = intDigits;
        return p;
    };

    if (!value.isNumeric())
        return {};
    const double x = value.toDouble();
    if (!std::isfinite(x))
        return {};
    Section s = parse(sections[0]);
    bool negative = x < 0;
    // The negative section is used only when present and non-empty, and then the sign is left to
    // its own text.
    if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        s = parse(sections[1]);
        negative = false;
    }
    Value magnitude = value.type == Value::Type::Number
        ? Value::number(value.scaled < 0 ? -value.scaled : value.scaled, value.scale)
        : Value::fromReal(std::fabs(x));
    // The most negative qint64 has no positive counterpart, so its magnitude comes from the double
    // instead.
    if (value.type == Value::Type::Number && value.scaled == std::numeric_limits<qint64>::min())
        magnitude = Value::fromReal(std::fabs(x));
    // Rounding to the section's maximum decimals comes before the zero test, so 0.004 under
    // "0.00;;zero" counts as zero and takes the third section.
    std::optional<Digits> d = digitsOf(magnitude, s.decMax);
    if (d && sections.size() > 2 && !sections[2].isEmpty() && d->whole.count(u'0') == d->whole.size()
        && d->fraction.count(u'0') == d->fraction.size()) {
        s = parse(sections[2]);
        negative = false;
        d = digitsOf(magnitude, s.decMax);
    }
    if (!d)
        return {};
    // A section without digit placeholders prints only its text, with no sign.
    if (s.placeholders == 0)
        return s.prefix + s.suffix;

    QString number;
    if (s.exponent) {
        // The significant digits are all mantissa placeholders on both sides of the point:
        // "0.00E+00" on 12345 gives "1.23E+04".
        number = scientific(std::fabs(x), std::max(s.placeholders, 1), s.expDigits, s.expSign, locale);
    } else {
        QString whole = d->whole;
        // Leading zeros are dropped and put back only up to intZeros; with no 0 before the point a
        // zero whole part vanishes, so "#.00" prints 0.5 as ".50".
        while (whole.size() > 1 && whole.startsWith(u'0'))
            whole.remove(0, 1);
        if (whole == u"0" && s.intZeros == 0)
            whole.clear();
        whole = whole.rightJustified(s.intZeros, u'0');
        QString fraction = d->fraction;
        // Trailing zeros are dropped down to decMin, so "#,##0.0#" prints 1234.5 as "1,234.5" with
        // a comma separator.
        while (fraction.size() > s.decMin && fraction.endsWith(u'0'))
            fraction.chop(1);
        number = s.grouping ? grouped(whole, locale) : whole;
        if (!fraction.isEmpty())
            number += locale.decimalPoint() + fraction;
    }
    // The sign goes before the prefix.
    return (negative ? locale.negativeSign() : QString()) + s.prefix + number + s.suffix;
}

QString formatDateTime(QStringView pattern, QDate date, QTime time, const QLocale& locale)
{
    // Separators come from the locale's short formats, or '/' and ':' when those have none.
    const QChar dateSeparator = separatorIn(shortDateFormat(locale), u'/');
    const QChar timeSeparator = separatorIn(locale.timeFormat(QLocale::ShortFormat), u':');
    // Any am/pm or a/p anywhere in the pattern puts every hour in twelve-hour form.
    const bool twelveHours
        = pattern.contains(u"am/pm", Qt::CaseInsensitive) || pattern.contains(u"a/p", Qt::CaseInsensitive);
    // An invalid date or time is replaced by a fixed default, so every specifier still has a value
    // to print.
    const QDate d = date.isValid() ? date : QDate(1899, 12, 30);
    const QTime t = time.isValid() ? time : QTime(0, 0);
    const auto pad = [](int n, int width) { return QString::number(n).rightJustified(width, u'0'); };

    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const char16_t lower = c.toLower().unicode();
        // A run is the following letters equal to c ignoring case; its length picks the form, as
        // dd for a padded day.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c.toLower())
            ++run;
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
        // pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (pattern.mid(i).startsWith(u"am/pm", Qt::CaseInsensitive)) {
            const QString text = t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            // The case of the first letter decides the case of the whole marker.
            out += c.isUpper() ? text.toUpper() : text;
            i += 5;
            continue;
        }
        if (pattern.mid(i).startsWith(u"a/p", Qt::CaseInsensitive)) {
            const QChar letter = t.hour() < 12 ? u'a' : u'p';
            out += c.isUpper() ? letter.toUpper() : letter;
            i += 3;
            continue;
        }
        switch (lower) {
        case u'c':
            out += formatShortDate(d, locale);
            // c adds the time only when it is not midnight.
            if (t != QTime(0, 0))
                out += u' ' + timeText(t, locale);
            afterHour = false;
            break;
        case u'd':
            out += run == 1 ? QString::number(d.day())
                : run == 2  ? pad(d.day(), 2)
                : run == 3  ? locale.dayName(d.dayOfWeek(), QLocale::ShortFormat)
                : run == 4  ? locale.dayName(d.dayOfWeek(), QLocale::LongFormat)
                : run == 5  ? formatShortDate(d, locale)
                            : locale.toString(d, QLocale::LongFormat);
            afterHour = false;
            break;
        case u'm':
            // m means minutes only right after an hour and in its one- or two-letter forms;
            // separators and literal text keep afterHour, so hh:mm and h mm read minutes, while
            // any other specifier clears it.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            else
                out += run == 1 ? QString::number(d.month())
                    : run == 2  ? pad(d.month(), 2)
                    : run == 3  ? locale.monthName(d.month(), QLocale::ShortFormat)
                                : locale.monthName(d.month(), QLocale::LongFormat);
            afterHour = false;
            break;
        case u'y':
            // Two letters or fewer give the year modulo 100 padded to two digits; three or more
            // give four digits.
            out += run <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            afterHour = false;
            break;
        case u'h': {
            int hour = t.hour();
            if (twelveHours)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += run == 1 ? QString::number(hour) : pad(hour, 2);
            afterHour = true;
            break;
        }
        case u'n':
            out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            afterHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            afterHour = false;
            break;
        case u'z':
            out += run == 1 ? QString::number(t.msec()) : pad(t.msec(), 3);
            afterHour = false;
            break;
        case u't':
            out += run == 1 ? locale.toString(t, QLocale::ShortFormat) : timeText(t, locale);
            afterHour = false;
            break;
        case u'/':
            // Each / or : of a run prints the locale separator once.
            out += QString(run, dateSeparator);
            break;
        case u':':
            out += QString(run, timeSeparator);
            break;
        default:
            // Other characters, unmatched letters included, pass through as they are.
            out += pattern.mid(i, run);
            break;
        }
        // The whole run is consumed at once, so a run longer than the longest form, as ddddddd,
        // still prints one long date.
        i += run;
    }
    return out;
}

} // namespace quelvar::report
