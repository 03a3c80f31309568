// Picking and arranging objects: alignment to the first one picked, the selection frame, the
// handles, moving into another band, the grid, copy and paste, and drawing order.
#include "designer_fixture.h"

#include <QAction>
#include <QGraphicsView>
#include <cmath>

using namespace quelvar::report;
using namespace quelvar::report::testing;

namespace {

// One alignment or same-size command, paired with the geometry Memo20 must have afterwards.
struct ArrangeCase {
    const char* name;
    std::function<void(DesignerWindow&)> run;
    double left, top, width, height; ///< Memo20 afterwards, in millimetres
};

TEST_F(DesignerTest, ArrangingLinesUpWithTheFirstObjectPicked)
{
    using Edge = DesignerWindow::Edge;
    // align and same wrap an edge or extent in a closure, so each row of the table can run its
    // command the same way.
    auto align = [](Edge e) { return [e](DesignerWindow& w) { w.align(e); }; };
    auto same = [](DesignerWindow::Extent e) { return [e](DesignerWindow& w) { w.sameSize(e); }; };
    // Memo4 (160, 35, 25 x 5 mm) is picked first although Memo20 (80.7, 11, 98 x 8) comes first
    // in the band.
    const ArrangeCase cases[] = {
        { "left", align(Edge::Left), 160, 11, 98, 8 },
        { "right", align(Edge::Right), 87, 11, 98, 8 },
        { "top", align(Edge::Top), 80.7, 35, 98, 8 },
        { "bottom", align(Edge::Bottom), 80.7, 32, 98, 8 },
        { "centre", align(Edge::CenterHorizontally), 123.5, 11, 98, 8 },
        { "middle", align(Edge::CenterVertically), 80.7, 33.5, 98, 8 },
        { "width", same(DesignerWindow::Extent::Width), 80.7, 11, 25, 8 },
        { "height", same(DesignerWindow::Extent::Height), 80.7, 11, 98, 5 },
    };
    // A copy of Memo4 kept to show that the anchor never moves under any command.
    const ReportObject anchor = object("Memo4");
    for (const auto& c : cases) {
        // Memo4 is picked first, which makes it the anchor. For example, right aligns Memo20's
        // right edge with 160 + 25 = 185 mm, so its left becomes 185 − 98 = 87. Bottom gives 35 +
        // 5 − 8 = 32, centre gives 172.5 − 49 = 123.5, and middle gives 37.5 − 4 = 33.5.
        window->scene().select({ refOf("Memo4"), refOf("Memo20") });
        c.run(*window);
        const ReportObject& moved = object("Memo20");
        // The listing stores millimetres times 3.7795, a little off the exact factor.
        EXPECT_NEAR(moved.left / kUnitsPerMm, c.left, 1e-3) << c.name;
        EXPECT_NEAR(moved.top / kUnitsPerMm, c.top, 1e-3) << c.name;
        EXPECT_NEAR(moved.width / kUnitsPerMm, c.width, 1e-3) << c.name;
        EXPECT_NEAR(moved.height / kUnitsPerMm, c.height, 1e-3) << c.name;
        EXPECT_EQ(object("Memo4"), anchor) << c.name;
        // Each command must be a single undo step. Undoing it must restore the definition, and
        // clearing the stack lets the next case count from zero.
        EXPECT_EQ(undo().count(), 1) << c.name;
        undo().undo();
        EXPECT_EQ(definition(), original) << c.name;
        undo().clear();
    }
}

TEST_F(DesignerTest, SelectionFramePicksOnlyWhatItHoldsWhole)
{
    // From the margin beside the title band, around Memo1 and Memo2 but not the rule above them,
    // which runs the band's whole width, nor the band itself.
    drag(scenePoint("ReportTitle1", { -5 * kUnitsPerMm, 28.6 * kUnitsPerMm }),
        scenePoint("ReportTitle1", { 142 * kUnitsPerMm, 34.5 * kUnitsPerMm }));
    // The drag starts at −5 mm in the margin, so it opens a frame instead of grabbing an object.
    // Only Memo1 and Memo2 lie wholly inside the frame.
    EXPECT_EQ(window->scene().selectedRefs(), (std::vector<ObjectRef> { refOf("Memo1"), refOf("Memo2") }));
    EXPECT_EQ(undo().count(), 0) << "picking is no change";

    // Deleting the selection removes exactly those two objects and leaves every band in place.
    window->deleteSelection();
    const auto& objects = band("ReportTitle1").objects;
    EXPECT_EQ(objects.size(), original.pages[0].bands[0].objects.size() - 2);
    EXPECT_EQ(definition().pages[0].bands.size(), original.pages[0].bands.size());
}

TEST_F(DesignerTest, HandlesResizeFromEitherSideAndLineEndsMove)
{
    const ReportObject before = object("Memo14"); // 52, 35, 88 x 5 mm
    window->scene().select({ refOf("Memo14") });
    // The left handle to 40 mm: the right edge stays.
    drag(scenePoint("Memo14", { 0, before.height / 2 }),
        scenePoint("Memo14", { -12 * kUnitsPerMm, before.height / 2 }));
    // The left edge goes from 52 to 52 − 12 = 40 mm, and the right edge stays at 140, so the width
    // grows to 100.
    EXPECT_NEAR(object("Memo14").left, 40 * kUnitsPerMm, 1e-6);
    EXPECT_NEAR(object("Memo14").left + object("Memo14").width, before.left + before.width, 1e-6);
    EXPECT_NEAR(object("Memo14").top, before.top, 1e-9);
    EXPECT_EQ(undo().count(), 1);

    // The bottom-right corner down and in: both extents change, the corner stays.
    drag(scenePoint("Memo14", { object("Memo14").width, before.height }),
        scenePoint("Memo14", { object("Memo14").width - 10 * kUnitsPerMm, before.height + 3 * kUnitsPerMm }));
    // From the corner, the width goes from 100 to 100 − 10 = 90 mm, and the bottom goes from 35 +
    // 5 to 43 mm.
    EXPECT_NEAR(object("Memo14").width, 90 * kUnitsPerMm, 1e-6);
    EXPECT_NEAR(object("Memo14").top + object("Memo14").height, 43 * kUnitsPerMm, 1e-6);
    EXPECT_NEAR(object("Memo14").left, 40 * kUnitsPerMm, 1e-6);

    // A line's end handle moves the end only.
    const ReportObject line = object("Line4"); // 0, 41, 259 mm long
    window->scene().select({ refOf("Line4") });
    // Dragging the end handle 59 mm inward shortens the line from 259 to 200 mm, with its start
    // and zero height unchanged.
    drag(scenePoint("Line4", { line.width, 0 }), scenePoint("Line4", { line.width - 59 * kUnitsPerMm, 0 }));
    EXPECT_NEAR(object("Line4").width, 200 * kUnitsPerMm, 1e-6);
    EXPECT_EQ(object("Line4").left, line.left);
    EXPECT_NEAR(object("Line4").height, 0, 1e-9);

    // One undo for each of the three drags brings the definition back to the original.
    undo().undo();
    undo().undo();
    undo().undo();
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, ObjectDraggedOntoAnotherBandMovesIntoIt)
{
    window->scene().select({ refOf("Memo3") });
    // Inside the object, clear of its handles.
    const QPointF grip = scenePoint("Memo3", { 20, 10 });
    // The target has the same small offset as the grip, so the object's top-left corner lands at
    // 100 mm, 1 mm in the new band.
    const QPointF target = scenePoint("MasterData1", { 100 * kUnitsPerMm + 20, 1 * kUnitsPerMm + 10 });
    drag(grip, target);

    const ObjectRef moved = refOf("Memo3");
    EXPECT_EQ(moved.band, refOf("MasterData1").band);
    // On the grid of the band it came from, which the listing stores a hair off this band's.
    EXPECT_NEAR(object("Memo3").left, 100 * kUnitsPerMm, 1e-3);
    EXPECT_NEAR(object("Memo3").top, 1 * kUnitsPerMm, 1e-3);
    EXPECT_EQ(band("ReportTitle1").objects.size(), original.pages[0].bands[0].objects.size() - 1);
    EXPECT_EQ(window->scene().selectedRefs(), std::vector<ObjectRef> { moved })
        << "still picked, in its new band";
    EXPECT_EQ(undo().count(), 1);
    undo().undo();
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, WithoutTheGridTheMouseMovesByWhatItTravelled)
{
    // With snapping off, a move of 7 view pixels moves the object by 7 / zoom scene units.
    window->snapAction()->setChecked(false);
    window->scene().select({ refOf("Memo14") });
    const ReportObject before = object("Memo14");
    QGraphicsView& view = window->view();
    const QPointF from = scenePoint("Memo14", { 20, 5 });
    const QPoint start = view.mapFromScene(from);
    // Both points are mapped from view pixels, so the travel is exactly 7 pixels at the current
    // zoom.
    drag(view.mapToScene(start), view.mapToScene(start + QPoint(7, 0)));
    EXPECT_NEAR(object("Memo14").left, before.left + 7 / window->zoom(), 1e-6);
    // A non-zero remainder against the grid step shows that the move was not snapped.
    EXPECT_GT(std::abs(std::remainder(object("Memo14").left, kGridUnits)), 0.01) << "off the grid";
}

TEST_F(DesignerTest, CopiesArePastedWithNamesOfTheirOwnAndCutTakesTheOriginal)
{
    window->scene().select({ refOf("Memo2"), refOf("Tit") });
    window->copySelection();
    window->paste();
    ASSERT_EQ(window->scene().selectedRefs().size(), 2u);
    const ReportObject& tit1 = object("Tit1");
    // Pasted copies take the next free name, so Tit becomes Tit1 and Memo2's copy becomes Memo26.
    const ReportObject& memo = object("Memo26"); // Memo1 to Memo25 are taken
    EXPECT_EQ(tit1.lines, object("Tit").lines);
    // The copy is set off by two grid steps so it does not cover the original.
    EXPECT_NEAR(tit1.left, object("Tit").left + 2 * kGridUnits, 1e-9) << "set off from the original";
    EXPECT_EQ(memo.lines, object("Memo2").lines);
    EXPECT_EQ(refOf("Tit1").band, refOf("Tit").band);
    EXPECT_EQ(undo().count(), 1);

    // Cut and paste into another band: the copy keeps its place within the band.
    window->scene().select({ refOf("Memo14") });
    window->cutSelection();
    ReportDefinition copy = definition();
    EXPECT_FALSE(findObject(copy, u"Memo14").found());
    // With a band picked, paste puts the cut object into that band.
    window->scene().select({ refOf("GroupFooter1") });
    window->paste();
    EXPECT_EQ(refOf("Memo14").band, refOf("GroupFooter1").band);
    EXPECT_EQ(object("Memo14").left, original.pages[0].bands[0].objects[14].left);

    // Every step is undone until the stack is empty, so copy, cut and both pastes must all be
    // reversible.
    while (undo().canUndo())
        undo().undo();
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, FrontAndBackChangeTheDrawingOrderWithinTheBand)
{
    const auto names = [&] {
        QStringList list;
        for (const ReportObject& o : band("ReportTitle1").objects)
            list << o.name;
        return list;
    };
    window->scene().select({ refOf("Memo3"), refOf("Memo20") });
    // Bringing to front moves both objects to the end of the band's list and keeps their relative
    // order, with Memo20 ahead of Memo3 as before. Sending to back moves them to the start in the
    // same order.
    window->bringToFront(true);
    EXPECT_EQ(names().mid(names().size() - 2), (QStringList { "Memo20", "Memo3" }));
    EXPECT_EQ(window->scene().selectedRefs().size(), 2u);
    window->bringToFront(false);
    EXPECT_EQ(names().mid(0, 3), (QStringList { "Memo20", "Memo3", "NomCia" }));
    undo().undo();
    undo().undo();
    EXPECT_EQ(definition(), original);
}

TEST_F(DesignerTest, ZoomKeepsTheSelectionOrTheCornerInView)
{
    QGraphicsView& view = window->view();
    window->setZoom(2.0);
    EXPECT_DOUBLE_EQ(window->zoom(), 2.0);
    view.centerOn(scenePoint("MasterData1", { 130 * kUnitsPerMm, 0 }));
    const QPointF corner = view.mapToScene(QPoint(0, 0));
    // With nothing picked, the view's top-left scene point must stay within one unit of where it
    // was.
    window->setZoom(3.0);
    EXPECT_LE(QLineF(view.mapToScene(QPoint(0, 0)), corner).length(), 1.0)
        << "nothing picked: the corner stays";

    window->scene().select({ refOf("Memo5") }); // at the far right of the page footer
    // With Memo5 picked, zooming must keep its centre inside the visible area.
    window->setZoom(4.0);
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    EXPECT_TRUE(
        shown.contains(scenePoint("Memo5", { object("Memo5").width / 2, object("Memo5").height / 2 })));
}

TEST_F(DesignerTest, CommandsAreOfferedOnlyWhenTheyCanAct)
{
    // Commands are found by their text, with the '&' mnemonic and the trailing ellipsis (U+2026)
    // removed.
    const auto enabled = [&](const QString& text) {
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text().remove('&').remove(QChar(0x2026)) == text)
                return a->isEnabled();
        ADD_FAILURE() << "no command " << text.toStdString();
        return false;
    };
    struct Case {
        std::vector<ObjectRef> selection;
        bool remove, copy, align;
    };
    // A band alone can be deleted but not copied. A single object also allows copy and front.
    // Alignment and same size need at least two objects, because the first one picked is the
    // anchor.
    const Case cases[] = {
        { {}, false, false, false },
        { { refOf("GroupHeader1") }, true, false, false },
        { { refOf("Tit") }, true, true, false },
        { { refOf("Tit"), refOf("Memo1") }, true, true, true },
    };
    for (const auto& c : cases) {
        window->scene().select(c.selection);
        EXPECT_EQ(enabled("Eliminar"), c.remove) << c.selection.size();
        EXPECT_EQ(enabled("Copiar"), c.copy) << c.selection.size();
        EXPECT_EQ(enabled("Traer al frente"), c.copy) << c.selection.size();
        EXPECT_EQ(enabled("Alinear bordes izquierdos"), c.align) << c.selection.size();
        EXPECT_EQ(enabled("Igualar ancho"), c.align) << c.selection.size();
    }
    // Paste stays off until something has been copied.
    EXPECT_FALSE(enabled("Pegar"));
    window->copySelection();
    EXPECT_TRUE(enabled("Pegar"));
    EXPECT_TRUE(enabled("Texto"));
    EXPECT_FALSE(enabled("Eliminar página"));
    // The new page has no bands, so text and paste turn off, while page removal needs more than
    // one page.
    window->addPage();
    EXPECT_TRUE(enabled("Eliminar página"));
    EXPECT_FALSE(enabled("Texto")) << "the new page has no band to hold it";
    EXPECT_FALSE(enabled("Pegar"));
}

TEST_F(DesignerTest, EscapeFirstLetsGoOfTheSelectionThenCloses)
{
    window->scene().select({ refOf("Tit") });
    // The first Escape only clears the selection, and the second one closes the window.
    QTest::keyClick(window->view().viewport(), Qt::Key_Escape);
    EXPECT_TRUE(window->scene().selectedRefs().empty());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window->view().viewport(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
