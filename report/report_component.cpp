/*
 * Loads a report template into the component, keeping the file open for others to read but not to
 * change while it is read. loadFromFile clears the previous definition and name, opens the file
 * through openSharedRead, and hands it to readTemplate. The reading problems come back in a
 * LoadResult, whose message joins them for display.
 */
#include "report_component.h"

#include "error.h"
#include "template_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace quelvar::report {

namespace {

    // Others may go on reading the template while we read it, but not change it under us. Returns
    // the reason when the file cannot be opened.
    QString openSharedRead(QFile& file)
    {
#ifdef _WIN32
        const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(file.fileName().utf16()), GENERIC_READ,
            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return qt_error_string(int(GetLastError()));
        // Turns the Windows handle into a C runtime descriptor that QFile can take over; if that
        // fails, the handle is still ours and must be closed here.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
        if (fd == -1) {
            CloseHandle(handle);
            return qt_error_string();
        }
        // AutoCloseHandle makes QFile close the descriptor, and with it the handle, when the file
        // closes.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return file.errorString();
        return {};
#else
        return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
#endif
    }

} // namespace

QString LoadResult::message(const QString& fileName) const
{
    if (problems.isEmpty())
        return {};
    // For example, the problems "a" and "b" give the heading line, then "a" and "b" on lines of
    // their own.
    return QStringLiteral("Errores al leer la plantilla %1:\n%2").arg(fileName, problems.join(u'\n'));
}

LoadResult ReportComponent::loadFromFile(const QString& path)
{
    definition = ReportDefinition();
    m_fileName.clear();
    LoadResult result;
    // A missing path or a directory is not an error: fileExisted stays false and the definition
    // stays empty.
    if (!QFileInfo(path).isFile())
        return result;
    result.fileExisted = true;
    QFile file(path);
    const QString reason = openSharedRead(file);
    if (!reason.isEmpty())
        throw Error(QStringLiteral("No se puede abrir el archivo %1: %2").arg(path, reason));
    // Set only after opening succeeds, so a throw leaves the name empty.
    m_fileName = path;
    result.problems = readTemplate(file, definition);
    return result;
}

} // namespace quelvar::report
