// The designer window, driven as a user would, with its questions answered by script.
#include "dataset.h"
#include "designer_fixture.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

using namespace quelvar::report;
using namespace quelvar::report::testing;

namespace {

TEST_F(DesignerTest, EditedTextAndMoveSurviveSaveAndReloadAndUndoTakesBackOneStep)
{
    // The left edge is recorded before the arrow moves, which are checked against it.
    const double left = object("Tit").left;
    window->scene().select({ refOf("Tit") });
    // Setting the panel's text edit changes the object at once, with no separate commit.
    window->properties().textEdit()->setPlainText("Ventas de marzo");
    EXPECT_EQ(object("Tit").lines, QStringList { "Ventas de marzo" });

    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_NEAR(object("Tit").left, left + 2 * kUnitsPerMm, 1e-9);
    key(Qt::Key_Down, Qt::ShiftModifier);
    // Object 2 of band 0 in `original` is taken as Tit's stored height. Shift+Down adds one
    // millimetre to it.
    EXPECT_NEAR(object("Tit").height, original.pages[0].bands[0].objects[2].height + kUnitsPerMm, 1e-9);

    window->document().undoStack().undo(); // the resize
    window->document().undoStack().undo(); // both arrow moves, as one step
    // The undo stack held the text edit, the merged moves and the resize. Two undos leave the text
    // edit in place.
    EXPECT_DOUBLE_EQ(object("Tit").left, left);
    EXPECT_EQ(object("Tit").lines, QStringList { "Ventas de marzo" });
    // The window stays marked modified because the text edit is still applied past the saved
    // state.
    EXPECT_TRUE(window->isWindowModified());

    // Redo reapplies the two arrow moves, so the saved file must hold the moved left edge.
    window->document().undoStack().redo();
    ASSERT_TRUE(window->save());
    EXPECT_FALSE(window->isWindowModified());
    const ReportDefinition saved = reloaded();
    EXPECT_EQ(saved, window->document().definition());
    ReportDefinition copy = saved;
    const ReportObject* tit = findTextObject(copy, u"Tit");
    ASSERT_TRUE(tit);
    EXPECT_EQ(tit->lines, QStringList { "Ventas de marzo" });
    EXPECT_NEAR(tit->left, left + 2 * kUnitsPerMm, 1e-9);
}

TEST_F(DesignerTest, MouseDragMovesTheObjectOnTheGridInOneUndoStep)
{
    // Memo14 is selected first, so the press lands on a selected object and drags it.
    window->scene().select({ refOf("Memo14") });
    const ReportObject before = object("Memo14");
    QGraphicsView& view = window->view();
    // The press is 10 and 5 units inside Memo14, measured from ReportTitle1's origin.
    const QPoint start = view.mapFromScene(
        window->scene().bandOrigin(refOf("ReportTitle1")) + QPointF(before.left + 10, before.top + 5));
    // Release comes 30 view pixels to the right, after a single move event.
    const QPoint end = start + QPoint(30, 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(
        QEvent::MouseMove, end, view.viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);

    const double left = object("Memo14").left;
    EXPECT_GT(left, before.left + 20);
    // A remainder near zero means the left edge is a whole number of grid steps.
    EXPECT_NEAR(std::fmod(left / kGridUnits, 1.0), 0.0, 1e-6) << left;
    EXPECT_NEAR(object("Memo14").top, before.top, 0.01); // snapped to the grid line it was on
    window->document().undoStack().undo();
    // One undo restores the whole object, position included.
    EXPECT_EQ(object("Memo14"), before);
}

// Each case holds the answer given, whether the window should close, and whether the template file
// should then hold the edited text.
struct CloseCase {
    DesignerQuestions::Unsaved answer;
    bool closes;
    bool fileHasChange;
};

class CloseWithChanges : public DesignerTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(CloseWithChanges, AsksOnceAndDoesWhatTheAnswerSays)
{
    const CloseCase c = GetParam();
    window->scene().select({ refOf("Tit") });
    window->properties().textEdit()->setPlainText("Cambiado");
    // Exactly one answer is queued, matching the single question a close should ask.
    questions.unsaved = { c.answer };
    // `reject()` is the close path that checks for unsaved changes.
    window->reject();

    EXPECT_EQ(questions.asked, 1);
    EXPECT_EQ(window->isVisible(), !c.closes);
    ReportDefinition saved = reloaded();
    EXPECT_EQ(findTextObject(saved, u"Tit")->lines == QStringList { "Cambiado" }, c.fileHasChange);
    if (c.closes) // the component holds what the file holds
        EXPECT_EQ(component.definition, saved);
    else
        EXPECT_TRUE(window->isWindowModified());
}

// Save closes and writes the file. Discard closes and leaves the file as loaded. Cancel keeps the
// window open with the change only in memory.
INSTANTIATE_TEST_SUITE_P(Answers, CloseWithChanges,
    ::testing::Values(CloseCase { DesignerQuestions::Unsaved::Save, true, true },
        CloseCase { DesignerQuestions::Unsaved::Discard, true, false },
        CloseCase { DesignerQuestions::Unsaved::Cancel, false, false }));

TEST_F(DesignerTest, ClosingWithoutChangesAsksNothingAndUndoneChangesCountAsNone)
{
    window->scene().select({ refOf("Tit") });
    key(Qt::Key_Left);
    // The undo brings the document back to the saved state, so the close that follows must not
    // ask.
    window->document().undoStack().undo();
    window->reject();
    EXPECT_EQ(questions.asked, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(component.definition, original);
}

TEST_F(DesignerTest, FailedSaveReportsAndKeepsTheTemplateAndTheChanges)
{
    window->scene().select({ refOf("Tit") });
    window->properties().textEdit()->setPlainText("Cambiado");
    questions.saveName = dir.path(); // a folder cannot be written as a file
    // `saveAs` gets the folder path as the new name. It fails, reports one error and leaves the
    // template file as it was.
    EXPECT_FALSE(window->saveAs());
    EXPECT_EQ(questions.errors.size(), 1);
    EXPECT_EQ(reloaded(), original);
    EXPECT_TRUE(window->isWindowModified());

    // Closing, asked to save, saves to the template's own name; when that fails it stays open.
    ASSERT_TRUE(QFile::remove(path));
    // A folder now sits at the template's own path, so saving under that name fails as well.
    ASSERT_TRUE(QDir().mkdir(path));
    questions.unsaved = { DesignerQuestions::Unsaved::Save };
    // The close asks, the answer is Save, and the save fails. The window stays open and a second
    // error is reported.
    window->reject();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(questions.errors.size(), 2);

    questions.saveName = dir.filePath("otro.fr3");
    // Once saved under a writable name, the component points at the new file and nothing is left
    // unsaved. The close that follows queues no answer and must not ask.
    ASSERT_TRUE(window->saveAs());
    EXPECT_EQ(QFileInfo(component.fileName()).fileName(), "otro.fr3");
    window->reject();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DesignerTest, AddAndDeleteObjectsAndBandsUndoably)
{
    window->scene().select({ refOf("GroupFooter1") });
    window->addText();
    window->addLine();
    const Band& footer = *window->document().band(refOf("GroupFooter1"));
    const int objects = int(original.pages[0].bands[5].objects.size());
    ASSERT_EQ(int(footer.objects.size()), objects + 2);
    EXPECT_EQ(footer.objects[objects].kind, ObjectKind::Text);
    EXPECT_EQ(footer.objects[objects + 1].kind, ObjectKind::Line);
    ReportDefinition copy = window->document().definition();
    // Searching a copy by the new text's name must land on that very object. No earlier object in
    // the search order shares the name.
    EXPECT_EQ(findObject(copy, footer.objects[objects].name).object, &copy.pages[0].bands[5].objects[objects])
        << "a new object's name is its own";

    // The selection spans two bands and is deleted as one action.
    window->scene().select({ refOf(footer.objects[objects].name), refOf("Memo1") });
    window->deleteSelection();
    EXPECT_EQ(int(window->document().band(refOf("GroupFooter1"))->objects.size()), objects + 1);
    EXPECT_EQ(int(window->document().band(refOf("ReportTitle1"))->objects.size()),
        int(original.pages[0].bands[0].objects.size()) - 1);

    // A band goes with its objects, both in one step.
    window->scene().select({ refOf("ReportTitle1"), refOf("Tit") });
    window->deleteSelection();
    EXPECT_EQ(window->document().definition().pages[0].bands.size(), original.pages[0].bands.size() - 1);
    // Four undos take back the band deletion, the object deletion, `addLine` and `addText`, in
    // that order.
    window->document().undoStack().undo();
    window->document().undoStack().undo();
    window->document().undoStack().undo();
    window->document().undoStack().undo();
    EXPECT_EQ(window->document().definition(), original);

    // The new page header is appended at the end of the band list.
    window->addBand(BandKind::PageHeader);
    const Band& added = window->document().definition().pages[0].bands.back();
    EXPECT_EQ(added.kind, BandKind::PageHeader);
    EXPECT_EQ(added.name, "PageHeader1");
    for (const Band& other : original.pages[0].bands)
        EXPECT_GE(added.top, other.top + other.height) << "below every band";
}

TEST_F(DesignerTest, AlignLinesUpWithTheFirstSelected)
{
    // Memo1 is selected first and is the reference. Memo11 and Memo2 move to it.
    window->scene().select({ refOf("Memo1"), refOf("Memo11"), refOf("Memo2") });
    window->align(DesignerWindow::Edge::Left);
    EXPECT_EQ(object("Memo2").left, object("Memo1").left);
    EXPECT_EQ(object("Memo11").left, object("Memo1").left);
    window->align(DesignerWindow::Edge::Bottom);
    // Bottom alignment matches top plus height, not the top.
    EXPECT_EQ(object("Memo2").top + object("Memo2").height, object("Memo1").top + object("Memo1").height);
}

TEST_F(DesignerTest, DataPanelDropCreatesBoundDataTextWhereDropped)
{
    QListWidget& fields = window->fields();
    // The data panel lists the fields of the report's data; the listing gives 21.
    ASSERT_EQ(fields.count(), 21);
    const auto hits = fields.findItems("NOMCAN", Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    // The mime data comes from the list's own model, as a drag from the panel would carry it.
    std::unique_ptr<QMimeData> mime(fields.model()->mimeData({ fields.indexFromItem(hits.front()) }));
    ASSERT_TRUE(mime);

    const ObjectRef master = refOf("MasterData1");
    const int before = int(window->document().band(master)->objects.size());
    // Sends a drop straight to the scene and reports whether the scene accepted it.
    auto drop = [&](QPointF scenePos) {
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(mime.get());
        event.setScenePos(scenePos);
        event.setPossibleActions(Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        QCoreApplication::sendEvent(&window->scene(), &event);
        return event.isAccepted();
    };
    ASSERT_TRUE(drop(window->scene().bandOrigin(master) + QPointF(40.3, 8.2)));

    const Band& band = *window->document().band(master);
    ASSERT_EQ(int(band.objects.size()), before + 1);
    const ReportObject& added = band.objects.back();
    EXPECT_EQ(added.lines, QStringList { "[frxDBDataset1.\"NOMCAN\"]" });
    EXPECT_EQ(added.dataset, "frxDBDataset1");
    EXPECT_EQ(added.field, "NOMCAN");
    EXPECT_NEAR(added.left, 11 * kUnitsPerMm, 1e-9); // 40.3 units is 10.66 mm, snapped to 11
    EXPECT_NEAR(added.top, 2 * kUnitsPerMm, 1e-9);
    // The new object is appended to the band, so its index is the old count.
    EXPECT_EQ(window->scene().selectedRefs(), (std::vector<ObjectRef> { { 0, master.band, before } }));

    // Outside every band nothing is added.
    EXPECT_FALSE(drop(QPointF(-500, -500)));
    EXPECT_EQ(int(window->document().band(master)->objects.size()), before + 1);
    // The refused drop added no step, so one undo removes the dropped field text.
    window->document().undoStack().undo();
    EXPECT_EQ(window->document().definition(), original);
}

TEST_F(DesignerTest, EnterOnAFieldPutsItIntoTheSelectedBand)
{
    window->scene().select({ refOf("Memo25") }); // in the group footer
    QListWidget& fields = window->fields();
    fields.setCurrentItem(fields.findItems("TOTAL", Qt::MatchExactly).front());
    // Return in the field list adds a data text to the band that holds the current selection.
    QTest::keyClick(&fields, Qt::Key_Return);
    const Band& footer = band("GroupFooter1");
    ASSERT_EQ(footer.objects.size(), original.pages[0].bands[5].objects.size() + 1);
    EXPECT_EQ(footer.objects.back().field, "TOTAL");
    EXPECT_EQ(footer.objects.back().lines, QStringList { "[frxDBDataset1.\"TOTAL\"]" });
    EXPECT_EQ(window->scene().selectedRefs(), std::vector<ObjectRef> { refOf(footer.objects.back().name) });
}

TEST_F(DesignerTest, PreviewOffersItselfOnlyWithDataAndCallback)
{
    // At setup the context has neither data nor a preview callback.
    EXPECT_FALSE(window->previewAction()->isEnabled());
    ReportDefinition shown;
    // The context is filled in and a second window is built on it. The checks are made on that new
    // window.
    context.preview = [&](const ReportDefinition& d) { shown = d; };
    quelvar::Dataset data;
    context.data = &data;
    DesignerWindow withData(component, context);
    ASSERT_TRUE(withData.previewAction()->isEnabled());
    withData.previewAction()->trigger();
    // Triggering preview hands the callback the current definition, which is still unedited.
    EXPECT_EQ(shown, original);
}

} // namespace
