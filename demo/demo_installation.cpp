#include "demo_installation.h"

#include "listing.h"

#include "ansi.h"
#include "company_database.h"
#include "error.h"

#include <QDir>
#include <QSaveFile>
#include <future>

namespace quelvar::demo {

namespace {
    void writeFile(const QString& fileName, const QByteArray& bytes)
    {
        // Written aside and renamed, so a failure never leaves half a file where the old one was.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Error(QStringLiteral("No se pudo escribir ") + QDir::toNativeSeparators(fileName)
                + QStringLiteral(": ") + file.errorString());
    }

    // The key as regedit exports it; a text value escapes its backslashes and quotes.
    QByteArray registryFile(const QString& directory)
    {
        QString value = directory;
        value.replace(u'\\', QStringLiteral("\\\\"));
        value.replace(u'"', QStringLiteral("\\\""));
        const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                            "[HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011]\r\n"
                                            "\"Directorio\"=\"")
            + value + QStringLiteral("\"\r\n");
        return text.toUtf8();
    }

    // Every database location the suite forms begins with the folder, taken from the server list
    // as Windows-1252 bytes and handed to the engine as such.
    void checkFolder(const QString& native)
    {
        for (QChar c : native) {
#ifdef _WIN32
            const bool fits = fromAnsi(toAnsi(QString(c))) == c;
#else
            // Here the engine reads those bytes as the file system's UTF-8, which agree only in
            // ASCII; and the suite's file names turn every backslash into a separator.
            const bool fits = c.unicode() < 0x80 && c != u'\\';
#endif
            if (!fits)
                throw Error(QStringLiteral("La carpeta %1 no sirve para la instalación: el sistema no puede "
                                           "nombrar el carácter '%2'")
                                .arg(native, c));
        }
    }
} // namespace

void writeInstallation(const QString& dir, int rows, QDate today)
{
    const QString root = QDir::cleanPath(QDir(dir).absolutePath());
    const QString native = QDir::toNativeSeparators(root);
    checkFolder(native);
    report::writeListingTemplates(root + QStringLiteral("/Facturacion/Reportes"));

    writeFile(root + QStringLiteral("/registro.reg"), registryFile(native));
    // The folder itself opens the databases through the embedded engine; the second entry reaches
    // them through a server on this machine.
    writeFile(root + QStringLiteral("/SERVIDORES.cfg"),
        toAnsi(native + QStringLiteral("\r\nlocalhost:") + native + QStringLiteral("\r\n")));

    CompanyOptions first;
    first.rows = rows;
    first.companyName = QString::fromUtf16(FirstCompanyName);
    first.seed = 1;
    first.today = today;
    CompanyOptions second = first;
    second.companyName.clear();
    second.seed = 2;

    // The companies are independent files, so the engine builds them side by side; with a million
    // sales each that halves the wait on a machine with two cores.
    auto secondDone = std::async(std::launch::async,
        [&] { createCompanyDatabase(root + QStringLiteral("/datos/002/quelvar.fdb"), second); });
    createCompanyDatabase(root + QStringLiteral("/datos/001/quelvar.fdb"), first);
    secondDone.get();
}

} // namespace quelvar::demo
