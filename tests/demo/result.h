// Reading results of the demo databases in the tests: every value as text, whatever its type, so
// that rows can be compared and dumped.
#pragma once

#include "ansi.h"
#include "firebird.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <ibase.h>

// Values in failure messages as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace quelvar::demo::test {

struct Result {
    std::vector<fb::Column> columns;
    std::vector<QStringList> rows;

    int column(const char* name) const
    {
        for (int i = 0; i < int(columns.size()); ++i) {
            if (columns[i].name == name)
                return i;
        }
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

inline QString valueText(const unsigned char* row, const fb::Column& c)
{
    if (fb::isNull(row, c))
        return QStringLiteral("<null>");
    const unsigned char* p = row + c.offset;
    auto scaled = [&](qint64 v) {
        if (c.scale == 0)
            return QString::number(v);
        const qint64 unit = qint64(std::pow(10, -c.scale));
        return QStringLiteral("%1%2.%3")
            .arg(v < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(v) / unit)
            .arg(std::abs(v) % unit, -c.scale, 10, QLatin1Char('0'));
    };
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return fromAnsi(fb::textValue(row, c));
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_TYPE_DATE: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return QDate(1858, 11, 17).addDays(v).toString(Qt::ISODate);
    }
    default:
        ADD_FAILURE() << "column " << c.name.constData() << " of type " << c.type;
        return {};
    }
}

inline Result select(fb::Attachment& db, const QString& sql)
{
    fb::Cursor cursor = db.query(toAnsi(sql));
    Result result;
    result.columns = cursor.columns();
    while (const unsigned char* row = cursor.fetch()) {
        QStringList values;
        for (const fb::Column& c : result.columns)
            values.append(valueText(row, c));
        result.rows.push_back(values);
    }
    return result;
}

// The first value of the first row.
inline QString scalar(fb::Attachment& db, const QString& sql)
{
    const Result result = select(db, sql);
    return result.rows.empty() ? QString() : result.rows.front().value(0);
}

// Attaches as a user that does not own the database, as the suite's users do.
inline fb::Attachment attachAsUser(const QString& fdbPath)
{
    fb::AttachParams params;
    params.location = QFile::encodeName(fdbPath);
    params.user = "ANA";
    return fb::Attachment::attach(params);
}

} // namespace quelvar::demo::test
