/*
 * Drives the sales summary window end to end on the WindowTest fixture. Each test builds a window
 * on the scripted dialogs and the fixed clock, shows it, and connects to a demo company through
 * the company field's exit handler. It then starts a run by F2, a toolbar button or the
 * command-line arguments. The assertions read the recorded dialog calls and previews together with
 * the widgets' state: a finished run closes the window, while a failed one leaves it open with
 * Panel5 hidden. SetUp sets the default locale before the base fixture, and TearDown destroys the
 * window before putting the locale back.
 */
#include "frames.h"
#include "listing.h"
#include "speed_button.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>

namespace quelvar::testing {
namespace {

    // The exact message a run shows when the channel and date ranges select no rows; tests compare
    // it whole against the recorded message text.
    const QString NoData = QStringLiteral("No hay datos que cumplan con los rangos indicados.");

    // The demo company 001 holds sales from November 2010 to January 2011, the fixed clock's month.
    class RunTest : public WindowTest {
    protected:
        void SetUp() override
        {
            // Keeps the process-wide default so TearDown can restore it; the Spanish (Colombia)
            // default is set before the base SetUp and before any window exists.
            m_locale = QLocale();
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
            WindowTest::SetUp();
            // Company 001 gets 40 demo rows, and the listing templates go into the installation's
            // report folder that the runs use.
            installation.createCompany("001", 40);
            report::writeListingTemplates(installation.dir() + "/Facturacion/Reportes");
        }
        void TearDown() override
        {
            // The window is destroyed first, so it never outlives the locale it was built under.
            window.reset();
            QLocale::setDefault(m_locale);
        }
        // Leaves the company field through its exit handler, as the user would, and stops the
        // calling helper unless the connection ends up open.
        void connect()
        {
            fillOrigin("001");
            window->CiaExit(window.get());
            ASSERT_EQ(fdm.Quelvar.state(), Connection::State::Open);
        }
        // Ten values after the program name. The server comes first, the user second and the
        // company fourth, and the tests below replace or check these.
        QStringList tenArguments(const QString& server) const
        {
            return { "resumen-ventas-canal", server, "ANA", "secreta", "001", "5", "6", "7", "8", "9", "S" };
        }
        // The unattended start runs inside the first activation and ends by closing the window or
        // with a message.
        void showUnattended()
        {
            // Waits up to five seconds for either outcome: the window hidden after a finished run,
            // or any recorded dialog.
            window->show();
            window->activateWindow();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !window->isVisible() || !dialogs.calls.empty(); }, 5000));
        }

        // The default locale from before SetUp, restored by TearDown.
        QLocale m_locale;
    };

    TEST_F(RunTest, EmptyChannelsGetTheirDefaultsAndTheRunEndsTheProgram)
    {
        // Each case gives the typed channel range, the fields' text after F2, and whether a
        // preview follows. An empty Desde becomes 0. An empty Hasta becomes 999999 when Desde is
        // empty too, and otherwise copies Desde, so 3 to empty becomes 3 to 3.
        const struct {
            const char* desde;
            const char* hasta;
            const char* desdeAfter;
            const char* hastaAfter;
            bool rows;
        } cases[] = {
            { "", "", "0", "999999", true },
            { "", "999", "0", "999", true },
            { "3", "", "3", "3", true },
            { "9", "3", "9", "3", false }, // the order is not checked: no channel lies in between
            { "500000", "", "500000", "500000", false },
        };
        // A fresh window per case, because every completed run closes it.
        for (const auto& c : cases) {
            create();
            showActive();
            connect();
            window->Desde->setText(c.desde);
            window->Hasta->setText(c.hasta);
            // Cleared after connecting so only the run's own dialogs and previews are counted.
            dialogs.calls.clear();
            dialogs.previews.clear();
            press(Qt::Key_F2);
            EXPECT_EQ(window->Desde->text(), c.desdeAfter) << c.desde << "-" << c.hasta;
            EXPECT_EQ(window->Hasta->text(), c.hastaAfter) << c.desde << "-" << c.hasta;
            EXPECT_EQ(dialogs.previews.size(), c.rows ? 1u : 0u) << c.desde << "-" << c.hasta;
            // Without rows the run ends on the single no-data message under the program title, and
            // it still closes the window.
            if (!c.rows) {
                ASSERT_EQ(dialogs.calls.size(), 1u);
                EXPECT_EQ(
                    dialogs.calls[0], (DialogCall { DialogCall::Kind::Message, programTitle(), NoData }));
            }
            EXPECT_FALSE(window->isVisible()) << "the window stays open after a completed run";
            EXPECT_FALSE(window->Panel5->isVisible());
            EXPECT_FALSE(window->CRepcliente.isActive()) << "closing the window closes the rows";
        }
    }

    // A non-numeric Desde makes the run fail with one error naming that field, and the window
    // stays open. The empty Hasta has already copied the bad Desde before the failure, so it reads
    // abc. A corrected second click then previews and closes the window.
    TEST_F(RunTest, FailedRunHidesItsNoticeAndAllowsAnother)
    {
        create();
        showActive();
        connect();
        window->Desde->setText("abc");
        window->SpeedButton3->click();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Error);
        EXPECT_TRUE(dialogs.calls[0].text.contains("Desde"));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Panel5->isVisible());
        EXPECT_EQ(window->Hasta->text(), "abc") << "the defaults written before the failure stay";
        window->Desde->setText("0");
        window->Hasta->setText("999999");
        window->SpeedButton3->click();
        EXPECT_EQ(dialogs.previews.size(), 1u);
        EXPECT_FALSE(window->isVisible());
    }

    // With no connection the run button is disabled, yet F2 still tries to connect with the
    // window's design-time values. It reports exactly one error and leaves the window open.
    TEST_F(RunTest, F2BeforeAnyConnectConnectsOnDemandWithTheDesignValues)
    {
        create();
        showActive();
        ASSERT_FALSE(window->SpeedButton3->isEnabled());
        press(Qt::Key_F2);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Error);
        // The design location C:\QUELVAR2011\SOP\QUELVAR.FDB names a host "C" to the client here.
        EXPECT_TRUE(dialogs.calls[0].text.contains("host \"C\"")) << dialogs.calls[0].text.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Panel5->isVisible());
    }

    // Company 002 is created without a name, so the export first shows an Error-captioned box for
    // the name lookup and only then asks for the file. Whether the dialog is answered or
    // cancelled, nothing is previewed, export mode ends and the window closes.
    TEST_F(RunTest, ExportLooksUpTheCompanyBeforeTheSaveDialogAndEndsTheProgram)
    {
        installation.createCompany("002", 20, false);
        const QString target = installation.dir() + "/ventas.csv";
        for (const bool cancelled : { false, true }) {
            create();
            showActive();
            fillOrigin("002");
            window->CiaExit(window.get());
            dialogs.calls.clear();
            // One scripted answer per pass: the target with filter index 2, or nullopt standing
            // for a cancel.
            dialogs.saveAnswers = { cancelled ? std::nullopt : std::optional(SaveChoice { target, 2 }) };
            window->SpeedButton1->click();
            ASSERT_EQ(dialogs.calls.size(), 2u);
            EXPECT_EQ(dialogs.calls[0].caption, "Error") << "the company name is looked up first";
            EXPECT_EQ(dialogs.calls[1].kind, DialogCall::Kind::SaveFile);
            EXPECT_TRUE(dialogs.previews.empty());
            // The file exists only when a target was chosen.
            EXPECT_EQ(QFile::exists(target), !cancelled);
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(window->ExportMode);
            // Removed so the next pass starts without the file.
            QFile::remove(target);
        }
    }

    // A target inside a folder that does not exist makes the export fail with a cannot-create
    // error. The window stays open and export mode is reset, so a later F2 runs an ordinary
    // preview.
    TEST_F(RunTest, AfterAFailedExportF2PreviewsAgain)
    {
        create();
        showActive();
        connect();
        dialogs.saveAnswers = { SaveChoice { installation.dir() + "/no/existe/ventas.txt", 1 } };
        window->SpeedButton1->click();
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls.back().kind, DialogCall::Kind::Error);
        EXPECT_TRUE(dialogs.calls.back().text.startsWith("Cannot create file"))
            << dialogs.calls.back().text.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Panel5->isVisible());
        EXPECT_FALSE(window->ExportMode);
        press(Qt::Key_F2);
        EXPECT_EQ(dialogs.previews.size(), 1u);
        EXPECT_FALSE(window->isVisible());
    }

    // With ten arguments the start needs no user action. The given server replaces the list, the
    // user and company are filled in, the dates span the fixed clock's month and the channels take
    // 0 to 999999. Exactly one preview runs with no dialog, and then the window closes.
    TEST_F(RunTest, UnattendedStartPreviewsTheCurrentMonthOnce)
    {
        // A server folder that is not in the server list is taken as it is.
        create(dialogs, tenArguments(installation.dir() + "/."));
        showUnattended();
        EXPECT_EQ(window->Servidor->count(), 1);
        EXPECT_EQ(window->Servidor->currentText(), installation.dir() + "/.");
        EXPECT_EQ(window->Tusua->text(), "ANA");
        EXPECT_EQ(window->EFecIni->date(), QDate(2011, 1, 1));
        EXPECT_EQ(window->EFecfin->date(), QDate(2011, 1, 31));
        EXPECT_EQ(window->Desde->text(), "0");
        EXPECT_EQ(window->Hasta->text(), "999999");
        ASSERT_EQ(dialogs.previews.size(), 1u);
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_FALSE(window->isVisible());
        // Activated again, nothing repeats.
        window->show();
        window->activateWindow();
        QTest::qWait(20);
        EXPECT_EQ(dialogs.previews.size(), 1u);
    }

    // An eleventh argument sets the start date. A valid day is used even past the month's end,
    // where it selects nothing and shows the no-data message. A value with a time, or a word, is
    // rejected with an invalid-date message: the start keeps the month's first day and the window
    // stays open.
    TEST_F(RunTest, UnattendedStartDate)
    {
        const struct {
            const char* date;
            bool runs;
            QDate start;
            bool noData;
        } cases[] = {
            { "15/11/2010", true, QDate(2010, 11, 15), false },
            { "1/03/2011", true, QDate(2011, 3, 1), true }, // after the month's end: used as it is
            { "15/11/2010 10:00", false, QDate(2011, 1, 1), false },
            { "mañana", false, QDate(2011, 1, 1), false },
        };
        for (const auto& c : cases) {
            dialogs.calls.clear();
            dialogs.previews.clear();
            // The two arguments after the date show that anything beyond it is ignored.
            QStringList arguments = tenArguments(installation.dir());
            arguments << QString::fromUtf8(c.date) << "12 y más"
                      << "ignorados";
            create(dialogs, arguments);
            showUnattended();
            EXPECT_EQ(window->EFecIni->date(), c.start) << c.date;
            EXPECT_EQ(window->EFecfin->date(), QDate(2011, 1, 31)) << c.date;
            EXPECT_EQ(dialogs.previews.size(), c.runs && !c.noData ? 1u : 0u) << c.date;
            EXPECT_EQ(window->isVisible(), !c.runs) << c.date;
            if (!c.runs) {
                ASSERT_EQ(dialogs.calls.size(), 1u) << c.date;
                EXPECT_EQ(dialogs.calls[0].text, "'" + QString::fromUtf8(c.date) + "' is not a valid date.");
                EXPECT_FALSE(window->Panel5->isVisible());
            } else if (c.noData) {
                ASSERT_EQ(dialogs.calls.size(), 1u) << c.date;
                EXPECT_EQ(dialogs.calls[0].text, NoData);
            }
        }
    }

    // All ten values are needed. With one fewer the window starts interactive, with the focus in
    // the user field, the server list from SERVIDORES.cfg kept and no run.
    TEST_F(RunTest, FewerThanTenArgumentsIsInteractive)
    {
        QStringList nine = tenArguments(installation.dir());
        nine.removeLast();
        create(dialogs, nine);
        showActive();
        EXPECT_EQ(focus(), window->Tusua);
        EXPECT_EQ(window->Servidor->currentText(), installation.dir()) << "the server list stays";
        EXPECT_TRUE(window->Tusua->text().isEmpty());
        EXPECT_TRUE(dialogs.previews.empty());
    }

    // Company 009 was never created, so the connect fails with one error. The unattended run then
    // stops without any further dialog and leaves the window open showing that company.
    TEST_F(RunTest, FailedConnectStopsTheUnattendedStartSilentlyAfterItsError)
    {
        QStringList arguments = tenArguments(installation.dir());
        arguments[4] = "009";
        create(dialogs, arguments);
        showUnattended();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Error);
        EXPECT_TRUE(dialogs.previews.empty());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Cia->text(), "009");
    }

} // namespace
} // namespace quelvar::testing
