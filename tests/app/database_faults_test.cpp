// Faults of the database server and of the company databases met through the window, against the
// test server: the database's own text in the error box, the window ready for another try that
// works once the cause is gone, and no attachment of ours left behind on the server.
#include "ansi.h"
#include "error.h"
#include "firebird.h"
#include "frames.h"
#include "listing.h"
#include "server_faults.h"
#include "speed_button.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <atomic>
#include <thread>

namespace quelvar::testing {
namespace {

    class DatabaseFaultTest : public WindowTest {
    protected:
        void SetUp() override
        {
            m_host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
            if (m_host.isEmpty())
                GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
            m_locale = QLocale();
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
            WindowTest::SetUp();
            installation.createCompany("001", 40);
            allowCuts(installation.dir() + "/datos/001/quelvar.fdb");
            report::writeListingTemplates(installation.dir() + "/Facturacion/Reportes");
            // The program's data module lives as long as the program; here it can end before the test.
            m_fdm = std::make_unique<Tfdm>();
            window
                = std::make_unique<TfResumen>(*m_fdm, QStringList { "resumen-ventas-canal" }, dialogs, clock);
            showActive();
        }
        void TearDown() override
        {
            window.reset();
            m_fdm.reset();
            QLocale::setDefault(m_locale);
        }

        QString serverFolder() const { return m_host + u':' + installation.dir(); }
        QString companyLocation(const QString& company) const
        {
            return serverFolder() + "/datos/" + company + "/quelvar.fdb";
        }
        // The company typed and left for the next field, as the user does, with the server chosen.
        void connect(const QString& company, const QString& folder)
        {
            window->Servidor->clear();
            window->Servidor->addItem(folder);
            window->Servidor->setCurrentIndex(0);
            fillOrigin(company, qEnvironmentVariable("QUELVAR_TEST_USER"),
                qEnvironmentVariable("QUELVAR_TEST_PASSWORD"));
            window->Desde->setFocus();
        }
        void connect(const QString& company) { connect(company, serverFolder()); }
        // F2 over the whole period of the demo data.
        void run()
        {
            window->EFecIni->setDate(QDate(2010, 11, 1));
            window->EFecfin->setDate(QDate(2011, 1, 31));
            window->Desde->setText("0");
            window->Hasta->setText("999999");
            press(Qt::Key_F2);
        }
        // The one error box since the last look, which must hold `text`.
        void expectError(const char* text)
        {
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Error);
            EXPECT_TRUE(dialogs.calls[0].text.contains(QString::fromUtf8(text)))
                << dialogs.calls[0].text.toStdString();
            dialogs.calls.clear();
        }
        // After a failure: the window waits for the next try, with nothing half done on show.
        void expectReady()
        {
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->Panel5->isVisible());
            EXPECT_FALSE(window->CRepcliente.isActive());
            EXPECT_TRUE(dialogs.previews.empty());
        }
        // The run that works once the cause is gone: company 001 through the server, to its preview,
        // which ends the program; then nothing of ours stays attached.
        void expectGoodRun()
        {
            connect("001");
            ASSERT_EQ(m_fdm->Quelvar.state(), Connection::State::Open);
            run();
            EXPECT_TRUE(dialogs.calls.empty());
            ASSERT_EQ(dialogs.previews.size(), 1u);
            EXPECT_GT(dialogs.previews[0].pages, 0);
            EXPECT_FALSE(window->isVisible());
            window.reset();
            m_fdm.reset();
            EXPECT_TRUE(ServerMonitor(companyLocation("001")).others().empty());
        }

