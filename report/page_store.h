// Encoded pages: kept in memory up to a budget, then appended to a temporary file.
#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>
#include <vector>

namespace quelvar::report {

class PageStore {
public:
    explicit PageStore(std::size_t memoryBudget);

    // Throws Error naming the temporary folder when the file cannot be written there.
    void append(const QByteArray& page);
    int count() const { return int(m_entries.size()); }
    // Empty for an index out of range or a page that cannot be read back.
    QByteArray page(int index) const;

    std::size_t memoryBytes() const;
    std::size_t fileBytes() const { return std::size_t(m_fileSize); }

private:
    struct Entry {
        qint64 offset; // within its chunk, or within the file
        qint32 size;
        qint32 chunk; // -1: in the file
    };
    static constexpr std::size_t kChunk = 1 << 20;
    // A disk with less room than a page and this much is full: its last blocks are not ours.
    static constexpr qint64 kFullDiskMargin = 64 * 1024;

    std::size_t m_budget;
    std::size_t m_arenaBytes = 0;
    std::vector<std::vector<char>> m_arena; // a page never straddles two chunks
    std::vector<Entry> m_entries;
    mutable std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_fileSize = 0;
};

} // namespace quelvar::report
