// Keys the window sees before its controls do: Esc and its modifiers, and Enter moving on like Tab.
#include "window_fixture.h"

#include "frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

namespace quelvar::testing {
namespace {

    // One row of the key table: name becomes the suffix of the generated test name, and closes
    // says whether the window must be gone after the key press.
    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };

    class Keys : public WindowTest, public ::testing::WithParamInterface<KeyCase> { };

    TEST_P(Keys, OnlyAPlainEscClosesTheWindow)
    {
        create();
        showActive();
        // Focus sits in an edit so each key travels the same way as when the user types in a
        // field.
        window->Desde->setFocus();
        press(GetParam().key, GetParam().modifiers);
        EXPECT_EQ(window->isVisible(), !GetParam().closes);
        // The progress panel stays hidden and no dialog is recorded, so none of these keys started
        // any work from the window.
        EXPECT_FALSE(window->Panel5->isVisible());
        EXPECT_TRUE(dialogs.calls.empty());
    }

    // Only the first row closes the window: Esc with any modifier, the modified F2 keys and a
    // plain F4 must leave it open. The lambda makes each row's name the test suffix, so a failure
    // reads as Table/Keys.OnlyAPlainEscClosesTheWindow/CtrlEsc.
    INSTANTIATE_TEST_SUITE_P(Table, Keys,
        ::testing::Values(KeyCase { "Esc", Qt::Key_Escape, Qt::NoModifier, true },
            KeyCase { "ShiftEsc", Qt::Key_Escape, Qt::ShiftModifier, false },
            KeyCase { "CtrlEsc", Qt::Key_Escape, Qt::ControlModifier, false },
            KeyCase { "AltEsc", Qt::Key_Escape, Qt::AltModifier, false },
            KeyCase { "ShiftF2", Qt::Key_F2, Qt::ShiftModifier, false },
            KeyCase { "CtrlF2", Qt::Key_F2, Qt::ControlModifier, false },
            KeyCase { "AltF2", Qt::Key_F2, Qt::AltModifier, false },
            KeyCase { "CtrlAltF2", Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier, false },
            KeyCase { "F4", Qt::Key_F4, Qt::NoModifier, false }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(Keys, EscClosesFromEveryControl)
    {
        // Each control gets a fresh window, so an Esc that closed the previous one cannot hide a
        // failure here.
        for (const char* name : { "Servidor", "Tusua", "TClave", "Cia", "Desde", "Hasta", "EFecIni",
                 "EFecfin", "ckdetalle", "Tit" }) {
            SCOPED_TRACE(name);
            create();
            // EFecIni starts disabled, and a disabled control cannot take the focus, so it is
            // enabled before the loop asks it to.
            window->EFecIni->setEnabled(true);
            showActive();
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr);
            control->setFocus();
            // A control with a focus proxy hands the focus on to it, so the proxy is what focus()
            // must report.
            ASSERT_EQ(focus(), control->focusProxy() ? control->focusProxy() : control);
            press(Qt::Key_Escape);
            EXPECT_FALSE(window->isVisible());
        }
    }

    // The window is the main window: closing it by any road ends the event loop, even while another
    // window of the program is still open.
    TEST_F(Keys, ClosingTheWindowEndsTheProgram)
    {
        for (const bool byEsc : { true, false }) {
            SCOPED_TRACE(byEsc ? "Esc" : "close box");
            create();
            showActive();
            QWidget other;
            other.show();
            // The zero timer runs the close only once exec has started the loop, so the loop
            // really has something to end.
            QTimer::singleShot(0, window.get(), [&] {
                if (byEsc)
                    QTest::keyClick(window->Tusua, Qt::Key_Escape);
                else
                    window->close();
            });
            // The 5000 ms guard exits with 1, so a close that does not end the loop fails the
            // comparison below instead of hanging the test.
            QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
            EXPECT_EQ(QApplication::exec(), 0);
            EXPECT_FALSE(window->isVisible());
        }
    }

    TEST_F(Keys, EnterWalksTheTabOrderPassingOverWhatCannotTakeTheFocus)
    {
        create();
        showActive();
        QSignalSpy returns(window->Tusua, &QLineEdit::returnPressed);
        window->Servidor->setFocus();
        // EFecIni is missing from the walk because it starts disabled, and Tit is missing because
        // Enter does not leave the check box.
        const QList<QWidget*> walk = { window->Tusua, window->TClave, window->Cia, window->Desde,
            window->Hasta, window->EFecfin, window->ckdetalle };
        for (QWidget* next : walk) {
            press(Qt::Key_Return);
            EXPECT_EQ(focus(), next) << next->objectName().toStdString();
        }
        // The check box has no use for Enter: nothing moves and nothing is ticked.
        press(Qt::Key_Return);
        EXPECT_EQ(focus(), window->ckdetalle);
        EXPECT_FALSE(window->ckdetalle->isChecked());

        window->Tit->setFocus();
        press(Qt::Key_Enter);
        EXPECT_EQ(focus(), window->Servidor);
        // The spy has counted since before the walk, including the Return pressed while Tusua had
        // the focus; zero means the window took every Enter before the edit could see it.
        EXPECT_EQ(returns.count(), 0) << "the edit received the Enter";

        // Once enabled, EFecIni joins the order between Hasta and EFecfin, and Shift with Return
        // still moves forward, not back.
        window->EFecIni->setEnabled(true);
        window->Hasta->setFocus();
        press(Qt::Key_Return);
        EXPECT_EQ(focus(), window->EFecIni);
        press(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(focus(), window->EFecfin);
    }

    TEST_F(Keys, TabFollowsTheSameOrder)
    {
        create();
        showActive();
        window->Hasta->setFocus();
        // Tab from Hasta passes over the disabled EFecIni and wraps from Tit to Servidor, the same
        // sequence Enter follows.
        const QList<QWidget*> walk = { window->EFecfin, window->ckdetalle, window->Tit, window->Servidor };
        for (QWidget* next : walk) {
            press(Qt::Key_Tab);
            EXPECT_EQ(focus(), next) << next->objectName().toStdString();
        }
    }

} // namespace
} // namespace quelvar::testing
