/*
 * Tests how the Connection held by Tfdm opens a database from its parameter list, reports engine
 * failures as DatabaseError, and which state it is left in afterwards. Each test gets a fresh
 * database, made in a temporary folder through the embedded engine. The server tests reuse that
 * same file through a host:path location and run only when QUELVAR_TEST_SERVER names a server.
 * Column text is read back through fromAnsi, while engine messages are expected to arrive as
 * UTF-8.
 */
#include "ansi.h"
#include "connection.h"
#include "dataset.h"
#include "error.h"
#include "tfdm.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;

namespace {

// A fresh database per test, made through the embedded engine.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("quelvar.fdb"));
        // The owner is SYSDBA; the tests later connect under other user names, which the grant
        // below lets read t.
        fb::Attachment db = fb::Attachment::create(toAnsi(m_path), "SYSDBA");
        db.execute("create table t (nombre varchar(20))");
        // The name is written with the raw byte 0xD1 for Ñ, so the stored column holds one byte
        // per letter.
        db.execute("insert into t values ('Compa\xD1"
                   "ia')");
        // Without this grant, a connection as another user, such as ANA below, could not select
        // from t.
        db.execute("grant select on t to public");
    }

    // Holds the Connection under test, which stays closed until a test opens it or asks for its
    // attachment.
    Tfdm m_fdm;
    QTemporaryDir m_dir;
    QString m_path;
};

// Runs sql, fetches only the first row and decodes its first column with fromAnsi; a query that
// returns no rows gives an empty QString rather than failing.
QString firstText(fb::Attachment& db, const QByteArray& sql)
{
    fb::Cursor cursor = db.query(sql);
    const unsigned char* row = cursor.fetch();
    return row ? fromAnsi(fb::textValue(row, cursor.columns().at(0))) : QString();
}

TEST_F(ConnectionTest, OpensTheLocationOfTheParameterListTrimmed)
{
    Connection& quelvar = m_fdm.Quelvar;
    EXPECT_EQ(quelvar.state(), Connection::State::Closed);
    // The location carries blanks on both sides, so opening succeeds only if Connection trims them
    // before attaching; the parameter names are matched regardless of case.
    quelvar.params().setValue(QStringLiteral("Database"), "  " + m_path + " ");
    quelvar.params().setValue(QStringLiteral("User_Name"), QStringLiteral("ANA"));
    // The embedded engine does not check the password, so any text opens; only the server tests
    // make it matter.
    quelvar.params().setValue(QStringLiteral("password"), QStringLiteral("cualquiera"));
    quelvar.open();
    EXPECT_EQ(quelvar.state(), Connection::State::Open);
    // Text travels byte for byte: no connection character set is declared.
    EXPECT_EQ(firstText(quelvar.attachment(), "select nombre from t"), QStringLiteral("CompaÑia"));
    // current_user shows that the User_Name parameter reached the engine, rather than the SYSDBA
    // owner that created the file.
    EXPECT_EQ(firstText(quelvar.attachment(), "select current_user from rdb$database"), u"ANA");
    quelvar.close();
    EXPECT_EQ(quelvar.state(), Connection::State::Closed);
}

TEST_F(ConnectionTest, ConnectsOnDemand)
{
    Connection& quelvar = m_fdm.Quelvar;
    quelvar.params().setValue(QStringLiteral("Database"), m_path);
    // attachment() on a closed connection opens it first; the || '' turns the count into text so
    // firstText can read it.
    EXPECT_EQ(firstText(quelvar.attachment(), "select count(*) || '' from t"), u"1");
    EXPECT_EQ(quelvar.state(), Connection::State::Open);
}

TEST_F(ConnectionTest, FailureCarriesTheDatabaseTextAndLeavesItClosed)
{
    Connection& quelvar = m_fdm.Quelvar;
    quelvar.params().setValue(
        QStringLiteral("Database"), m_dir.filePath(QStringLiteral("datos/009/quelvar.fdb")));
    try {
        quelvar.open();
        FAIL() << "opened a missing database";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"datos/009/quelvar.fdb")) << e.what();
        EXPECT_TRUE(e.message().contains(u"I/O error")) << e.what();
    }
    EXPECT_EQ(quelvar.state(), Connection::State::Closed);
    // After the failure, attachment() still throws rather than handing out an unopened attachment.
    EXPECT_THROW(quelvar.attachment(), DatabaseError);
}

TEST_F(ConnectionTest, StatementErrorsCarryTheDatabaseText)
{
    m_fdm.Quelvar.params().setValue(QStringLiteral("Database"), m_path);
    try {
        // This opens on demand and the failure comes from the statement itself; the engine names
        // the table in upper case because unquoted identifiers are folded.
        m_fdm.Quelvar.attachment().query("select * from no_existe");
        FAIL() << "query of a missing table succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"NO_EXISTE")) << e.what();
    }
}

