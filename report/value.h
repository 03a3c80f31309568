// Values of report expressions. Amounts stay exact: a number is an integer scaled by 10^scale,
// and turns into floating point only where exactness cannot be kept (division, overflow).
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace quelvar::report {

struct Value {
    enum class Type : quint8 { Null, Number, Real, Text, Date, Time, Boolean };
    Type type = Type::Null;
    qint8 scale = 0; // Number
    bool boolean = false;
    qint64 scaled = 0; // Number: the value times 10^scale
    double real = 0;
    QDate date;
    QTime time;
    QString text;

    static Value number(qint64 scaled, int scale)
    {
        Value v;
        v.type = Type::Number;
        v.scaled = scaled;
        v.scale = qint8(scale);
        return v;
    }
    static Value fromReal(double d)
    {
        Value v;
        v.type = Type::Real;
        v.real = d;
        return v;
    }
    static Value fromText(QString s)
    {
        Value v;
        v.type = Type::Text;
        v.text = std::move(s);
        return v;
    }
    static Value fromDate(QDate d)
    {
        Value v;
        v.type = d.isValid() ? Type::Date : Type::Null;
        v.date = d;
        return v;
    }
    static Value fromTime(QTime t)
    {
        Value v;
        v.type = t.isValid() ? Type::Time : Type::Null;
        v.time = t;
        return v;
    }
    static Value fromBool(bool b)
    {
        Value v;
        v.type = Type::Boolean;
        v.boolean = b;
        return v;
    }

    bool isNull() const { return type == Type::Null; }
    bool isNumeric() const { return type == Type::Number || type == Type::Real; }
    double toDouble() const;
};

// Arithmetic that stays exact while it can; a null operand or operands of the wrong kinds give null.
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value negate(const Value& a);
// -1, 0 or 1; nullopt when the values cannot be compared (a null, or different kinds).
std::optional<int> compare(const Value& a, const Value& b);

// The value as text without a display format: numbers without grouping or trailing zeros, dates
// in the short date format, times with seconds.
QString toText(const Value& value, const QLocale& locale);
QString timeText(QTime time, const QLocale& locale);

} // namespace quelvar::report
