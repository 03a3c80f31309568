// libFuzzer target for the command-line splitting rule: any line splits without a crash, quotes and
// blanks never reach an argument except blanks inside quotes, nothing after a NUL is read, and the
// already-split form keeps every position the whole line gives.
#include "command_line.h"

#include <cstdint>
#include <cstdlib>

using namespace quelvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList arguments = splitCommandLine(line);
    const qsizetype nul = line.indexOf(QChar(0));
    const QString before = nul < 0 ? line : line.left(nul);
    if (splitCommandLine(before) != arguments)
        std::abort();
    qsizetype characters = 0;
    for (const QString& argument : arguments) {
        if (argument.contains(u'"') || argument.contains(QChar(0)))
            std::abort();
        characters += argument.size();
    }
    if (characters > before.size())
        std::abort();
    // Split arguments hold no quotes, so the POSIX form takes them as they are but the empty ones.
    QStringList nonEmpty;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i == 0 || !arguments[i].isEmpty())
            nonEmpty.append(arguments[i]);
    }
    if (positionalArguments(arguments) != nonEmpty)
        std::abort();
    return 0;
}
