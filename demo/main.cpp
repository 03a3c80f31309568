// quelvar-demo DIR [ROWS]: writes a demo installation of the suite into DIR.
#include "demo_installation.h"
#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {
// Writes the message to standard error in the local 8-bit encoding and gives exit status 1.
int fail(const QString& message)
{
    std::fprintf(stderr, "quelvar-demo: %s\n", message.toLocal8Bit().constData());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3)
        return fail(QStringLiteral("uso: quelvar-demo CARPETA [DOCUMENTOS]"));
    int rows = 40;
    if (args.size() == 3) {
        bool ok = false;
        // `ok` turns false for text that is not a number; a negative count is refused, but zero is
        // accepted.
        rows = args[2].toInt(&ok);
        if (!ok || rows < 0)
            return fail(QStringLiteral("el número de documentos no es válido: ") + args[2]);
    }
    try {
        quelvar::demo::writeInstallation(args[1], rows);
    } catch (const quelvar::Error& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    // The summary names the folder as an absolute native path, computed again from the argument.
    const QString dir = QDir::toNativeSeparators(QDir(args[1]).absolutePath());
    std::printf("%s\n",
        QStringLiteral("Instalación de demostración en %1: empresas 001 y 002 con %2 documentos cada una; "
                       "registro en %3")
            .arg(dir)
            .arg(rows)
            .arg(QDir::toNativeSeparators(dir + QStringLiteral("/registro.reg")))
            .toLocal8Bit()
            .constData());
    return 0;
}
