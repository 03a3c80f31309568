#include "value.h"

#include "dates.h"
#include "formats.h"

#include <QRegularExpression>
#include <QtNumeric>
#include <cmath>

namespace quelvar::report {

namespace {

    // The largest combined scale a product keeps exactly; 10^18 still fits in qint64 while 10^19
    // does not.
    constexpr int kMaxScale = 18;

    // Computes 10^n by repeated multiplication and returns false as soon as qint64 overflows: n =
    // 18 succeeds, n = 19 fails, and n <= 0 leaves 1.
    bool pow10(int n, qint64& out)
    {
        out = 1;
        for (int i = 0; i < n; ++i) {
            if (qMulOverflow(out, qint64(10), &out))
                return false;
        }
        return true;
    }

    // Both numbers at the larger scale; false when one does not fit.
    bool align(const Value& a, const Value& b, qint64& x, qint64& y, int& scale)
    {
        // Example: 1.5 (15 at scale 1) and 2.25 (225 at scale 2) become 150 and 225 at scale 2;
        // the scale difference is never negative here.
        scale = std::max(a.scale, b.scale);
        qint64 fa = 1, fb = 1;
        return pow10(scale - a.scale, fa) && pow10(scale - b.scale, fb) && !qMulOverflow(a.scaled, fa, &x)
            && !qMulOverflow(b.scaled, fb, &y);
    }

    bool bothNumbers(const Value& a, const Value& b)
    {
        return a.type == Value::Type::Number && b.type == Value::Type::Number;
    }

    // A count of days beyond any calendar's dates (or not a number at all) gives no date, rather
    // than a day count that overflows on its way to one.
    Value daysAfter(QDate date, const Value& days, int sign)
    {
        // The count is floored before the sign is applied, so adding 2.7 moves two days on and
        // adding -2.3 moves three back; NaN and infinities fail the range test and give null.
        const double count = std::floor(days.toDouble());
        if (!(std::abs(count) < 1e12))
            return {};
        return Value::fromDate(date.addDays(sign * qint64(count)));
    }

} // namespace

// Text, dates, times and null read as 0, so callers check isNumeric before trusting the result.
double Value::toDouble() const
{
    switch (type) {
    case Type::Number:
        return double(scaled) / std::pow(10.0, scale); // one rounding: powers of ten are exact
    case Type::Real:
        return real;
    case Type::Boolean:
        return boolean ? 1 : 0;
    default:
        return 0;
    }
}

Value add(const Value& a, const Value& b)
{
    using T = Value::Type;
    if (a.type == T::Text && b.type == T::Text)
        return Value::fromText(a.text + b.text);
    // A date plus a number works in either order; a number minus a date has no case and gives
    // null.
    if (a.type == T::Date && b.isNumeric())
        return daysAfter(a.date, b, 1);
    if (b.type == T::Date && a.isNumeric())
        return daysAfter(b.date, a, 1);
    if (!a.isNumeric() || !b.isNumeric())
        return {};
    qint64 x, y, sum;
    int scale;
    // Exact only when both are Number, both align and the sum does not overflow; any failure falls
    // through to the double sum, which returns Real.
    if (bothNumbers(a, b) && align(a, b, x, y, scale) && !qAddOverflow(x, y, &sum))
        return Value::number(sum, scale);
    return Value::fromReal(a.toDouble() + b.toDouble());
}

Value subtract(const Value& a, const Value& b)
{
    using T = Value::Type;
    // Whole days from b to a as an exact Number of scale 0, positive when a is later.
    if (a.type == T::Date && b.type == T::Date)
        return Value::number(b.date.daysTo(a.date), 0);
    if (a.type == T::Date && b.isNumeric())
        return daysAfter(a.date, b, -1);
    if (!a.isNumeric() || !b.isNumeric())
        return {};
    qint64 x, y, difference;
    int scale;
    if (bothNumbers(a, b) && align(a, b, x, y, scale) && !qSubOverflow(x, y, &difference))
        return Value::number(difference, scale);
    return Value::fromReal(a.toDouble() - b.toDouble());
}

Value multiply(const Value& a, const Value& b)
{
    if (!a.isNumeric() || !b.isNumeric())
        return {};
    qint64 product;
    // Scales add under multiplication: 1.5 × 0.25 is 15 × 25 = 375 at scale 3, that is 0.375.
    if (bothNumbers(a, b) && a.scale + b.scale <= kMaxScale && !qMulOverflow(a.scaled, b.scaled, &product))
        return Value::number(product, a.scale + b.scale);
    return Value::fromReal(a.toDouble() * b.toDouble());
}

Value divide(const Value& a, const Value& b)
{
    // Division by zero prints nothing rather than an infinity or a made-up figure.
    if (!a.isNumeric() || !b.isNumeric() || b.toDouble() == 0)
        return {};
    // The quotient is always Real, even when exact: 6 / 3 gives Real 2.
    return Value::fromReal(a.toDouble() / b.toDouble());
}

Value negate(const Value& a)
{
    // The minimum qint64 has no positive counterpart, so it is negated through double instead.
    if (a.type == Value::Type::Number && a.scaled != std::numeric_limits<qint64>::min())
        return Value::number(-a.scaled, a.scale);
    if (a.isNumeric())
        return Value::fromReal(-a.toDouble());
    return {};
}

std::optional<int> compare(const Value& a, const Value& b)
{
    using T = Value::Type;
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumeric() && b.isNumeric()) {
        qint64 x, y;
        int scale;
        // Exact comparison when both align; otherwise, or with a Real on either side, the doubles
        // decide.
        if (bothNumbers(a, b) && align(a, b, x, y, scale))
            return sign(x, y);
        return sign(a.toDouble(), b.toDouble());
    }
    if (a.type != b.type || a.type == T::Null)
        return std::nullopt;
    switch (a.type) {
    case T::Text:
        // QStringView::compare is case-sensitive by default and may return any magnitude; sign
        // folds it to -1, 0 or 1.
        return sign(QStringView(a.text).compare(b.text), 0);
    case T::Date:
        return sign(a.date, b.date);
    case T::Time:
        return sign(a.time, b.time);
    case T::Boolean:
        return sign(int(a.boolean), int(b.boolean));
    default:
        return std::nullopt;
    }
}

