// What the benchmarks share: the sales rows of a company database, and the peak memory they print.
#pragma once

#include "dataset.h"
#include "tfdm.h"

#include <QFile>

inline long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Connects to `database` through the embedded engine and sets the command text of `sales`; the
// caller times the open.
inline void prepareSales(quelvar::Tfdm& fdm, quelvar::Dataset& sales, const char* database, const char* sql)
{
    fdm.Quelvar.params().setValue(QStringLiteral("Database"), QString::fromLocal8Bit(database));
    fdm.Quelvar.open();
    sales.setCommandText(QString::fromLocal8Bit(sql));
}
