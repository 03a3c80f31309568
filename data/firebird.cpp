/*
 * Wraps the Firebird client's object API in move-only owners. Attachment attaches to or creates a
 * database and starts its own transaction for each execute or query. Cursor owns a query's
 * read-only transaction, statement and result set. Every API call goes through call(), which turns
 * a failing status into DatabaseError with the engine's text, while cleanup goes through
 * endQuietly(), which never throws and nulls the pointer. Rows arrive in one reused message
 * buffer, which textView, textValue and isNull read through each Column's offsets.
 */
#include "firebird.h"

#include "ansi.h"
#include "error.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QStringDecoder>

#include <cstring>

using namespace Firebird;

namespace quelvar::fb {

namespace {
    IMaster* master() { return fb_get_master_interface(); }

    // The engine writes its own messages and the texts of exceptions raised in procedures as UTF-8,
    // while names and values from the database come as the stored Windows-1252 bytes.
    QString statusText(const char* text)
    {
        const QByteArray bytes(text);
        // Bytes that are not valid UTF-8 set hasError, and the whole text is then read as
        // Windows-1252 instead of keeping replacement characters.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(bytes);
        return utf8.hasError() ? fromAnsi(bytes) : decoded;
    }

    // Runs an API call with a throwing status wrapper and turns the client's error vector into our
    // exception with the database's own text.
    template <class F> auto call(F&& f)
    {
        // Each call gets its own status object, disposed on every path: success, database failure
        // and any other exception.
        IStatus* raw = master()->getStatus();
        ThrowStatusWrapper status(raw);
        try {
            // The void branch is needed because the result cannot be stored in a variable when f
            // returns nothing.
            if constexpr (std::is_void_v<decltype(f(&status))>) {
                f(&status);
                raw->dispose();
            } else {
                auto result = f(&status);
                raw->dispose();
                return result;
            }
        } catch (const FbException& e) {
            char text[2048];
            // The client's formatted message is cut to fit the 2048-byte buffer.
            master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
            raw->dispose();
            throw DatabaseError(statusText(text));
        } catch (...) {
            raw->dispose();
            throw;
        }
    }

    std::vector<unsigned char> readCommittedTpb(bool readOnly, bool wait)
    {
        // With record versions, a read-committed read takes the latest committed version of a row
        // rather than stopping at another transaction's uncommitted change.
        std::vector<unsigned char> tpb { isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version };
        // With wait, a lock conflict waits for the other transaction; with no wait it fails at
        // once.
        tpb.push_back(wait ? isc_tpb_wait : isc_tpb_nowait);
        tpb.push_back(readOnly ? isc_tpb_read : isc_tpb_write);
        return tpb;
    }

    ITransaction* startTransaction(IAttachment* attachment, bool readOnly, bool wait)
    {
        const auto tpb = readCommittedTpb(readOnly, wait);
        return call([&](ThrowStatusWrapper* s) {
            return attachment->startTransaction(s, unsigned(tpb.size()), tpb.data());
        });
    }

    // Ends an interface (close, free, commit, rollback, detach); when that fails the reference is
    // released all the same, as the caller has nothing left to lose there.
    template <class Interface, class End> void endQuietly(Interface*& object, End end)
    {
        // A null pointer (never opened, already ended or moved from) is left alone, so ending
        // twice does nothing.
        if (!object)
            return;
        IStatus* raw = master()->getStatus();
        CheckStatusWrapper status(raw);
        end(object, &status);
        // A successful end call releases the interface itself; only after a failure is the
        // reference still held, so it is released here.
        if (status.getState() & IStatus::STATE_ERRORS)
            object->release();
        raw->dispose();
        // Nulling the caller's pointer makes a later close or destructor skip this object.
        object = nullptr;
    }

    void rollbackQuietly(ITransaction*& transaction)
    {
        endQuietly(transaction, [](ITransaction* t, CheckStatusWrapper* s) { t->rollback(s); });
    }