QString timeText(QTime time, const QLocale& locale)
{
    // The short format on the 24-hour clock: with a morning/afternoon marker the footer's date and
    // time no longer fit their cell.
    static const QRegularExpression marker(QStringLiteral("\\s*(ap|AP|a|A)\\s*"));
    // When the short format has an am/pm marker, the marker and its surrounding spaces are removed
    // and every h becomes H, turning a 12-hour field into a 24-hour one.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(marker)) {
        format.remove(marker);
        format.replace(u'h', u'H');
    }
    return locale.toString(time, format.trimmed());
}

QString toText(const Value& value, const QLocale& locale)
{
    using T = Value::Type;
    switch (value.type) {
    case T::Null:
        return {};
    case T::Number: {
        // Trailing zeros after the point are cut, then a bare decimal point: 1.500 gives 1.5 and
        // 2.000 gives 2.
        QString text = formatFixed(value.scaled, value.scale, locale);
        if (value.scale > 0) {
            qsizetype end = text.size();
            while (text[end - 1] == u'0')
                --end;
            if (text.mid(end - 1, 1) == locale.decimalPoint())
                --end;
            text.truncate(end);
        }
        return text;
    }
    case T::Real: {
        if (!std::isfinite(value.real))
            return {};
        // Fifteen significant digits in g form; the C-locale point is then swapped for the
        // locale's own.
        QString text = QString::number(value.real, 'g', 15);
        text.replace(u'.', locale.decimalPoint());
        return text;
    }
    case T::Text:
        return value.text;
    case T::Date:
        return formatShortDate(value.date, locale);
    case T::Time:
        return timeText(value.time, locale);
    case T::Boolean:
        // Booleans stay in English whatever the locale.
        return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

} // namespace quelvar::report
