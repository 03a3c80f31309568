/*
 * Splits a whole command line into arguments, and maps arguments that arrive already split onto
 * the same positions. In both, a double quote only groups characters, and an argument that is
 * empty once its quotes are dropped takes no position.
 */
#include "command_line.h"

namespace quelvar {

namespace {
    // NUL is left out because it ends the line rather than separating arguments.
    bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }
    QString withoutQuotes(QString argument) { return argument.remove(u'"'); }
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
            // After a skipped pair, the blanks are skipped again, so `a "" b` gives a and b.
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
                // An unclosed quote simply runs to the end of the line.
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
        const QString argument = i == 0 ? arguments[i] : withoutQuotes(arguments[i]);
        // The first entry, the program's path, keeps position 0 even when it is empty.
        if (i == 0 || !argument.isEmpty())
            positions.append(argument);
    }
    return positions;
}

qsizetype argumentIndex(const QStringList& arguments, qsizetype position)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // This counts positions by the same rule as positionalArguments. For example, in {prog,
        // "", x}, position 1 is found at index 2.
        if (i > 0 && withoutQuotes(arguments[i]).isEmpty())
            continue;
        if (at++ == position)
            return i;
    }
    return -1;
}

} // namespace quelvar
