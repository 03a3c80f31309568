// An export file written through a buffer into a temporary file beside it, which takes the file's
// name only when everything was written.
#pragma once

#include <QSaveFile>
#include <QString>
#include <cstring>
#include <string_view>
#include <vector>

namespace quelvar::grid {

class OutputFile {
public:
    // Throws Error "Cannot create file "<path>". <reason>" when the temporary file cannot be made.
    explicit OutputFile(const QString& fileName);
    // Without commit() the temporary file goes away with the object, and an existing file keeps
    // its bytes.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void put(char c)
    {
        if (m_used == m_buffer.size())
            flush();
        m_buffer[m_used++] = c;
    }
    void write(std::string_view bytes)
    {
        if (bytes.size() > m_buffer.size() - m_used) {
            flush();
            if (bytes.size() > m_buffer.size()) {
                writeThrough(bytes.data(), bytes.size());
                return;
            }
        }
        std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
    }

    // Writes what is left and puts the file in place of any file of its name; throws as above.
    void commit();

private:
    void flush();
    void writeThrough(const char* data, std::size_t size);
    [[noreturn]] void fail(const QString& reason);

    QString m_fileName;
    QSaveFile m_file;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};

} // namespace quelvar::grid
