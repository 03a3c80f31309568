// A thin RAII layer over the Firebird client's object API: attach, run statements, fetch rows as
// raw message buffers so that callers can copy values without per-cell allocations.
#pragma once

#include <QByteArray>
#include <memory>
#include <string_view>
#include <vector>

namespace Firebird {
class IAttachment;
class IResultSet;
class IStatement;
class ITransaction;
}

namespace quelvar::fb {

// Location, user and password travel as the bytes the suite stores (Windows-1252); no connection
// character set is declared, so text reaches the database byte for byte.
struct AttachParams {
    QByteArray location;
    QByteArray user;
    QByteArray password;
    QByteArray role;
    bool waitOnLocks = true;
};

// One column of a result message: where its value and null flag lie in the row buffer.
struct Column {
    QByteArray name; // the alias, as the statement names the column
    unsigned type = 0; // SQL_* code without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // bytes of the value (for VARCHAR without its 2-byte length prefix)
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

class Transaction;

// An open result set. Rows are fetched into one buffer, reused for every row.
class Cursor {
public:
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    ~Cursor();

    const std::vector<Column>& columns() const { return m_columns; }
    // The next row's message buffer, or nullptr after the last row.
    const unsigned char* fetch();
    void close();

private:
    friend class Attachment;
    Cursor();
    std::vector<Column> m_columns;
    std::vector<unsigned char> m_buffer;
    Firebird::ITransaction* m_transaction = nullptr;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IResultSet* m_resultSet = nullptr;
};

class Attachment {
public:
    Attachment() = default;
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    ~Attachment();

    // Throws DatabaseError with the client library's text when the database cannot be reached.
    static Attachment attach(const AttachParams& params);
    // Whether page writes wait for the disk. Buffered writes suit a database that is filled in bulk
    // and can be made again, where waiting for the disk on every page costs most of the time.
    enum class Writes { Forced, Buffered };
    // Creates a database in dialect 3 whose text columns default to Windows-1252.
    static Attachment create(const QByteArray& location, const QByteArray& user,
        const QByteArray& password = {}, Writes writes = Writes::Forced);

    bool isOpen() const { return m_attachment != nullptr; }
    void detach();
    // Whether the server still answers on this attachment; false when it is not attached.
    bool ping();

    // Runs one statement in a read-committed transaction of its own and commits it.
    void execute(const QByteArray& sql);
    // Opens a select in a read-only, read-committed transaction that ends with the cursor.
    Cursor query(const QByteArray& sql);

private:
    Firebird::IAttachment* m_attachment = nullptr;
    bool m_waitOnLocks = true;
};

// The value helpers read a column of the current row buffer.
inline bool isNull(const unsigned char* row, const Column& c)
{
    return *reinterpret_cast<const short*>(row + c.nullOffset) != 0;
}
QByteArray textValue(const unsigned char* row, const Column& c);
// The same bytes without a copy: valid until the next fetch.
std::string_view textView(const unsigned char* row, const Column& c);

} // namespace quelvar::fb