// The engine hands the texts of its messages and of raised exceptions over as UTF-8.
TEST_F(ConnectionTest, AccentedErrorTextsArriveIntact)
{
    m_fdm.Quelvar.params().setValue(QStringLiteral("Database"), m_path);
    fb::Attachment& db = m_fdm.Quelvar.attachment();
    // The exception is declared with its own text, but raising it with a message below replaces
    // that text.
    db.execute("create exception fecha_mala 'Fecha incorrecta'");
    try {
        // The message is sent as UTF-8 bytes, so the error text must be decoded as UTF-8, not with
        // fromAnsi, to compare equal.
        db.execute("execute block as begin exception fecha_mala '" + QStringLiteral("Año inválido").toUtf8()
            + "'; end");
        FAIL() << "no exception raised";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Año inválido"))) << e.what();
    }
}

// What only a server shows: the password is checked and "host:/path" locations are reached.
class ServerConnectionTest : public ConnectionTest {
protected:
    void SetUp() override
    {
        m_host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
        // Skipping here, before the base SetUp runs, means no database is created when no server
        // is given.
        if (m_host.isEmpty())
            GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
        ConnectionTest::SetUp();
        // The server must reach the very file the embedded engine just created, so it has to see
        // the same file system path.
        m_fdm.Quelvar.params().setValue(QStringLiteral("Database"), m_host + u':' + m_path);
        // User_Name comes from QUELVAR_TEST_USER; each test sets the password it needs.
        m_fdm.Quelvar.params().setValue(
            QStringLiteral("User_Name"), qEnvironmentVariable("QUELVAR_TEST_USER"));
    }
    QString m_host;
};

TEST_F(ServerConnectionTest, RightPasswordOpensThroughTheServer)
{
    m_fdm.Quelvar.params().setValue(
        QStringLiteral("password"), qEnvironmentVariable("QUELVAR_TEST_PASSWORD"));
    m_fdm.Quelvar.open();
    EXPECT_EQ(firstText(m_fdm.Quelvar.attachment(), "select nombre from t"), QStringLiteral("CompaÑia"));
    // TCPv4 as the remote protocol shows the attachment went through the network server rather
    // than the embedded engine.
    EXPECT_EQ(
        firstText(m_fdm.Quelvar.attachment(),
            "select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection"),
        u"TCPv4");
}

TEST_F(ServerConnectionTest, WrongPasswordGivesTheServerText)
{
    m_fdm.Quelvar.params().setValue(QStringLiteral("password"), QStringLiteral("incorrecta"));
    try {
        m_fdm.Quelvar.open();
        FAIL() << "a wrong password was accepted";
    } catch (const DatabaseError& e) {
        // The message must begin with the server's own text, with nothing put in front of it.
        EXPECT_TRUE(e.message().startsWith(u"Your user name and password are not defined")) << e.what();
    }
    EXPECT_EQ(m_fdm.Quelvar.state(), Connection::State::Closed);
}

// A statement that fails because the server cut the attachment off lets the attachment go, so the
// next one connects again; a statement that fails by itself keeps the attachment.
TEST_F(ServerConnectionTest, AttachmentCutOffIsLetGoAndTheNextUseConnectsAgain)
{
    // Cutting an attachment off through the monitoring tables takes the administrator role.
    fb::Attachment::attach({ toAnsi(m_path), "SYSDBA", {}, {}, true })
        .execute("grant rdb$admin to " + qgetenv("QUELVAR_TEST_USER"));
    const QString password = qEnvironmentVariable("QUELVAR_TEST_PASSWORD");
    m_fdm.Quelvar.params().setValue(QStringLiteral("password"), password);
    Dataset missing;
    missing.setCommandText(QStringLiteral("select * from no_existe"));
    // A missing table fails the statement but must leave the attachment open.
    EXPECT_THROW(missing.open(m_fdm.Quelvar), DatabaseError);
    EXPECT_EQ(m_fdm.Quelvar.state(), Connection::State::Open);

    // A second attachment, made through the server with the RDB$ADMIN role, is what cuts the first
    // one off.
    fb::Attachment other = fb::Attachment::attach({ toAnsi(m_host + u':' + m_path),
        qgetenv("QUELVAR_TEST_USER"), password.toUtf8(), "RDB$ADMIN", true });
    // Deleting rows of mon$attachments ends those attachments; the filter spares this attachment
    // and system ones, so the connection under test is the one ended.
    other.execute(
        "delete from mon$attachments where mon$attachment_id <> current_connection and mon$system_flag = 0");
    Dataset names;
    names.setCommandText(QStringLiteral("select nombre from t"));
    try {
        // The first use after the cut fails with the shutdown text, and Connection then drops the
        // dead attachment and reports Closed.
        names.open(m_fdm.Quelvar);
        FAIL() << "read through an attachment that was cut off";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"connection shutdown")) << e.what();
    }
    EXPECT_EQ(m_fdm.Quelvar.state(), Connection::State::Closed);
    EXPECT_FALSE(names.isActive());
    // With the attachment gone, this open connects again on demand and reads the single row of t.
    names.open(m_fdm.Quelvar);
    EXPECT_EQ(names.rowCount(), 1);
    EXPECT_EQ(m_fdm.Quelvar.state(), Connection::State::Open);
}

} // namespace
