// Bands and pages in the designer: heights from the panel, the mouse and the keys, hidden bands,
// and reports of several pages shown one at a time on tabs.
#include "designer_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabBar>

using namespace quelvar::report;
using namespace quelvar::report::testing;

namespace {

// Every band designed below `changed` moved by `delta`; the others stayed where they were.
void expectShiftedBelow(
    const ReportPage& before, const ReportPage& after, const QString& changed, double delta)
{
    // The helper compares bands by index, so both pages must hold the same bands in the same
    // order; the size check stops it before it reads past the end of either list.
    ASSERT_EQ(before.bands.size(), after.bands.size());
    // If no band is named `changed`, `top` stays 0 and every band whose top is above 0 is expected
    // to have moved.
    double top = 0;
    for (const Band& b : before.bands)
        if (b.name == changed)
            top = b.top;
    for (std::size_t i = 0; i < before.bands.size(); ++i) {
        // Only a band whose top is strictly greater than the changed band's top moves. The changed
        // band and any band with the same top stay put. For example, with tops 0, 30 and 60, a
        // change to the band at 30 with delta 15 expects 0, 30 and 75.
        const double expected = before.bands[i].top + (before.bands[i].top > top ? delta : 0);
        // The band's name goes into the failure message, so a mismatch says which band is wrong.
        EXPECT_NEAR(after.bands[i].top, expected, 1e-9) << before.bands[i].name.toStdString();
    }
}

TEST_F(DesignerTest, BandHeightAndVisibilityFromThePanelAreSavedAndUndoneStepByStep)
{
    // This is a copy: `band()` returns a reference into the live document, and the old height is
    // needed after the edit.
    const Band before = band("GroupHeader1");
    window->scene().select({ refOf("GroupHeader1") });
    // Controls are found by accessible name. `control()` returns null and records a failure when
    // none matches, so the assertion stops the test before the null is used.
    auto height = control<QDoubleSpinBox>("Alto de la banda");
    ASSERT_TRUE(height);
    EXPECT_NEAR(height->value(), 6.0, 0.005);
    // The panel takes millimetres and the document stores units. 10 mm is written as 10 *
    // kUnitsPerMm, and the bands below shift by the difference from the old height.
    height->setValue(10.0);
    EXPECT_NEAR(band("GroupHeader1").height, 10 * kUnitsPerMm, 1e-9);
    expectShiftedBelow(
        original.pages[0], definition().pages[0], "GroupHeader1", 10 * kUnitsPerMm - before.height);

    // This is a second panel edit. The count of two afterwards shows that the height and the
    // visibility were recorded as separate undo steps.
    control<QCheckBox>("Banda visible")->setChecked(false);
    EXPECT_FALSE(band("GroupHeader1").visible);
    EXPECT_EQ(undo().count(), 2);

    // `save()` writes to the template path, so `reloaded()` reads back exactly what the window
    // wrote.
    ASSERT_TRUE(window->save());
    EXPECT_EQ(reloaded(), definition());
    ReportDefinition saved = reloaded();
    // Beyond whole-definition equality, the hidden flag itself is checked in the file that was
    // read back.
    EXPECT_FALSE(findObject(saved, u"GroupHeader1").band->visible);

    // The first undo takes back only the visibility; the height stays at 10 mm until the second
    // undo.
    undo().undo();
    EXPECT_TRUE(band("GroupHeader1").visible);
    EXPECT_NEAR(band("GroupHeader1").height, 10 * kUnitsPerMm, 1e-9);
    undo().undo();
    EXPECT_EQ(definition(), original);
    EXPECT_NEAR(height->value(), 6.0, 0.005) << "the panel follows the undo";
}

TEST_F(DesignerTest, BandBottomEdgeDraggedOnTheGridMovesTheBandsBelow)
{
    // The height in units is read before the drag, because the expected shift of the bands below
    // is the new height minus this one.
    const double height = band("GroupHeader1").height;
    // Where the band has no objects, so that the press finds its edge.
    const QPointF edge = scenePoint("GroupHeader1", { 200 * kUnitsPerMm, height });
    // The drag ends 0.4 units past 4 mm. The band still comes out exactly 10 mm high, so the end
    // point was snapped.
    drag(edge, edge + QPointF(0, 4 * kUnitsPerMm + 0.4));

    // The listing's 6 mm are stored a little off the grid; the new height is on it.
    EXPECT_NEAR(band("GroupHeader1").height, 10 * kUnitsPerMm, 1e-9);
    expectShiftedBelow(original.pages[0], definition().pages[0], "GroupHeader1", 10 * kUnitsPerMm - height);
    // After the drag, the dragged band is the only thing selected.
    EXPECT_EQ(window->scene().selectedRefs(), std::vector<ObjectRef> { refOf("GroupHeader1") });
    // Press, two moves and release together make a single undo step.
    EXPECT_EQ(undo().count(), 1);
    undo().undo();
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, ShiftArrowsChangeASelectedBandsHeightAsOneStep)
{
    // The band itself is selected, not an object in it, so the Shift arrows act on the band's
    // height.
    window->scene().select({ refOf("MasterData1") });
    const double height = band("MasterData1").height;
    // Two presses down and one up leave a net growth of one grid step. The single undo step
    // counted afterwards shows that the three presses merged into one step.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_NEAR(band("MasterData1").height, height + kGridUnits, 1e-9);
    expectShiftedBelow(original.pages[0], definition().pages[0], "MasterData1", kGridUnits);
    EXPECT_EQ(undo().count(), 1);
}

// Builds the sales listing plus a second page, "Resumen", holding one report-title band with one
// text object. The page tests that follow use it.
ReportDefinition twoPages()
{
    ReportDefinition d = salesListing();
    ReportPage second;
    second.name = "Resumen";
    second.paperCode = 9;
    second.paperWidth = 210;
    second.paperHeight = 297;
    Band title;
    title.kind = BandKind::ReportTitle;
    title.name = "ReportTitle2";
    // Band and object sizes are in report units, so millimetre values are scaled by kUnitsPerMm.
    // The paper fields above are set as plain numbers.
    title.top = 5 * kUnitsPerMm;
    title.width = 190 * kUnitsPerMm;
    title.height = 20 * kUnitsPerMm;
    ReportObject note;
    note.name = "Nota";
    note.lines = { "Segunda página" };
    note.width = 50 * kUnitsPerMm;
    note.height = 5 * kUnitsPerMm;
    title.objects = { note };
    second.bands = { title };
    d.pages.push_back(second);
    return d;
}

TEST_F(DesignerTest, PagesShowOneAtATimeOnTabsAndEditsGoToThePageShown)
{
    // `open()` replaces the window, so `refOf`, `definition()` and `original` all describe the
    // two-page template from here on.
    open(twoPages());
    QTabBar& tabs = window->pageTabs();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), "Page1");
    EXPECT_EQ(tabs.tabText(1), "Resumen");
    // Before any switch, hit tests on the surface find the bands of page 0.
    EXPECT_EQ(window->scene().bandAt(scenePoint("MasterData1", { 10, 10 })), refOf("MasterData1"));

    tabs.setCurrentIndex(1);
    EXPECT_EQ(window->scene().page(), 1);
    EXPECT_EQ(window->scene().bandAt(scenePoint("ReportTitle2", { 10, 10 })), refOf("ReportTitle2"));
    // `bandOrigin` still answers for a band of page 0 while page 1 is shown, but the hit test at
    // that point must come back empty.
    EXPECT_FALSE(window->scene().bandAt(window->scene().bandOrigin(refOf("MasterData1")) + QPointF(10, 10)))
        << "the first page's bands are gone from the surface";

    // With nothing selected the panel shows the page; turning it swaps its width and height.
    EXPECT_EQ(window->properties().nameEdit()->text(), "Resumen");
    // Index 1 of the orientation box is landscape, as the checks below show.
    control<QComboBox>("Orientación")->setCurrentIndex(1);
    EXPECT_EQ(definition().pages[1].orientation, Orientation::Landscape);
    EXPECT_EQ(definition().pages[1].paperWidth, 297);
    EXPECT_EQ(definition().pages[1].paperHeight, 210);
    // An edit made while page 1 is shown must leave page 0 untouched.
    EXPECT_EQ(definition().pages[0], original.pages[0]);

    // Nothing is selected, yet the new text lands in the only band of the page shown, after Nota,
    // and becomes the selection.
    window->addText();
    ASSERT_EQ(definition().pages[1].bands[0].objects.size(), 2u);
    EXPECT_EQ(window->scene().selectedRefs(), (std::vector<ObjectRef> { { 1, 0, 1 } }));

    // A new page takes the paper of the page shown, and is shown.
    window->addPage();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(window->scene().page(), 2);
    // 297 is the landscape width set above. The new page copies the page being shown, not the
    // first page.
    EXPECT_EQ(definition().pages[2].paperWidth, 297);
    EXPECT_EQ(definition().pages[2].name, "Page2");
    EXPECT_TRUE(definition().pages[2].bands.empty());

    // The save now covers three pages, and the reload must match all of them.
    ASSERT_TRUE(window->save());
    EXPECT_EQ(reloaded(), definition());

    // Undoing everything also takes back the page addition and its tab. The scene returns to page
    // 1, the page shown before the added page.
    while (undo().canUndo())
        undo().undo();
    EXPECT_EQ(definition(), original);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(window->scene().page(), 1);

    // Deleting page 0 while it is shown leaves Resumen as the only page.
    tabs.setCurrentIndex(0);
    window->deletePage();
    ASSERT_EQ(definition().pages.size(), 1u);
    EXPECT_EQ(definition().pages[0].name, "Resumen");
    EXPECT_EQ(tabs.count(), 1);
    // With one page left, `deletePage` leaves the definition as it is.
    window->deletePage();
    EXPECT_EQ(definition().pages.size(), 1u) << "the last page stays";
}

