#include "output_file.h"

#include "error.h"

#include <QDir>
#include <QFileInfo>

namespace quelvar::grid {

OutputFile::OutputFile(const QString& fileName)
    : m_fileName(fileName)
    , m_file(fileName)
    , m_buffer(std::size_t(1) << 18)
{
    // Replacing a file would succeed where writing into it is forbidden (read-only, or locked by
    // another program); opening it for appending, which changes nothing, asks the system first.
    const QFileInfo existing(fileName);
    if (existing.exists() && !existing.isDir()) {
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            fail(probe.errorString());
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
}

void OutputFile::fail(const QString& reason)
{
    const QString path = QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath());
    throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

void OutputFile::writeThrough(const char* data, std::size_t size)
{
    // A write may take only part of the bytes (a full disk, a size limit); only the next attempt
    // tells why.
    while (size > 0) {
        const qint64 written = m_file.write(data, qint64(size));
        if (written <= 0)
            fail(m_file.errorString());
        data += written;
        size -= std::size_t(written);
    }
}

void OutputFile::flush()
{
    writeThrough(m_buffer.data(), m_used);
    m_used = 0;
}

void OutputFile::commit()
{
    flush();
    if (!m_file.commit())
        fail(m_file.errorString());
}

} // namespace quelvar::grid
