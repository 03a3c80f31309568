// Leaving the company field connects to the company's database and sets the current month.
#include "window_fixture.h"

#include "dates.h"
#include "error.h"
#include "event_guard.h"
#include "frames.h"
#include "speed_button.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <functional>

namespace quelvar::testing {
namespace {

    // The date both date editors show before any connect sets them.
    const QDate DesignDate(2003, 1, 20);

    // Counts how often a widget is shown, even when it is hidden again before anyone looks.
    class ShowCounter : public QObject {
    public:
        explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
        int shows = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                ++shows;
            // Returning false lets the Show event still reach the widget.
            return false;
        }
    };

    class CiaExitTest : public WindowTest {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            // Only company 001 exists, so company 999 in later tests cannot attach.
            installation.createCompany(QStringLiteral("001"));
        }

        QString location(const QString& company) const
        {
            return installation.dir() + QStringLiteral("/datos/") + company + QStringLiteral("/quelvar.fdb");
        }

        // The design list with what a connect writes: the location, the user, and the password
        // under the name the connect spells it with.
        QStringList connectedParameters(const QString& company) const
        {
            // Entries 2, 6 and 11 of the design list are the ones a connect overwrites; the rest
            // must stay as designed.
            QStringList lines = Tfdm::designParameters();
            lines[2] = QStringLiteral("Database=") + location(company);
            lines[6] = QStringLiteral("password=secreta");
            lines[11] = QStringLiteral("User_Name=ANA");
            return lines;
        }

        // The database client's own text for a company that does not exist.
        QString attachError(const QString& company) const
        {
            // A separate data module opens the missing location so the expected message comes from
            // the client rather than from the test.
            Tfdm other;
            other.Quelvar.params().setValue(QStringLiteral("Database"), location(company));
            other.Quelvar.params().setValue(QStringLiteral("User_Name"), QStringLiteral("ANA"));
            try {
                other.Quelvar.open();
            } catch (const DatabaseError& e) {
                return e.message();
            }
            // Empty means the open succeeded, which the failure test rejects before using the
            // text.
            return {};
        }

