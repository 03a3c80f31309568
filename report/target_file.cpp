#include "target_file.h"

#include "error.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>

namespace quelvar::report {

namespace {

    QString shownPath(const QString& fileName)
    {
        return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    }

    // Qt's text for a failed write is often "Unknown error"; the system's own reason stays in
    // errno.
    QString writeError(const QFileDevice& file)
    {
        return errno != 0 ? qt_error_string(errno) : file.errorString();
    }

} // namespace

TargetFile::TargetFile(const QString& fileName)
    : m_fileName(fileName)
    , m_file(QFileInfo(fileName).absoluteDir().filePath(
          QStringLiteral(".") + QFileInfo(fileName).fileName() + QStringLiteral(".XXXXXX")))
{
    const QFileInfo target(fileName);
    if (fileName.isEmpty() || target.isDir())
        throw Error(QStringLiteral("\"%1\" no es un nombre de archivo válido").arg(fileName));
    // Renaming over a file succeeds where writing into it is forbidden; opening it for appending,
    // which changes nothing, asks the system first.
    if (target.exists()) {
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            fail(probe.errorString());
    }
    if (!m_file.open())
        fail(m_file.errorString());
    m_file.setPermissions(target.exists() ? QFile::permissions(fileName)
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}

TargetFile::~TargetFile() = default;

void TargetFile::commit()
{
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        fail(writeError(m_file));
    m_file.close();
    std::error_code error;
    std::filesystem::rename(m_file.fileName().toStdU16String(), m_fileName.toStdU16String(), error);
    if (error)
        fail(QString::fromLocal8Bit(error.message()));
    m_file.setAutoRemove(false);
}

void TargetFile::fail(const QString& reason) const
{
    throw Error(
        QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(shownPath(m_fileName), reason));
}

} // namespace quelvar::report
