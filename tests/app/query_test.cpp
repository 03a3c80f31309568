/*
 * Runs the window's sales query and configuration lookup against demo companies made by the
 * installation fixture. SetUp switches the default locale to Spanish (Colombia), creates a company
 * with sales and one without a configured name, and builds the window. connect fills the origin
 * fields, calls CiaExit to connect and sets the date range. engineText runs one-value queries on
 * the same attachment, so the window's own results can be checked against the engine's. The tests
 * cover row counts and order, the detail flag, rejection of non-numeric channel bounds before any
 * connection, and the configuration lookup with its error box.
 */
#include "ansi.h"
#include "error.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace quelvar::testing {
namespace {

    // The demo companies hold three months of sales ending with the fixed clock's January 2011.
    class QueryTest : public WindowTest {
    protected:
        // The demo procedure reads day-first or year-first dates, as a Spanish user sends them.
        void SetUp() override
        {
            // The current default is saved first so TearDown can restore it; the new default is
            // set before WindowTest::SetUp and create, so the window is built under it.
            m_locale = QLocale();
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
            WindowTest::SetUp();
            installation.createCompany("001", 300);
            installation.createCompany("002", 3, false);
            create();
        }
        void TearDown() override { QLocale::setDefault(m_locale); }
        QLocale m_locale;
        void connect(const QString& company)
        {
            fillOrigin(company);
            // CiaExit is called by hand, as leaving the company field would, and opens the
            // connection for that company.
            window->CiaExit(window.get());
            window->EFecIni->setDate(QDate(2010, 11, 1));
            window->EFecfin->setDate(QDate(2011, 1, 31));
        }
        // A value the engine computes itself, as text, for comparison with ours.
        QString engineText(const QByteArray& sql)
        {
            fb::Cursor cursor = fdm.Quelvar.attachment().query(sql);
            const unsigned char* row = cursor.fetch();
            // Only the first column of the first row is read; a query that returns no row gives an
            // empty string.
            return row ? fromAnsi(fb::textValue(row, cursor.columns().at(0))) : QString();
        }
    };

    TEST_F(QueryTest, LoadsTheListingRowsWithExactAmountsAndSpanishTexts)
    {
        connect("001");
        window->Desde->setText("0");
        window->Hasta->setText("999999");
        const qsizetype rows = window->consultarVentas();
        ASSERT_EQ(rows, 300);
        Dataset& sales = window->CRepcliente;
        const int subtotal = sales.fieldIndex(u"SUBTOTAL");
        qint64 sum = 0;
        // Starting at the smallest int lets the first row pass the ordering check whatever its
        // channel.
        int previousChannel = std::numeric_limits<int>::min();
        bool accented = false;
        for (qsizetype r = 0; r < rows; ++r) {
            // The amounts are added as integers, so the sum is compared below with the engine's
            // text once its decimal point is removed: an engine result of "1234.50" must match a
            // sum of 123450.
            sum += sales.decimal(r, subtotal);
            EXPECT_GE(sales.integer(r, 0), previousChannel) << "row " << r;
            previousChannel = sales.integer(r, 0);
            const QString name
                = sales.text(r, sales.fieldIndex(u"NOMCAN")) + sales.text(r, sales.fieldIndex(u"NOMBRE"));
            // Checks that accented letters survive the round trip through fromAnsi and the dataset
            // in at least one channel or customer name.
            accented = accented || name.contains(QRegularExpression(QStringLiteral("[áéíóúñÑ]")));
        }
        EXPECT_TRUE(accented) << "no accented channel or customer name came back";
        const QString engineSum
            = engineText("select cast(sum(subtotal) as varchar(30)) from rep_ventas_canal("
                         "8,0,999999,'2010-11-01','2011-01-31', 'N','N',0)");
        EXPECT_EQ(QString::number(sum), QString(engineSum).remove(u'.'));
    }

    TEST_F(QueryTest, DetailAddsRowsAndAnEmptyRangeGivesNone)
    {
        connect("001");
        window->Desde->setText("0");
        window->Hasta->setText("999999");
        const qsizetype plain = window->consultarVentas();
        window->ckdetalle->setChecked(true);
        EXPECT_GT(window->consultarVentas(), plain);
        // With the box ticked, the statement text carries 'S' in the detail position of the
        // procedure call.
        EXPECT_TRUE(window->CRepcliente.commandText().endsWith(", 'S','N',0)"));
        window->Desde->setText("500000");
        window->Hasta->setText("500001");
        // A range with no channels gives zero rows while the dataset still ends up open, so an
        // empty result is not treated as a failure.
        EXPECT_EQ(window->consultarVentas(), 0);
        EXPECT_TRUE(window->CRepcliente.isActive());
    }

