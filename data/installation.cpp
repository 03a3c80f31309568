/*
 * Maps the suite's backslash file names to local ones and splits a server list file into entries,
 * decoding each line's bytes with fromAnsi. A file that cannot be opened yields no entries.
 */
#include "installation.h"

#include "ansi.h"

#include <QFile>

namespace quelvar {

QString localFileName(const QString& name)
{
#ifdef _WIN32
    return name;
#else
    QString local = name;
    local.replace(u'\\', u'/');
    return local;
#endif
}

QStringList parseServerList(const QByteArray& bytes)
{
    QStringList entries;
    QByteArray line;
    bool cut = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        // Example: bytes "a\r\nb\rc\nd" give "a", "b" and "c". The trailing "d" has no line end,
        // so it is never appended.
        if (b == '\r' || b == '\n') {
            entries.append(fromAnsi(line));
            line.clear();
            cut = false;
            // A lone CR must not swallow the first byte of the next entry.
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (b == '\0') {
            // Bytes from a NUL to the line end are dropped, but the line end still closes the
            // entry.
            cut = true;
        } else if (!cut) {
            line.append(b);
        }
    }
    return entries;
}

QStringList readServerList(const QString& fileName)
{
    QFile file(localFileName(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseServerList(file.readAll());
}

} // namespace quelvar