        QString m_host;
        QLocale m_locale;
        std::unique_ptr<Tfdm> m_fdm;
    };

    TEST_F(DatabaseFaultTest, ServerDownAtTheConnect)
    {
        const ClosedPort port;
        connect("001", QString("127.0.0.1/%1:").arg(port.number) + installation.dir());
        expectError("Unable to complete network request to host \"127.0.0.1\"");
        EXPECT_EQ(m_fdm->Quelvar.state(), Connection::State::Closed);
        EXPECT_FALSE(window->SpeedButton3->isEnabled());
        expectReady();
        expectGoodRun();
    }

    TEST_F(DatabaseFaultTest, AttachmentCutBetweenTheConnectAndTheRun)
    {
        connect("001");
        ASSERT_EQ(m_fdm->Quelvar.state(), Connection::State::Open);
        ServerMonitor monitor(companyLocation("001"));
        ASSERT_EQ(monitor.others().size(), 1u);
        monitor.cutOthers();
        run();
        expectError("connection shutdown");
        expectReady();
        // The next F2 connects again by itself, with what the fields hold.
        run();
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.previews.size(), 1u);
        EXPECT_EQ(monitor.others().size(), 1u);
    }

    TEST_F(DatabaseFaultTest, AttachmentCutWhileTheRowsAreFetched)
    {
        installation.createCompany("002", 20000);
        allowCuts(installation.dir() + "/datos/002/quelvar.fdb");
        connect("002");
        ASSERT_EQ(m_fdm->Quelvar.state(), Connection::State::Open);
        window->ckdetalle->setChecked(true);
        std::atomic<bool> done = false;
        std::atomic<bool> cut = false;
        // Attached beforehand, so that the watch begins with the run.
        ServerMonitor monitor(companyLocation("002"));
        std::thread cutter([&] {
            try {
                while (!done) {
                    if (monitor.fetching()) {
                        monitor.cutOthers();
                        cut = true;
                        return;
                    }
                }
            } catch (const Error& e) {
                ADD_FAILURE() << e.what();
            }
        });
        run();
        done = true;
        cutter.join();
        ASSERT_TRUE(cut) << "the rows were all fetched before the cut; more are needed";
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Error);
        EXPECT_TRUE(dialogs.calls[0].text.contains("connection shutdown"))
            << dialogs.calls[0].text.toStdString();
        dialogs.calls.clear();
        expectReady();
        EXPECT_EQ(window->CRepcliente.rowCount(), 0) << "the rows fetched before the cut were kept";
        EXPECT_TRUE(monitor.others().empty());
        window->ckdetalle->setChecked(false);
        expectGoodRun();
    }

    // A company database whose listing procedure fails, or returns fewer columns than the listing
    // reads, or that is no database at all; the next company of the same window works.
    TEST_F(DatabaseFaultTest, FaultsOfACompanyDatabase)
    {
        const QByteArray signature
            = "(informe integer, canini integer, canfin integer, fecini varchar(30), fecfin varchar(30), "
              "detalle char(1), opcion char(1), vendedor integer) ";
        const struct {
            const char* company;
            QByteArray sql; // run on the company database before the server opens it
            const char* error;
            bool connects;
        } cases[] = {
            { "002",
                "alter function texto_a_fecha (texto varchar(30)) returns date as begin "
                "exception fecha_incorrecta 'Periodo cerrado para ' || texto; end",
                "Periodo cerrado para 1/11/2010", true },
            { "003",
                "create or alter procedure rep_ventas_canal " + signature
                    + "returns (codcan integer, nombre varchar(60)) as begin codcan = 1; nombre = 'x'; "
                      "suspend; end",
                "NOMCAN", true },
            { "004", {}, "not a valid database", false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.company);
            const QString folder = installation.dir() + "/datos/" + c.company;
            const QString file = folder + "/quelvar.fdb";
            if (c.sql.isEmpty()) {
                QDir().mkpath(folder);
                QFile garbage(file);
                ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
                garbage.write(QByteArray(64 * 1024, 'Q'));
            } else {
                installation.createCompany(c.company, 5);
                allowCuts(file);
                fb::Attachment::attach({ toAnsi(file), "SYSDBA", {}, {}, true }).execute(c.sql);
            }
            connect(c.company);
            if (!c.connects) {
                expectError(c.error);
                EXPECT_EQ(m_fdm->Quelvar.state(), Connection::State::Closed);
                expectReady();
                continue;
            }
            ASSERT_EQ(m_fdm->Quelvar.state(), Connection::State::Open);
            run();
            expectError(c.error);
            expectReady();
            // Leaving the company for another lets its database go.
            connect("001");
            EXPECT_TRUE(ServerMonitor(companyLocation(c.company)).others().empty());
        }
        expectGoodRun();
    }

} // namespace
} // namespace quelvar::testing
