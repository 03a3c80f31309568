/*
 * Keeps encoded pages in append order, each in one place: in memory chunks while the page bytes
 * held there stay within the budget, otherwise in a temporary file. An entry per page records its
 * offset, its size and its chunk, or -1 for the file, and page() uses it to copy the bytes back.
 */
#include "page_store.h"

#include "error.h"

#include <QDir>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

namespace quelvar::report {

PageStore::PageStore(std::size_t memoryBudget)
    : m_budget(memoryBudget)
{
}

void PageStore::append(const QByteArray& page)
{
    const auto size = std::size_t(page.size());
    // The budget counts page bytes, not chunk capacity. A page that does not fit goes to the file,
    // yet a later smaller one can still land in memory.
    if (m_arenaBytes + size <= m_budget) {
        // A new chunk starts when the current one would have to grow, so a chunk never reallocates
        // and a page is never split.
        if (m_arena.empty() || m_arena.back().size() + size > m_arena.back().capacity()) {
            m_arena.emplace_back();
            // Capacity is kChunk capped by the budget, but never less than the page. With a 4 MiB
            // budget, a 2 MiB page gets max(min(1 MiB, 4 MiB), 2 MiB) = 2 MiB.
            m_arena.back().reserve(std::max(std::min(kChunk, m_budget), size));
        }
        std::vector<char>& chunk = m_arena.back();
        m_entries.push_back({ qint64(chunk.size()), qint32(size), qint32(m_arena.size() - 1) });
        chunk.insert(chunk.end(), page.begin(), page.end());
        m_arenaBytes += size;
        return;
    }
    const auto folder = [] { return QDir::toNativeSeparators(QDir::tempPath()); };
    // The file is created only when the first page overflows the budget.
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(
            QDir::temp().filePath(QStringLiteral("quelvar-paginas-XXXXXX")));
        if (!m_file->open())
            throw Error(QStringLiteral("No se pudo crear el archivo temporal de páginas en la carpeta %1: %2")
                            .arg(folder(), m_file->errorString()));
    }
    // Flushed at once: a page left in the write buffer would fail only when it is read back, and
    // then print as an empty page.
    errno = 0;
    // The seek is needed because page() reads move the same file's position.
    if (!m_file->seek(m_fileSize) || m_file->write(page) != page.size() || !m_file->flush()) {
        // A write cut short by the disk or a size limit leaves QFile with no reason of its own.
        const int reason = errno;
        QStorageInfo disk(QDir::tempPath());
        disk.refresh();
        // Too little room for the page plus the margin is reported as a full disk rather than as
        // the write error.
        if (disk.isValid() && disk.bytesAvailable() < page.size() + kFullDiskMargin)
            throw Error(QStringLiteral("No hay espacio en el disco temporal para las páginas del reporte "
                                       "(carpeta %1); libere espacio en él")
                            .arg(folder()));
        throw Error(QStringLiteral("No se pudo escribir el archivo temporal de páginas en la carpeta %1: %2")
                        .arg(folder(), reason != 0 ? qt_error_string(reason) : m_file->errorString()));
    }
    // Recorded only after the write succeeded, so a failed append leaves count() unchanged.
    m_entries.push_back({ m_fileSize, qint32(size), -1 });
    m_fileSize += page.size();
}

QByteArray PageStore::page(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const Entry& e = m_entries[std::size_t(index)];
    if (e.chunk >= 0)
        return QByteArray(m_arena[std::size_t(e.chunk)].data() + e.offset, e.size);
    // A failed seek or a short read gives an empty page, as the header states.
    if (!m_file->seek(e.offset))
        return {};
    QByteArray bytes = m_file->read(e.size);
    return bytes.size() == e.size ? bytes : QByteArray();
}

std::size_t PageStore::memoryBytes() const
{
    // Capacities, not sizes, are counted: reserved but unused chunk space is memory held too.
    std::size_t bytes = m_entries.capacity() * sizeof(Entry);
    for (const auto& chunk : m_arena)
        bytes += chunk.capacity();
    return bytes;
}

} // namespace quelvar::report
