#include "program.h"

#include <QLibraryInfo>

namespace quelvar {

QStringList Program::commandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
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
