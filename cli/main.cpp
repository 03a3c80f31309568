// ventas-canal: the sales-by-channel report without a window, for scheduled runs.
#include "batch.h"

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Qt's own notes (a missing runtime folder, font fallbacks) mean nothing to whoever reads a
// scheduled run's messages; only its real failures get through.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "ventas-canal: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quelvar::batch;
    // Some launchers hand their children a mask that blocks nearly every signal; a scheduler's
    // request to stop (SIGTERM, SIGINT) must reach this program all the same.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Console console(isatty(STDERR_FILENO));
    BatchOptions options;
    try {
        options = parseArguments(arguments, QLocale::system());
    } catch (const UsageError& e) {
        console.message(e.message);
        console.message(helpHint());
        return BadArguments;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? helpText() : versionText() + u'\n').toLocal8Bit().constData(), stdout);
        return Done;
    }

    // Pages are painted for PDF and measured for every format, with no screen at all. Qt reads
    // options of its own from the arguments ("-reverse", "--platform"...), so it gets none of ours.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    return runBatch(options, console);
}
