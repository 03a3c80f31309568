// The property panel's colours and the names by which assistive technology reads each control.
#include "color_button.h"
#include "designer_fixture.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>

using namespace quelvar::report;
using namespace quelvar::report::testing;

namespace {

// Ties an object name to the label of its colour button and to a getter for the colour that button
// edits, so one loop can check every button the same way.
struct ColorCase {
    const char* object;
    const char* button;
    // Reads the edited colour from an object; it is used on the live object and again on the
    // reloaded definition.
    std::function<Color(const ReportObject&)> color;
};

// Tit covers the font, fill and frame buttons and Line2 the line button; each label must match
// both the control lookup and the dialog title.
const ColorCase kColorCases[] = {
    { "Tit", "Color de la fuente", [](const ReportObject& o) { return o.font.color; } },
    { "Tit", "Color de relleno", [](const ReportObject& o) { return o.fill; } },
    { "Tit", "Color del marco", [](const ReportObject& o) { return o.frame.color; } },
    { "Line2", "Color de la línea", [](const ReportObject& o) { return o.lineColor; } },
};

TEST_F(DesignerTest, ColoursChosenInTheDialogAreSavedAndReloaded)
{
    // Must stay equal to the QColor(0x12, 0x34, 0x56) answered below, or every colour comparison
    // fails.
    const Color chosen = Color::fromRgb(0x123456);
    for (const auto& c : kColorCases) {
        window->scene().select({ refOf(c.object) });
        auto button = control<ColorButton>(c.button);
        ASSERT_TRUE(button) << c.button;
        // Undo count before the clicks: a cancelled dialog must leave it unchanged and an accepted
        // one must add exactly one entry.
        const int steps = undo().count();

        questions.colorAnswer.reset(); // the user cancels the dialog
        button->click();
        // The dialog is still shown with the button's label as its title even when it is
        // cancelled.
        ASSERT_FALSE(questions.colorTitles.isEmpty());
        EXPECT_EQ(questions.colorTitles.back(), c.button);
        EXPECT_EQ(undo().count(), steps) << c.button;

        questions.colorAnswer = QColor(0x12, 0x34, 0x56);
        button->click();
        // Checks the model and the colour the button shows, since either can drift from the other.
        EXPECT_EQ(c.color(object(c.object)), chosen) << c.button;
        EXPECT_EQ(button->color(), chosen) << c.button;
        EXPECT_EQ(undo().count(), steps + 1) << c.button;
    }

    ASSERT_TRUE(window->save());
    // Saves and reloads: the reloaded definition must equal the one in memory and keep every
    // chosen colour.
    ReportDefinition saved = reloaded();
    EXPECT_EQ(saved, definition());
    for (const auto& c : kColorCases)
        EXPECT_EQ(c.color(*findObject(saved, QString(c.object)).object), chosen) << c.button;

    // The fill can also go back to none; undo brings the colour back.
    window->scene().select({ refOf("Tit") });
    auto fill = control<ColorButton>("Color de relleno");
    ASSERT_TRUE(fill->menu());
    // Relies on the second action of the fill button's menu clearing the fill, as the next check
    // asserts.
    fill->menu()->actions().at(1)->trigger();
    EXPECT_TRUE(object("Tit").fill.isNone());
    // A single undo restores the colour, so clearing the fill is one undo step.
    undo().undo();
    EXPECT_EQ(object("Tit").fill, chosen);
}

TEST_F(DesignerTest, AColourGoesToEverySelectedTextOnly)
{
    // Mixes two texts with a line; a font colour must reach only the texts.
    window->scene().select({ refOf("Memo1"), refOf("Line2"), refOf("Memo2") });
    questions.colorAnswer = QColor(Qt::red);
    control<ColorButton>("Color de la fuente")->click();
    EXPECT_EQ(object("Memo1").font.color, Color::fromRgb(0xFF0000));
    EXPECT_EQ(object("Memo2").font.color, Color::fromRgb(0xFF0000));
    // Line2 is objects[3] of the first band of the first page, so it must be equal in every field
    // to the original.
    EXPECT_EQ(object("Line2"), original.pages[0].bands[0].objects[3]);
    // The change to both texts counts as one undo step.
    EXPECT_EQ(undo().count(), 1);
}

TEST_F(DesignerTest, TypingOverABoundFieldPrintsTheTypedText)
{
    // The listing's channel name is bound to its field, which prints instead of the lines.
    const struct {
        const char* typed;
        // True only when the typed text is exactly the field reference, so the binding to dataset
        // and field stays.
        bool bound;
    } cases[] = {
        { "Canal: [frxDBDataset1.\"NOMCAN\"]", false },
        { "Sin canal", false },
        { "[frxDBDataset1.\"NOMCAN\"]", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        window->scene().select({ refOf("frxDBDataset1NOMCAN") });
        ASSERT_EQ(object("frxDBDataset1NOMCAN").field, "NOMCAN");
        // Typing through the panel's text editor is what applies the edit to the selected object.
        window->properties().textEdit()->setPlainText(c.typed);
        const ReportObject& edited = object("frxDBDataset1NOMCAN");
        EXPECT_EQ(edited.lines, QStringList { c.typed });
        // Any other text clears both field and dataset, so the typed lines print instead of the
        // field.
        EXPECT_EQ(edited.field, c.bound ? "NOMCAN" : "");
        EXPECT_EQ(edited.dataset, c.bound ? "frxDBDataset1" : "");
        // Undoes everything so each case starts from the original definition, which the next check
        // confirms.
        while (undo().canUndo())
            undo().undo();
        EXPECT_EQ(definition(), original);
    }
}

TEST_F(DesignerTest, EveryControlHasAnAccessibleName)
{
    // Requires a non-blank accessible name on every visible, reachable descendant, reporting
    // class, object name and tooltip on failure.
    auto expectNames = [](const QWidget& root) {
        for (QWidget* w : root.findChildren<QWidget*>()) {
            // Buttons are checked even without focus, since they can be clicked; other unfocusable
            // widgets are skipped.
            if (!w->isVisible() || (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(w)))
                continue;
            // The editors inside spin and combo boxes, and the viewports of scrolled views, are read
            // through their owner.
            QWidget* owner = w->parentWidget();
            if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
                continue;
            if (auto area = qobject_cast<QAbstractScrollArea*>(owner); area && area->viewport() == w)
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
            // A fatal assertion here returns only from the lambda, so the remaining widgets of
            // this pass are not checked.
            ASSERT_TRUE(accessible);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " "
                << w->toolTip().toStdString();
        }
    };
    // Each section of the panel in turn: the page, a band, a text, a line, and the kinds placed
    // from the palette.
    std::vector<std::vector<ObjectRef>> selections
        = { {}, { refOf("GroupHeader1") }, { refOf("Tit") }, { refOf("Line2") } };
    // Each kind is inserted with ReportSummary1 selected, and the new selection is appended, so
    // indices 4, 5 and 6 hold the barcode, rich text and cross-tab.
    for (const ObjectKind kind : { ObjectKind::Barcode, ObjectKind::RichText, ObjectKind::CrossTab }) {
        window->scene().select({ refOf("ReportSummary1") });
        window->insertObject(kind);
        selections.push_back(window->scene().selectedRefs());
    }
    for (const auto& selection : selections) {
        window->scene().select(selection);
        expectNames(*window);
    }
    // The editors of the rich text and the cross-tab.
    for (const int i : { 5, 6 }) {
        window->scene().select(selections[std::size_t(i)]);
        // Opens the editor dialog for the selected rich text or cross-tab.
        i == 5 ? window->properties().editRichText() : window->properties().editCrossTab();
        auto editor = window->findChild<QDialog*>();
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->accessibleName().isEmpty());
        expectNames(*editor);
        editor->reject();
        // Flushes deferred deletions so a dialog scheduled for deletion cannot be found again by
        // findChild in the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
