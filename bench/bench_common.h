// What the benchmarks share: the sales rows of a company database, and the peak memory they print.
#pragma once

#include "dataset.h"
#include "tfdm.h"

#include <QFile>
#include <sys/resource.h>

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

// User and system time of the whole process, the engine's threads included, as the shell's `time`
// counts it for isql.
inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
