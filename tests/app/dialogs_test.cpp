// The event guard, its full-stop rule, and the message boxes that the program really shows.
#include "window_fixture.h"

#include "error.h"
#include "event_guard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

namespace quelvar::testing {
namespace {

    // Only a last character whose code is above the stop's own (0x2E) gets a stop. '/' (0x2F), '?'
    // and '7' get one, and so does an accented letter. ',' (0x2C), '-' (0x2D), blank, apostrophe
    // and newline are all below it, so they and the stop itself leave the text as it is. An empty
    // text stays empty.
    TEST(FullStop, IsAddedAfterCharactersAboveTheStop)
    {
        const std::pair<QString, QString> cases[] = {
            { "", "" },
            { "Sin conexión", "Sin conexión." },
            { "Listo.", "Listo." },
            { "termina en blanco ", "termina en blanco " },
            { "'x' is not a valid date'", "'x' is not a valid date'" },
            { "coma,", "coma," },
            { "guion-", "guion-" },
            { "línea\n", "línea\n" },
            { "barra/", "barra/." },
            { "¿pregunta?", "¿pregunta?." },
            { "archivo 7", "archivo 7." },
            { "Compañía", "Compañía." },
        };
        for (const auto& [text, shown] : cases)
            EXPECT_EQ(withFullStop(text), shown) << text.toStdString();
    }

    // Each handler runs inside guarded. `after` is set only if raise returns, so it must be true
    // exactly when nothing was thrown. `before` proves that what the handler did up to the throw
    // is kept. Each throw must give one error box with the program title and the text after the
    // full-stop rule; the quiet handler gives none.
    TEST(Guard, ShowsWhatTheHandlerRaisedAndKeepsWhatItDid)
    {
        struct Case {
            const char* name;
            std::function<void()> raise;
            QString shown;
        };
        // A thrown text keeps its newline, and the stop goes after its last line: "I/O error\n-No
        // such file" ends in 'e', so it gets one.
        const Case cases[] = {
            { "Error", [] { throw Error(QStringLiteral("Falló la conexión")); }, "Falló la conexión." },
            { "DatabaseError", [] { throw DatabaseError(QStringLiteral("I/O error\n-No such file")); },
                "I/O error\n-No such file." },
            { "std::exception", [] { throw std::runtime_error("sin memoria"); }, "sin memoria." },
            // The allocator's own words ("std::bad_alloc") would tell the user nothing.
            { "std::bad_alloc", [] { throw std::bad_alloc(); },
                "No hay memoria suficiente para terminar la operación." },
            { "nothing", [] {}, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScriptedDialogs dialogs;
            bool before = false;
            bool after = false;
            guarded(dialogs, [&] {
                before = true;
                c.raise();
                after = true;
            });
            EXPECT_TRUE(before);
            // `{}` leaves `shown` a null QString, and only the "nothing" case has that, so isNull
            // tells the throwing cases from the quiet one.
            EXPECT_EQ(after, c.shown.isNull());
            std::vector<DialogCall> expected;
            if (!c.shown.isNull())
                expected.push_back({ DialogCall::Kind::Error, programTitle(), c.shown });
            EXPECT_EQ(dialogs.calls, expected);
        }
    }

    // What a message box showed, taken while it is still open, so it can be checked after the box
    // has closed and the call has returned.
    struct BoxSeen {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
        QPoint centre;
        bool modal = false;
    };

    // Answers the next message box that opens, after noting what it showed.
    class BoxAnswerer : public QObject {
    public:
        // The timer keeps firing inside the event loop that each modal box runs. So every 10 ms it
        // looks at the active modal widget. A visible message box is recorded and then closed with
        // its Ok button. The polling goes on afterwards, so every later box in the same test is
        // answered too.
        BoxAnswerer()
        {
            connect(&m_timer, &QTimer::timeout, this, [this] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                seen.push_back({ box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                    box->textFormat(), box->geometry().center(), box->isModal() });
                box->button(QMessageBox::Ok)->click();
            });
            m_timer.start(10);
        }
        std::vector<BoxSeen> seen;

    private:
        QTimer m_timer;
    };

    // Both boxes must be modal, offer only Ok and show plain text, so "<b>No</b>" and "<NOMBRE
    // COMPAÑIA>" appear literally and not as markup. Both must be centred on the primary screen's
    // available area. The plain message carries the program title and no icon; the error box
    // carries its given title and the critical icon.
    TEST(QtDialogs, PlainAndErrorBoxes)
    {
        QtDialogs dialogs;
        BoxAnswerer answerer;
        const QString text = QStringLiteral("<b>No</b> hay datos que cumplan con los rangos indicados.");
        dialogs.message(text);
        dialogs.error(QStringLiteral("Error"), QStringLiteral("Falta <NOMBRE COMPAÑIA>"));
        ASSERT_EQ(answerer.seen.size(), 2u);
        const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
        const struct {
            QString title;
            QString text;
            QMessageBox::Icon icon;
        } expected[] = {
            { programTitle(), text, QMessageBox::NoIcon },
            { QStringLiteral("Error"), QStringLiteral("Falta <NOMBRE COMPAÑIA>"), QMessageBox::Critical },
        };
        for (std::size_t i = 0; i < 2; ++i) {
            const BoxSeen& box = answerer.seen[i];
            EXPECT_EQ(box.title, expected[i].title);
            EXPECT_EQ(box.text, expected[i].text);
            EXPECT_EQ(box.icon, expected[i].icon);
            EXPECT_EQ(box.buttons, QMessageBox::Ok);
            EXPECT_EQ(box.format, Qt::PlainText);
            EXPECT_TRUE(box.modal);
            // Allows two pixels of rounding, summed over both axes, between the box's centre and
            // the screen's.
            EXPECT_LE((box.centre - screenCentre).manhattanLength(), 2);
        }
    }

    // A failed connect raises a real error box while the focus is moving from the company field;
    // when it closes, the focus is where it was going, not back at the user field.
    TEST_F(WindowTest, FocusComesBackToItsControlAfterAMessageBox)
    {
        // Real boxes, not scripted ones, because the focus under test moves only when a real modal
        // box takes the activation away and gives it back.
        QtDialogs realDialogs;
        create(realDialogs);
        showActive();
        ASSERT_EQ(focus(), window->Tusua);
        BoxAnswerer answerer;
        fillOrigin(QStringLiteral("999"));
        // Return leaves the company field. Company 999 has no database, so the connect fails
        // during that move and raises the box.
        press(Qt::Key_Return);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.seen[0].title, programTitle());
        EXPECT_TRUE(answerer.seen[0].text.endsWith(u'.'));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Lets the pending focus events settle before the focus is read.
        QTest::qWait(20);
        EXPECT_EQ(focus(), window->Desde);
    }

} // namespace
} // namespace quelvar::testing
