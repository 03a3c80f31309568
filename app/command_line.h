// The command line as a calling program of the suite writes it: positions counted from 0 (the
// program's path), blanks between arguments, double quotes around stretches with blanks.
#pragma once

#include <QStringList>

namespace quelvar {

// Splits a whole command line: characters 1 to 32 separate arguments; a double quote opens a
// stretch that runs to the next one or to the end, and the quotes themselves are dropped; a pair of
// double quotes at the start of an argument is skipped, so an empty argument takes no position.
QStringList splitCommandLine(const QString& line);

// The same positions from arguments that arrive already split (POSIX): quotes are dropped from each,
// and an argument that is then empty takes no position. The first entry, the program's path, stays.
QStringList positionalArguments(const QStringList& arguments);

// Where in `arguments` the argument lies that positionalArguments puts at `position`; -1 when none.
qsizetype argumentIndex(const QStringList& arguments, qsizetype position);

} // namespace quelvar