    TEST_F(QueryTest, ChannelTextsThatAreNoNumbersNeverReachTheDatabase)
    {
        // Not connected, and the connection points nowhere: reaching the database would fail
        // with the database's own error instead of ours.
        fdm.Quelvar.params().setValue("Database", installation.dir() + "/datos/999/quelvar.fdb");
        // Each row holds Desde, Hasta and the field the error must name: an empty text, a blank,
        // an injection attempt, a stray quote, and 2147483648, one past the largest int.
        const char* const bad[][3] = { { "", "5", "Desde" }, { "5", " ", "Hasta" },
            { "1) union select 1", "2", "Desde" }, { "1", "2'", "Hasta" }, { "2147483648", "1", "Desde" } };
        for (const auto& [desde, hasta, field] : bad) {
            window->Desde->setText(QString::fromLatin1(desde));
            window->Hasta->setText(QString::fromLatin1(hasta));
            // There are three outcomes: no throw fails, a DatabaseError fails, and any other Error
            // must name the bad field. DatabaseError is caught before the general Error clause.
            try {
                window->consultarVentas();
                ADD_FAILURE() << desde << " / " << hasta << " was accepted";
            } catch (const DatabaseError& e) {
                ADD_FAILURE() << "reached the database: " << e.what();
            } catch (const Error& e) {
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(field))) << e.what();
            }
            // After every rejection the connection is still closed and the dataset still inactive.
            EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Closed);
            EXPECT_FALSE(window->CRepcliente.isActive());
        }
    }

    TEST_F(QueryTest, ConfigurationFoundMissingAndQuoted)
    {
        connect("001");
        EXPECT_EQ(window->configuracion("GENERAL", "GENERAL", QStringLiteral("NOMBRE COMPAÑIA")),
            QStringLiteral("Compañía de Pruebas S.A.S."));
        EXPECT_TRUE(dialogs.calls.empty());
        // A quote inside a key no longer breaks the statement: the row is simply not found.
        EXPECT_EQ(window->configuracion("GENERAL", "GENERAL", "NOMBRE'S"), "");
        connect("002");
        dialogs.calls.clear();
        // Company 002 is made without a configured name, so the lookup returns empty and shows
        // exactly one error box naming the missing key.
        EXPECT_EQ(window->configuracion("GENERAL", "GENERAL", QStringLiteral("NOMBRE COMPAÑIA")), "");
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0],
            (DialogCall { DialogCall::Kind::Error, "Error",
                QStringLiteral("No se encontró la configuración NOMBRE COMPAÑIA") }));
    }

    TEST_F(QueryTest, ThroughTheServer)
    {
        const QString host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
        window->Servidor->clear();
        // The combo gets a single entry made of the server host and the installation folder, so
        // the connection goes through the network instead of a local file.
        window->Servidor->addItem(host + u':' + installation.dir());
        window->Servidor->setCurrentIndex(0);
        // User and password come from the environment as well, replacing the fixture's default
        // origin values.
        fillOrigin(
            "001", qEnvironmentVariable("QUELVAR_TEST_USER"), qEnvironmentVariable("QUELVAR_TEST_PASSWORD"));
        window->CiaExit(window.get());
        ASSERT_EQ(fdm.Quelvar.state(), Connection::State::Open);
        window->EFecIni->setDate(QDate(2010, 11, 1));
        window->EFecfin->setDate(QDate(2011, 1, 31));
        window->Desde->setText("0");
        window->Hasta->setText("999999");
        EXPECT_EQ(window->consultarVentas(), 300);
        EXPECT_EQ(window->configuracion("GENERAL", "GENERAL", QStringLiteral("NOMBRE COMPAÑIA")),
            QStringLiteral("Compañía de Pruebas S.A.S."));
        // The attachment must report TCPv4, which shows the query really went through the server.
        EXPECT_EQ(engineText("select mon$remote_protocol from mon$attachments where mon$attachment_id = "
                             "current_connection"),
            "TCPv4");
    }

} // namespace
} // namespace quelvar::testing