    IXpbBuilder* dpbFor(ThrowStatusWrapper* s, const QByteArray& user, const QByteArray& password)
    {
        // The caller owns the builder and must dispose it; an empty password adds no password
        // entry.
        IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(s, isc_dpb_user_name, user.constData());
        if (!password.isEmpty())
            dpb->insertString(s, isc_dpb_password, password.constData());
        return dpb;
    }
} // namespace

Cursor::Cursor() = default;

// Pointers are exchanged so the moved-from cursor's destructor finds nulls and ends nothing.
Cursor::Cursor(Cursor&& other) noexcept
    : m_columns(std::move(other.m_columns))
    , m_buffer(std::move(other.m_buffer))
    , m_transaction(std::exchange(other.m_transaction, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_resultSet(std::exchange(other.m_resultSet, nullptr))
{
}

Cursor& Cursor::operator=(Cursor&& other) noexcept
{
    if (this != &other) {
        // The objects this cursor holds are ended first, so assignment does not leak them.
        close();
        m_columns = std::move(other.m_columns);
        m_buffer = std::move(other.m_buffer);
        m_transaction = std::exchange(other.m_transaction, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_resultSet = std::exchange(other.m_resultSet, nullptr);
    }
    return *this;
}

Cursor::~Cursor() { close(); }

const unsigned char* Cursor::fetch()
{
    // A closed or moved-from cursor reports the end of rows instead of failing.
    if (!m_resultSet)
        return nullptr;
    const int result
        = call([&](ThrowStatusWrapper* s) { return m_resultSet->fetchNext(s, m_buffer.data()); });
    // Any result other than RESULT_OK, such as no more data, yields nullptr.
    return result == IStatus::RESULT_OK ? m_buffer.data() : nullptr;
}

void Cursor::close()
{
    // A read-only cursor loses nothing when its release fails, so such failures are not reported.
    endQuietly(m_resultSet, [](IResultSet* r, CheckStatusWrapper* s) { r->close(s); });
    // The statement is freed after its result set, and the transaction they ran in is committed
    // last.
    endQuietly(m_statement, [](IStatement* st, CheckStatusWrapper* s) { st->free(s); });
    endQuietly(m_transaction, [](ITransaction* t, CheckStatusWrapper* s) { t->commit(s); });
}

Attachment::Attachment(Attachment&& other) noexcept
    : m_attachment(std::exchange(other.m_attachment, nullptr))
    , m_waitOnLocks(other.m_waitOnLocks)
{
}

Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        // Any attachment already held is detached before the other's is taken over.
        detach();
        m_attachment = std::exchange(other.m_attachment, nullptr);
        m_waitOnLocks = other.m_waitOnLocks;
    }
    return *this;
}

Attachment::~Attachment() { detach(); }

Attachment Attachment::attach(const AttachParams& params)
{
    Attachment result;
    // Set first so that every execute and query on this attachment starts a wait or no-wait
    // transaction as asked.
    result.m_waitOnLocks = params.waitOnLocks;
    result.m_attachment = call([&](ThrowStatusWrapper* s) {
        IXpbBuilder* dpb = dpbFor(s, params.user, params.password);
        if (!params.role.isEmpty())
            dpb->insertString(s, isc_dpb_sql_role_name, params.role.constData());
        // Dialect 3 matches the dialect passed to every execute and prepare below.
        dpb->insertInt(s, isc_dpb_sql_dialect, 3);
        try {
            IProvider* provider = master()->getDispatcher();
            IAttachment* attachment = provider->attachDatabase(
                s, params.location.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
            provider->release();
            // The builder is disposed both after attaching and when attaching throws; call then
            // turns a database failure into DatabaseError.
            dpb->dispose();
            return attachment;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
    return result;
}

Attachment Attachment::create(
    const QByteArray& location, const QByteArray& user, const QByteArray& password, Writes writes)
{
    Attachment result;
    result.m_attachment = call([&](ThrowStatusWrapper* s) {
        IXpbBuilder* dpb = dpbFor(s, user, password);
        dpb->insertInt(s, isc_dpb_sql_dialect, 3);
        if (writes == Writes::Buffered)
            dpb->insertInt(s, isc_dpb_force_write, 0);
        dpb->insertInt(s, isc_dpb_page_size, 8192);
        dpb->insertString(s, isc_dpb_set_db_charset, "WIN1252");
        try {
            IProvider* provider = master()->getDispatcher();
            IAttachment* attachment = provider->createDatabase(
                s, location.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
            provider->release();
            dpb->dispose();
            return attachment;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
    return result;
}

void Attachment::detach()
{
    endQuietly(m_attachment, [](IAttachment* a, CheckStatusWrapper* s) { a->detach(s); });
}

bool Attachment::ping()
{
    if (!m_attachment)
        return false;
    // A checking wrapper lets a failed ping come back as false instead of an exception.
    IStatus* raw = master()->getStatus();
    CheckStatusWrapper status(raw);
    m_attachment->ping(&status);
    const bool answered = !(status.getState() & IStatus::STATE_ERRORS);
    raw->dispose();
    return answered;
}

void Attachment::execute(const QByteArray& sql)
{
    // A writable transaction that waits on locks or not, as the attachment was attached.
    ITransaction* transaction = startTransaction(m_attachment, false, m_waitOnLocks);
    try {
        call([&](ThrowStatusWrapper* s) {
            m_attachment->execute(s, transaction, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
            // Committing inside the same call means a failed commit is also reported as
            // DatabaseError and rolled back below.
            transaction->commit(s);
        });
    } catch (...) {
        // Rollback failures are ignored, so the caller sees the original error.
        rollbackQuietly(transaction);
        throw;
    }
}

Cursor Attachment::query(const QByteArray& sql)
{
    Cursor cursor;
    // If anything below throws, unwinding destroys cursor, whose close frees any prepared
    // statement and commits this transaction.
    cursor.m_transaction = startTransaction(m_attachment, true, m_waitOnLocks);
    call([&](ThrowStatusWrapper* s) {
        cursor.m_statement = m_attachment->prepare(
            s, cursor.m_transaction, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = cursor.m_statement->getOutputMetadata(s);
        try {
            const unsigned count = meta->getCount(s);
            cursor.m_columns.reserve(count);
            for (unsigned i = 0; i < count; ++i) {
                Column c;
                c.name = meta->getAlias(s, i);
                // Clearing the low bit drops the nullable flag, so a nullable VARCHAR still
                // compares equal to SQL_VARYING.
                c.type = meta->getType(s, i) & ~1u;
                c.subType = meta->getSubType(s, i);
                c.scale = meta->getScale(s, i);
                c.length = meta->getLength(s, i);
                c.offset = meta->getOffset(s, i);
                c.nullOffset = meta->getNullOffset(s, i);
                cursor.m_columns.push_back(std::move(c));
            }
            // One zeroed buffer of the full message length holds every value and null flag of a
            // row.
            cursor.m_buffer.assign(meta->getMessageLength(s), 0);
            cursor.m_resultSet
                = cursor.m_statement->openCursor(s, cursor.m_transaction, nullptr, nullptr, meta, 0);
        } catch (...) {
            meta->release();
            throw;
        }
        // The metadata is released on both paths; the cursor keeps only its copied columns.
        meta->release();
    });
    return cursor;
}

std::string_view textView(const unsigned char* row, const Column& c)
{
    const auto* p = reinterpret_cast<const char*>(row + c.offset);
    // A VARCHAR starts with a 2-byte length, read with memcpy so no alignment is assumed; a length
    // of 3 followed by "abc" gives a 3-byte view.
    if (c.type == SQL_VARYING) {
        unsigned short length;
        std::memcpy(&length, p, sizeof length);
        return { p + sizeof length, length };
    }
    // Other types, such as CHAR, span the full declared length, padding included.
    return { p, c.length };
}

QByteArray textValue(const unsigned char* row, const Column& c)
{
    const std::string_view text = textView(row, c);
    // The copy outlives the next fetch, unlike the view.
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace quelvar::fb