TEST_F(DesignerTest, UndoShowsThePageItChanged)
{
    open(twoPages());
    QTabBar& tabs = window->pageTabs();
    tabs.setCurrentIndex(1);
    window->scene().select({ refOf("Nota") });
    // The arrow moves Nota on page 1. Switching to tab 0 afterwards means the undo must bring page
    // 1 back into view.
    key(Qt::Key_Right);
    tabs.setCurrentIndex(0);
    undo().undo();
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(window->scene().page(), 1);
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, NamesStayUniqueAcrossPagesBandsAndObjects)
{
    open(twoPages());
    struct Case {
        const char* component;
        const char* newName;
        bool accepted;
    };
    const Case cases[] = {
        { "Memo1", "tit", false }, // letter case aside, the report run would fill only the first
        { "Memo1", "Nota", false }, // on the other page
        { "MasterData1", "page1", false }, { "Memo1", "Canal", true },
        { "Memo1", "  Memo1  ", true }, // its own name, with spaces: no change at all
    };
    // Each case renames a component through the name edit. A refused name must raise exactly one
    // error, put the old name back in the edit and add no undo step.
    for (const Case& c : cases) {
        window->scene().select({ refOf(c.component) });
        // These counts are taken per case, so each case checks only what its own rename caused.
        const int errors = int(questions.errors.size());
        const int steps = undo().count();
        QLineEdit* name = window->properties().nameEdit();
        name->setText(c.newName);
        // Return commits the text in the name edit.
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(int(questions.errors.size()) - errors, c.accepted ? 0 : 1) << c.newName;
        if (c.accepted) {
            // Accepted names are stored trimmed. The accepted case is then undone, so the next
            // case starts from the original.
            EXPECT_EQ(object(QString(c.newName).trimmed()).name, QString(c.newName).trimmed());
            while (undo().canUndo())
                undo().undo();
        } else {
            EXPECT_EQ(name->text(), c.component);
            EXPECT_EQ(undo().count(), steps);
        }
        // This holds both ways: a refused name changed nothing, and an accepted one has just been
        // undone.
        EXPECT_EQ(definition(), original) << c.newName;
    }
}

} // namespace
