// Faults of the database server and of a company database met by the batch command, against the
// test server: exit code 3 with the database's own text, no file written, and no attachment of the
// command left on the server.
#include "batch_fixture.h"

#include "server_faults.h"

#include <QDir>
#include <QFile>

namespace quelvar::testing {
namespace {

    using DatabaseFaultsTest = BatchTest;

    // Skipped without a real server. Four companies are built in one demo folder, three of them
    // broken in different ways, and the same CSV command runs against each.
    TEST_F(DatabaseFaultsTest, EndWithCodeThreeAndTheDatabasesText)
    {
        const QString host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
        const QByteArray user = qgetenv("QUELVAR_TEST_USER");
        // The test's own installation with 5 documents, so the damage below leaves the suite's
        // shared one as it was.
        const QString folder = outPath(QStringLiteral("servidor"));
        writeDemoInstallation(folder, 5);
        ASSERT_FALSE(HasFatalFailure());
        // Path of a company's database file, e.g. company("003") gives
        // folder/datos/003/quelvar.fdb.
        const auto company = [&](const char* code) {
            return folder + QStringLiteral("/datos/") + QString::fromLatin1(code)
                + QStringLiteral("/quelvar.fdb");
        };
        // 002 fails inside its listing procedure, 003 lists fewer columns than the listing reads, 004
        // is no database at all. The monitor needs the administrator role in each that connects.
        const QByteArray signature
            = "(informe integer, canini integer, canfin integer, fecini varchar(30), fecfin varchar(30), "
              "detalle char(1), opcion char(1), vendedor integer) ";
        // 003 starts as a copy of 001, so it is a valid database before its procedure is replaced.
        QDir().mkpath(folder + QStringLiteral("/datos/003"));
        ASSERT_TRUE(QFile::copy(company("001"), company("003")));
        QDir().mkpath(folder + QStringLiteral("/datos/004"));
        QFile garbage(company("004"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        // 64 KiB of one repeated byte, which the server must refuse as a database.
        garbage.write(QByteArray(64 * 1024, 'Q'));
        garbage.close();
        // Run as SYSDBA on 001, 002 and 003, the databases that can be opened, so that
        // ServerMonitor can see the attachments there.
        const QByteArray admin = "grant rdb$admin to " + user + ";\ncommit;\n";
        isql(company("001"), "SYSDBA", admin);
        // texto_a_fecha now raises fecha_incorrecta with text that the "procedure raises" case
        // expects in stderr.
        isql(company("002"), "SYSDBA",
            admin
                + "set term ^ ;\nalter function texto_a_fecha (texto varchar(30)) returns date as begin "
                  "exception fecha_incorrecta 'Periodo cerrado para ' || texto; end ^\nset term ; ^\n"
                  "commit;\n");
        // Keeps the listing's parameter list but returns no NOMCAN column, so the command fails
        // when it reads that column.
        isql(company("003"), "SYSDBA",
            admin + "set term ^ ;\ncreate or alter procedure rep_ventas_canal " + signature
                + "returns (codcan integer, nombre varchar(60)) as begin codcan = 1; nombre = 'x'; suspend; "
                  "end ^\nset term ; ^\ncommit;\n");
        // HasFailure also catches the EXPECT failures that isql reports.
        ASSERT_FALSE(HasFailure());

        // A port with no listener turns the first case into a network failure.
        const ClosedPort down;
        // The host:path form names both the server and the installation folder on it.
        const QString server = host + u':' + folder;
        const struct {
            const char* what;
            QString server;
            const char* company;
            const char* error;
            bool attaches; // whether the command got as far as an attachment
        } cases[] = {
            { "server down", QStringLiteral("127.0.0.1/%1:").arg(down.number) + folder, "001",
                "Unable to complete network request to host \"127.0.0.1\"", false },
            { "procedure raises", server, "002", "Periodo cerrado para", true },
            { "column missing", server, "003", "NOMCAN", true },
            { "not a database", server, "004", "not a valid database", false },
        };
        const QString file = outPath(QStringLiteral("filas.csv"));
        QProcessEnvironment env = environment();
        // The real server's password replaces the fixture's one.
        env.insert(QStringLiteral("QUELVAR_CLAVE"), qEnvironmentVariable("QUELVAR_TEST_PASSWORD"));
        // Same arguments for every case, with only the server string and the company changing.
        const auto runOn = [&](const QString& server, const char* code) {
            return run({ QStringLiteral("--servidor"), server, QStringLiteral("--instalacion"), folder,
                           QStringLiteral("--cia"), QString::fromLatin1(code), QStringLiteral("--usuario"),
                           QString::fromLatin1(user), QStringLiteral("--fecha-inicial"),
                           firstDay().toString(Qt::ISODate), QStringLiteral("--fecha-final"),
                           lastDay().toString(Qt::ISODate), QStringLiteral("--formato"),
                           QStringLiteral("datos-csv"), QStringLiteral("--salida"), file },
                env);
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const BatchResult r = runOn(c.server, c.company);
            EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("ventas-canal: "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            // Whatever fails, no CSV is left behind; the file is absent before the success run
            // below.
            EXPECT_FALSE(QFile::exists(file));
            // Only a run that got as far as attaching can leave an attachment behind; an empty
            // others() means none is left on that database.
            if (c.attaches) {
                EXPECT_TRUE(ServerMonitor(host + u':' + company(c.company)).others().empty());
            }
        }
        // The same command works where nothing is wrong, and leaves nothing attached either.
        const BatchResult good = runOn(server, "001");
        EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(ServerMonitor(host + u':' + company("001")).others().empty());
    }

} // namespace
} // namespace quelvar::testing