        bool buttonsEnabled() const
        {
            // There are two helpers because one button enabled and one disabled fails both checks.
            return window->SpeedButton3->isEnabled() && window->SpeedButton1->isEnabled();
        }
        bool buttonsDisabled() const
        {
            return !window->SpeedButton3->isEnabled() && !window->SpeedButton1->isEnabled();
        }
    };

    TEST_F(CiaExitTest, DoesNothingWithoutCompanyUserOrPassword)
    {
        const QString storedCaption = QStringLiteral("Generando informe. espere un momento...");
        // Each case leaves one of company, user and password empty.
        const QStringList cases[]
            = { { "", "ANA", "secreta" }, { "001", "", "secreta" }, { "001", "ANA", "" } };
        for (const QStringList& origin : cases) {
            SCOPED_TRACE(origin.join(u'|').toStdString());
            create();
            showActive();
            ShowCounter panel(window->Panel5);
            fillOrigin(origin[0], origin[1], origin[2]);
            press(Qt::Key_Return);
            EXPECT_EQ(focus(), window->Desde);
            // Nothing starts: no notice is shown, the caption stays as designed, the parameters
            // stay untouched and no dialog appears.
            EXPECT_EQ(panel.shows, 0);
            EXPECT_EQ(window->Panel5->text(), storedCaption);
            EXPECT_EQ(fdm.Quelvar.params().lines(), Tfdm::designParameters());
            EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Closed);
            EXPECT_FALSE(window->EFecIni->isEnabled());
            EXPECT_TRUE(buttonsDisabled());
            EXPECT_TRUE(dialogs.calls.empty());
        }
    }

    struct MonthCase {
        QDate today;
        QDate first;
        QDate last;
    };

    TEST_F(CiaExitTest, ConnectsAndSetsTheCurrentMonth)
    {
        // The first case has today on the month's last day; the second is a leap-year February,
        // whose last day is 29.
        const MonthCase cases[] = {
            { QDate(2011, 1, 31), QDate(2011, 1, 1), QDate(2011, 1, 31) },
            { QDate(2012, 2, 10), QDate(2012, 2, 1), QDate(2012, 2, 29) },
        };
        for (const MonthCase& month : cases) {
            SCOPED_TRACE(month.today.toString(Qt::ISODate).toStdString());
            clock.day = month.today;
            create();
            showActive();
            ShowCounter panel(window->Panel5);
            fillOrigin(QStringLiteral("001"));
            press(Qt::Key_Return);

            EXPECT_TRUE(dialogs.calls.empty());
            EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Open);
            EXPECT_EQ(fdm.Quelvar.params().lines(), connectedParameters(QStringLiteral("001")));
            // The notice is shown once while connecting and hidden afterwards, keeping its
            // connecting caption.
            EXPECT_EQ(panel.shows, 1);
            EXPECT_EQ(window->Panel5->text(), u"Conectando a la base de datos 001 ...");
            EXPECT_FALSE(window->Panel5->isVisible());
            EXPECT_TRUE(window->EFecIni->isEnabled());
            EXPECT_EQ(focus(), window->EFecIni);
            EXPECT_EQ(window->EFecIni->date(), month.first);
            EXPECT_EQ(window->EFecfin->date(), month.last);
            EXPECT_TRUE(buttonsEnabled());
            // Closed so the next case starts from a closed connection.
            fdm.Quelvar.close();
        }
    }

    TEST_F(CiaExitTest, LeavingTheCompanyAgainReconnectsAndResetsChosenDates)
    {
        create();
        showActive();
        fillOrigin(QStringLiteral("001"));
        press(Qt::Key_Tab);
        ASSERT_EQ(fdm.Quelvar.state(), Connection::State::Open);
        window->EFecIni->setDate(QDate(2010, 5, 5));
        window->EFecfin->setDate(QDate(2010, 6, 6));
        window->Cia->setFocus();
        press(Qt::Key_Tab);
        EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Open);
        // The dates chosen by hand give way to the current month again, as the fixture's clock
        // sets it.
        EXPECT_EQ(window->EFecIni->date(), QDate(2011, 1, 1));
        EXPECT_EQ(window->EFecfin->date(), QDate(2011, 1, 31));
        EXPECT_EQ(focus(), window->EFecIni);
    }

    // A failed connect shows the client's text and changes nothing else that the user sees: the
    // buttons and dates stay as they were, before and after a first successful connect.
    TEST_F(CiaExitTest, FailureShowsTheDatabaseTextAndHidesTheNotice)
    {
        // Computed before the loop so both cases expect the same client text.
        const QString text = attachError(QStringLiteral("999"));
        ASSERT_FALSE(text.isEmpty());
        for (const bool connectedBefore : { false, true }) {
            SCOPED_TRACE(connectedBefore ? "after a connect" : "first connect");
            create();
            showActive();
            // Without an earlier connect, the editors keep their design dates.
            QDate first = DesignDate;
            QDate last = DesignDate;
            if (connectedBefore) {
                fillOrigin(QStringLiteral("001"));
                press(Qt::Key_Return);
                ASSERT_EQ(fdm.Quelvar.state(), Connection::State::Open);
                first = QDate(2010, 5, 5);
                last = QDate(2010, 6, 6);
                window->EFecIni->setDate(first);
                window->EFecfin->setDate(last);
            }
            ShowCounter panel(window->Panel5);
            // Only the dialogs of the failing connect are compared.
            dialogs.calls.clear();
            fillOrigin(QStringLiteral("999"));
            press(Qt::Key_Return);

            const std::vector<DialogCall> shown
                = { { DialogCall::Kind::Error, programTitle(), withFullStop(text) } };
            EXPECT_EQ(dialogs.calls, shown);
            EXPECT_EQ(panel.shows, 1);
            EXPECT_FALSE(window->Panel5->isVisible());
            EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Closed);
            // The failed connect has still written its parameters, pointing at 999's location.
            EXPECT_EQ(fdm.Quelvar.params().lines(), connectedParameters(QStringLiteral("999")));
            // The enabled state stays whatever the earlier successful connect, if any, left.
            EXPECT_EQ(window->EFecIni->isEnabled(), connectedBefore);
            EXPECT_EQ(buttonsEnabled(), connectedBefore);
            EXPECT_EQ(buttonsDisabled(), !connectedBefore);
            EXPECT_EQ(window->EFecIni->date(), first);
            EXPECT_EQ(window->EFecfin->date(), last);
            EXPECT_EQ(focus(), window->Desde);
        }
    }

    TEST_F(CiaExitTest, StartDateFromTheEleventhArgument)
    {
        const QString march = formatShortDate(QDate(2011, 3, 15));
        const std::pair<QString, QDate> cases[] = {
            { march, QDate(2011, 3, 15) },
            { formatShortDate(QDate(1700, 2, 1)), QDate(1700, 2, 1) },
            { march + QStringLiteral(" 10:00"), {} },
            { QStringLiteral("mañana"), {} },
        };
        for (const auto& [startDate, date] : cases) {
            SCOPED_TRACE(startDate.toStdString());
            QStringList arguments = { QStringLiteral("resumen-ventas-canal"), installation.dir(),
                QStringLiteral("ANA"), QStringLiteral("secreta"), QStringLiteral("001") };
            // Padding to eleven entries puts startDate at index 11; the trailing entry shows that
            // later arguments are ignored.
            while (arguments.size() < 11)
                arguments.append(QStringLiteral("x"));
            arguments << startDate << QStringLiteral("ignorado");
            create(dialogs, arguments);
            fillOrigin(QStringLiteral("001"));

            const bool isDate = date.isValid();
            if (isDate) {
                // Called directly, without showing the window or moving the focus.
                window->CiaExit(window.get());
            } else {
                try {
                    window->CiaExit(window.get());
                    ADD_FAILURE() << "no error";
                } catch (const Error& e) {
                    // The error carries the argument's text exactly as given.
                    EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date").arg(startDate));
                }
            }
            // Even when the start date is rejected, the connection is open and the end date is
            // set.
            EXPECT_EQ(fdm.Quelvar.state(), Connection::State::Open);
            EXPECT_TRUE(window->EFecIni->isEnabled());
            // A rejected argument leaves the start at the month's first day.
            EXPECT_EQ(window->EFecIni->date(), isDate ? date : QDate(2011, 1, 1));
            EXPECT_EQ(window->EFecfin->date(), QDate(2011, 1, 31));
            // The window is never shown here, so isVisibleTo checks the panel's own hidden state.
            EXPECT_FALSE(window->Panel5->isVisibleTo(window.get()));
            // The buttons are enabled only when the argument was a valid date.
            EXPECT_EQ(buttonsEnabled(), isDate);
            EXPECT_EQ(buttonsDisabled(), !isDate);
            fdm.Quelvar.close();
        }
    }

    struct LeaveCase {
        const char* name;
        bool connects;
        std::function<void(TfResumen&)> act;
    };

    // The company field is left only when another control of the window takes the focus.
    TEST_F(CiaExitTest, ConnectsOnlyWhenTheFocusMovesToAnotherControl)
    {
        // Keyboard moves and a click on the title leave the field; the speed button and a round
        // trip through another window do not.
        const LeaveCase cases[] = {
            { "Enter", true, [](TfResumen&) { press(Qt::Key_Return); } },
            { "Tab", true, [](TfResumen&) { press(Qt::Key_Tab); } },
            { "BackTab", true, [](TfResumen&) { press(Qt::Key_Backtab, Qt::ShiftModifier); } },
            { "ClickOnTitle", true, [](TfResumen& w) { QTest::mouseClick(w.Tit, Qt::LeftButton); } },
            { "ClickOnButton", false,
                [](TfResumen& w) { QTest::mouseClick(w.SpeedButton5, Qt::LeftButton); } },
            { "OtherWindow", false,
                [](TfResumen& w) {
                    // Focus leaves the application and then returns to Cia, which does not count
                    // as leaving the field.
                    QWidget other;
                    other.show();
                    other.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                    other.close();
                    w.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
                } },
        };
        for (const LeaveCase& leave : cases) {
            SCOPED_TRACE(leave.name);
            create();
            showActive();
            fillOrigin(QStringLiteral("001"));
            leave.act(*window);
            EXPECT_EQ(
                fdm.Quelvar.state(), leave.connects ? Connection::State::Open : Connection::State::Closed);
            if (!leave.connects) {
                // When nothing connects, the company field keeps the focus.
                EXPECT_EQ(focus(), window->Cia);
            }
            // Closed so every case starts from a closed connection.
            fdm.Quelvar.close();
        }
    }

} // namespace
} // namespace quelvar::testing
