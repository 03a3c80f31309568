#include "command_line.h"

namespace quelvar {

namespace {
    bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }
} // namespace

QStringList splitCommandLine(const QString& line)
{
    QStringList arguments;
    const qsizetype end = line.indexOf(QChar(0)) < 0 ? line.size() : line.indexOf(QChar(0));
    qsizetype i = 0;
    for (;;) {
        for (;;) {
            while (i < end && isBlank(line[i]))
                ++i;
            if (i + 1 < end && line[i] == u'"' && line[i + 1] == u'"')
                i += 2;
            else
                break;
        }
        if (i >= end)
            break;
        QString argument;
        while (i < end && !isBlank(line[i])) {
            if (line[i] == u'"') {
                ++i;
                while (i < end && line[i] != u'"')
                    argument += line[i++];
                if (i < end)
                    ++i;
            } else {
                argument += line[i++];
            }
        }
        arguments.append(argument);
    }
    return arguments;
}

QStringList positionalArguments(const QStringList& arguments)
{
    QStringList positions;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (i > 0)
            argument.remove(u'"');
        if (i == 0 || !argument.isEmpty())
            positions.append(argument);
    }
    return positions;
}

} // namespace quelvar
