// The file an export writes, made under a temporary name beside it so that a failed or cancelled
// export never leaves half a file nor touches an existing one.
#pragma once

#include <QString>
#include <QTemporaryFile>

namespace quelvar::report {

class TargetFile {
public:
    /// Creates the temporary file in the target's folder. Throws Error when the folder is not
    /// writable or an existing target may not be replaced (read-only).
    explicit TargetFile(const QString& fileName);
    /// Without commit() the temporary file goes away and an existing target keeps its bytes.
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    /// For writers that open files by name (libzip, libxlsxwriter, QPdfWriter).
    QString temporaryPath() const { return m_file.fileName(); }
    /// For writers of a stream: the temporary file, open for writing.
    QIODevice& device() { return m_file; }

    /// Puts the written file in place of the target; throws Error when a write failed or the
    /// rename is refused.
    void commit();
    /// Throws Error "No se pudo escribir el archivo ...: `reason`".
    [[noreturn]] void fail(const QString& reason) const;

private:
    QString m_fileName;
    QTemporaryFile m_file;
};

} // namespace quelvar::report
