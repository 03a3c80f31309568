// The program: the data module, then the parameters window, until the window closes.
#include "clock.h"
#include "dialogs.h"
#include "tfdm.h"
#include "tfresumen.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    // Qt takes its own options (-style, -platform, ...) out of argv; a calling program's positional
    // arguments must keep their positions, so the command line is kept as given.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QApplication app(argc, argv);
    // The program speaks Spanish, Qt's own buttons and dialogs included.
    QTranslator qtTranslations;
    if (qtTranslations.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    quelvar::Tfdm fdm;
    quelvar::QtDialogs dialogs;
    quelvar::SystemClock clock;
    quelvar::TfResumen fResumen(fdm, arguments, dialogs, clock);
    fResumen.show();
    return QApplication::exec();
}
