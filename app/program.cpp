#include "program.h"

#include "command_line.h"

#include <QLibraryInfo>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quelvar {

QStringList Program::commandLine([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#ifdef _WIN32
    return splitCommandLine(QString::fromWCharArray(GetCommandLineW()));
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QStringList positions = positionalArguments(arguments);
    // The calling suite hands the password over at position 3 of an unattended start (position 10
    // given), where any user who lists the processes reads it. Once copied, the program's own copy,
    // which that list shows, is overwritten in place; Qt, which reads argv after this, takes no
    // option from stars.
    if (!positions.value(10).isEmpty()) {
        if (const qsizetype index = argumentIndex(arguments, 3); index > 0)
            std::memset(argv[index], '*', std::strlen(argv[index]));
    }
    return positions;
#endif
}

Program::SpanishTranslations::SpanishTranslations()
{
    if (translator.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

// Qt takes its own options (-style, -platform, ...) out of argv; a calling program's positional
// arguments must keep their positions, so the command line is kept before Qt sees it.
Program::Program(int& argc, char** argv)
    : m_arguments(commandLine(argc, argv))
    , m_application(argc, argv)
    , m_window(m_fdm, m_arguments, m_dialogs, m_clock)
{
}

} // namespace quelvar
