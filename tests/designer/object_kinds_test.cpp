// Barcodes, rich texts and cross-tabs in the designer: placing them from the palette, editing them
// through the property panel and their editors, and saving them.
#include "color_button.h"
#include "cross_tab_editor.h"
#include "design_objects.h"
#include "designer_fixture.h"
#include "rich_text.h"
#include "rich_text_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsSceneDragDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

using namespace quelvar::report;
using namespace quelvar::report::testing;

namespace {

// What a saved rich text reads back as: its text, and the formatting the test gave two words.
struct ReadBack {
    // The text as read back, trimmed of surrounding whitespace.
    QString plainText;
    bool italicHola = false;
    bool boldMundo = false;
};

// Parses the source with `richTextDocument` and reads the character format at two cursor
// positions. If "mundo" is absent, `indexOf` gives -1 and the second read falls at position 1.
ReadBack readBack(const QString& source)
{
    const auto document = richTextDocument(source);
    ReadBack r;
    r.plainText = document->toPlainText().trimmed();
    QTextCursor cursor(document.get());
    cursor.setPosition(2); // the format of the character before: "o" of "Hola"
    r.italicHola = cursor.charFormat().fontItalic();
    // The cursor reports the format of the character before its position. Two past the start of
    // "mundo" reads its "u".
    cursor.setPosition(int(r.plainText.indexOf("mundo")) + 2);
    // Any weight at or above `QFont::Bold` counts as bold.
    r.boldMundo = cursor.charFormat().fontWeight() >= QFont::Bold;
    return r;
}

struct PlaceCase {
    ObjectKind kind;
    const char* tool; ///< the palette button's accessible name
    // The generated name must start with this prefix.
    const char* prefix;
    // Checks the kind-specific defaults of a placed object.
    std::function<void(const ReportObject&)> check;
};

const PlaceCase kPlaceCases[] = {
    { ObjectKind::Barcode, "Código de barras", "BarCode",
        [](const ReportObject& o) {
            EXPECT_EQ(o.lines, QStringList { "123456789012" });
            // A new barcode carries default-constructed settings.
            EXPECT_EQ(o.barcode, BarcodeSettings());
            EXPECT_TRUE(o.field.isEmpty());
            // A new barcode is wider than it is tall.
            EXPECT_GT(o.width, o.height);
        } },
    { ObjectKind::RichText, "Texto enriquecido", "Rich",
        [](const ReportObject& o) {
            EXPECT_TRUE(o.richText.contains("enriquecido")) << o.richText.toStdString();
            EXPECT_TRUE(o.expressions);
        } },
    { ObjectKind::CrossTab, "Tabla cruzada", "Cross",
        [](const ReportObject& o) {
            // The report's first data set, not the name the listing's bands use.
            EXPECT_EQ(o.crossTab.dataset, "Ventas");
            EXPECT_TRUE(o.crossTab.rowKeys.isEmpty());
            EXPECT_TRUE(o.crossTab.totalColumn && o.crossTab.totalRow);
            // The object's size must equal the schematic drawn from its own cross-tab.
            EXPECT_EQ(QSizeF(o.width, o.height), crossTabSchematic(o.crossTab).size());
        } },
};

TEST_F(DesignerTest, ThePalettePlacesEachKindWithItsDefaultsByClickOrDrop)
{
    ReportDefinition listing = salesListing();
    // "Ventas" is listed first so the cross-tab default can be checked against it.
    listing.datasets = QStringList { "Ventas", "frxDBDataset1" };
    open(listing);
    const ObjectRef summary = refOf("ReportSummary1");
    const ObjectRef master = refOf("MasterData1");
    // Each kind is placed twice, once by a click and once by a drop, and both placements are
    // undone at the end of the pass.
    for (const auto& c : kPlaceCases) {
        SCOPED_TRACE(c.tool);
        // A click puts it at the corner of the selected band.
        window->scene().select({ summary });
        auto tool = control<QToolButton>(c.tool);
        ASSERT_TRUE(tool);
        // Each palette button needs an icon, and its action's icon text must equal the name used
        // to find it.
        EXPECT_FALSE(tool->icon().isNull());
        EXPECT_EQ(tool->defaultAction()->iconText(), c.tool);
        tool->click();
        const Band& band = *window->document().band(summary);
        // The summary band gains exactly one object over the original.
        ASSERT_EQ(band.objects.size(), original.pages[0].bands[std::size_t(summary.band)].objects.size() + 1);
        const ReportObject& placed = band.objects.back();
        EXPECT_EQ(placed.kind, c.kind);
        EXPECT_TRUE(placed.name.startsWith(c.prefix)) << placed.name.toStdString();
        // A click places the object at the band's top-left corner.
        EXPECT_EQ(QPointF(placed.left, placed.top), QPointF(0, 0));
        c.check(placed);
        EXPECT_EQ(window->scene().selectedRefs(), std::vector<ObjectRef> { refOf(placed.name) });
        EXPECT_EQ(window->properties().nameEdit()->text(), placed.name);

        // A drag from the palette places it where it is dropped, on the grid.
        const std::unique_ptr<QMimeData> mime(objectMimeData(c.kind));
        QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
        drop.setMimeData(mime.get());
        // This is the same point as the field drop test, so the object snaps to the same 11 mm and
        // 2 mm.
        drop.setScenePos(window->scene().bandOrigin(master) + QPointF(40.3, 8.2));
        drop.setPossibleActions(Qt::CopyAction);
        drop.setProposedAction(Qt::CopyAction);
        QCoreApplication::sendEvent(&window->scene(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        const ReportObject& dropped = window->document().band(master)->objects.back();
        EXPECT_EQ(dropped.kind, c.kind);
        // The second placement of a kind gets a name of its own.
        EXPECT_NE(dropped.name, placed.name);
        EXPECT_NEAR(dropped.left, 11 * kUnitsPerMm, 1e-9);
        EXPECT_NEAR(dropped.top, 2 * kUnitsPerMm, 1e-9);
        c.check(dropped);

        // Two undos take back the drop and the click.
        undo().undo();
        undo().undo();
        EXPECT_EQ(definition(), original);
    }
}

TEST_F(DesignerTest, DoubleClickOpensWhatEditsTheObjectsContent)
{
    const struct {
        ObjectKind kind;
        // Reports whether the kind's content editor is showing.
        std::function<bool()> editing;
    } cases[] = {
        { ObjectKind::Barcode, [this] { return window->properties().barcodeDataEdit()->hasFocus(); } },
        { ObjectKind::RichText, [this] { return window->findChild<RichTextEditor*>() != nullptr; } },
        { ObjectKind::CrossTab, [this] { return window->findChild<CrossTabEditor*>() != nullptr; } },
    };
    // Focus goes only to a widget of the active window.
    QApplication::setActiveWindow(window.get());
    // Waits until the window is really active before any focus check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(objectKindName(c.kind).toStdString());
        // The object is inserted into the summary band, and the selection is then cleared so the
        // double-click has to select it.
        window->scene().select({ refOf("ReportSummary1") });
        window->insertObject(c.kind);
        const QString name = window->document().object(window->scene().selectedRefs().front())->name;
        window->scene().select({});
        EXPECT_FALSE(c.editing());
        QGraphicsView& view = window->view();
        QTest::mouseDClick(
            view.viewport(), Qt::LeftButton, {}, view.mapFromScene(scenePoint(name, { 6, 6 })));
        EXPECT_TRUE(c.editing());
        EXPECT_EQ(window->scene().selectedRefs(), std::vector<ObjectRef> { refOf(name) });
        // Dialog editors are closed and deleted through the deferred-delete queue, so the next
        // case does not find a leftover dialog. The barcode opens none and only takes focus in the
        // panel.
        if (auto editor = window->findChild<QDialog*>()) {
            editor->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Takes back the insertion before the next kind.
        undo().undo();
    }
}

TEST_F(DesignerTest, AFieldDroppedOrEnteredOnABarcodeBecomesItsData)
{
    window->scene().select({ refOf("ReportSummary1") });
    window->insertObject(ObjectKind::Barcode);
    const ObjectRef ref = window->scene().selectedRefs().front();
    const QString name = window->document().object(ref)->name;
    // The count is taken before the drop, to show that the drop adds no object.
    const std::size_t objects = window->document().band(ref)->objects.size();
    QListWidget& fields = window->fields();

    // Dropped on it, as the data panel drags a field.
    const std::unique_ptr<QMimeData> mime(fields.model()->mimeData(
        { fields.indexFromItem(fields.findItems("NIT", Qt::MatchExactly).front()) }));
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setMimeData(mime.get());
    // The drop lands 10 units inside the barcode itself.
    drop.setScenePos(scenePoint(name, { 10, 10 }));
    drop.setPossibleActions(Qt::CopyAction);
    drop.setProposedAction(Qt::CopyAction);
    QCoreApplication::sendEvent(&window->scene(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(window->document().band(ref)->objects.size(), objects) << "no text added over it";
    // The dropped field becomes both the printed expression and the binding.
    EXPECT_EQ(object(name).lines, QStringList { "[frxDBDataset1.\"NIT\"]" });
    EXPECT_EQ(object(name).field, "NIT");
    // The panel's data box is refreshed to the new expression.
    EXPECT_EQ(control<QComboBox>("Datos del código")->currentText(), "[frxDBDataset1.\"NIT\"]");

    // Enter on a field while the barcode is selected.
    fields.setCurrentItem(fields.findItems("NUMERO", Qt::MatchExactly).front());
    // With a barcode selected, Return rebinds the barcode instead of adding a text.
    QTest::keyClick(&fields, Qt::Key_Return);
    EXPECT_EQ(window->document().band(ref)->objects.size(), objects);
    EXPECT_EQ(object(name).field, "NUMERO");
    EXPECT_EQ(object(name).dataset, "frxDBDataset1");
    // One undo restores the NIT binding, so the Return was a single step.
    undo().undo();
    EXPECT_EQ(object(name).field, "NIT");
}

// One edit through the panel: what the user does, and what the object then holds.
struct EditCase {
    const char* what;
    std::function<void()> act;
    // Checks what the object must hold after the act.
    std::function<bool(const ReportObject&)> done;
};

TEST_F(DesignerTest, PanelEditsOfEachKindChangeTheDocumentAndUndoRestoresIt)
{
    // Picks an entry by its text. The assertion inside the lambda returns only from the lambda,
    // not from the test.
    auto combo = [this](const char* name, const QString& text) {
        auto box = control<QComboBox>(name);
        ASSERT_TRUE(box);
        box->setCurrentIndex(box->findText(text));
    };
    // These helpers do not check for a null control.
    auto check = [this](const char* name, bool on) { control<QCheckBox>(name)->setChecked(on); };
    auto spin = [this](const char* name, double value) { control<QDoubleSpinBox>(name)->setValue(value); };
    // Edits of each kind run in order on one freshly inserted object, and each must change it.
    const std::pair<ObjectKind, std::vector<EditCase>> kinds[] = {
        { ObjectKind::Barcode,
            {
                { "symbology", [&] { combo("Simbología", "EAN-13"); },
                    [](const ReportObject& o) { return o.barcode.symbology == Symbology::Ean13; } },
                { "text", [&] { check("Mostrar el texto legible", false); },
                    [](const ReportObject& o) { return !o.barcode.showText; } },
                { "rotation", [&] { combo("Rotación", "90°"); },
                    [](const ReportObject& o) { return o.barcode.rotation == 90; } },
                { "colour",
                    [&] {
                        // The answer is set before the click, because the button's colour question
                        // is answered from it.
                        questions.colorAnswer = QColor(0x10, 0x20, 0x30);
                        control<ColorButton>("Color de las barras")->click();
                    },
                    [](const ReportObject& o) { return o.barcode.color == Color::fromRgb(0x102030); } },
                { "font size", [&] { control<QSpinBox>("Tamaño de la fuente")->setValue(14); },
                    [](const ReportObject& o) { return o.font.pixelHeight == 19; } },
                { "a field as data",
                    [&] {
                        auto data = control<QComboBox>("Datos del código");
                        data->setEditText("[frxDBDataset1.\"NIT\"]");
                        // `setEditText` alone does not commit, so `editingFinished` is emitted as
                        // the line edit would on Return.
                        Q_EMIT data->lineEdit()->editingFinished();
                    },
                    [](const ReportObject& o) {
                        return o.lines == QStringList { "[frxDBDataset1.\"NIT\"]" } && o.field == "NIT"
                            && o.dataset == "frxDBDataset1";
                    } },
                // Other data drops the binding, which would otherwise print instead of the lines.
                { "fixed data",
                    [&] {
                        auto data = control<QComboBox>("Datos del código");
                        data->setEditText("9780201633610");
                        Q_EMIT data->lineEdit()->editingFinished();
                    },
                    [](const ReportObject& o) {
                        return o.lines == QStringList { "9780201633610" } && o.field.isEmpty()
                            && o.dataset.isEmpty();
                    } },
            } },
        { ObjectKind::RichText,
            {
                { "expressions", [&] { check("Llenar las expresiones entre corchetes", false); },
                    [](const ReportObject& o) { return !o.expressions; } },
                { "gap", [&] { spin("Margen interior horizontal", 2); },
                    [](const ReportObject& o) { return std::abs(o.gapX - 2 * kUnitsPerMm) < 1e-9; } },
                { "frame", [&] { check("Borde inferior", true); },
                    [](const ReportObject& o) { return o.frame.bottom; } },
            } },
        { ObjectKind::CrossTab,
            {
                { "total column", [&] { check("Columna de totales", false); },
                    [](const ReportObject& o) {
                        // Dropping the total column also resizes the object to the new schematic
                        // width.
                        return !o.crossTab.totalColumn
                            && o.width == crossTabSchematic(o.crossTab).size().width();
                    } },
                { "total row", [&] { check("Fila de totales", false); },
                    [](const ReportObject& o) { return !o.crossTab.totalRow; } },
                { "row height", [&] { spin("Alto de fila", 8); },
                    [](const ReportObject& o) {
                        // The object's height follows as two rows of the new row height.
                        return std::abs(o.crossTab.rowHeight - 8 * kUnitsPerMm) < 1e-9
                            && std::abs(o.height - 2 * 8 * kUnitsPerMm) < 1e-9;
                    } },
                { "cell width", [&] { spin("Ancho de celda", 30); },
                    [](const ReportObject& o) {
                        return std::abs(o.crossTab.cellWidth - 30 * kUnitsPerMm) < 1e-9;
                    } },
                { "data set",
                    [&] {
                        auto data = control<QComboBox>("Datos de la tabla");
                        data->setEditText("Otros");
                        Q_EMIT data->lineEdit()->editingFinished();
                    },
                    [](const ReportObject& o) { return o.crossTab.dataset == "Otros"; } },
            } },
    };
    // For each kind: insert into the summary band, record the undo index, apply every edit, expect
    // exactly one step per edit, then undo back to the placed object.
    for (const auto& [kind, edits] : kinds) {
        SCOPED_TRACE(objectKindName(kind).toStdString());
        window->scene().select({ refOf("ReportSummary1") });
        window->insertObject(kind);
        const ObjectRef ref = window->scene().selectedRefs().front();
        // This is a copy; the reference into the document changes with each edit.
        const ReportObject placed = *window->document().object(ref);
        // `index()` is used rather than `count()`, because the loop below undoes back to this
        // position.
        const int steps = undo().index();
        for (const auto& e : edits) {
            SCOPED_TRACE(e.what);
            // A copy taken before each edit, so the edit can be shown to change something.
            const ReportObject before = *window->document().object(ref);
            e.act();
            const ReportObject& after = *window->document().object(ref);
            EXPECT_TRUE(e.done(after));
            // Every edit must actually change the object, not just reach the wanted value.
            EXPECT_NE(after, before);
        }
        EXPECT_EQ(undo().index(), steps + int(edits.size())) << "one step per edit";
        while (undo().index() > steps)
            undo().undo();
        EXPECT_EQ(*window->document().object(ref), placed);
    }
}

TEST_F(DesignerTest, TheRichTextEditorSavesHtmlWithAFieldAndFormatting)
{
    window->scene().select({ refOf("ReportSummary1") });
    window->insertObject(ObjectKind::RichText);
    const ObjectRef ref = window->scene().selectedRefs().front();
    // An RTF source, as the suite stores it, is edited and saved as HTML.
    window->document().change("rtf", [&](ReportDefinition& d) {
        // The source is set through a document change, which itself adds an undo step before
        // `steps` is recorded.
        objectOf(d, ref).richText = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hola {\\b mundo}\\par}";
    });
    const int steps = undo().index();

    // The same edits run twice: first cancelled, then accepted.
    for (const bool accept : { false, true }) {
        // `editRichText` opens the editor as a child dialog of the window.
        window->properties().editRichText();
        auto editor = window->findChild<RichTextEditor*>();
        ASSERT_TRUE(editor);
        QTextEdit* text = editor->editor();
        // The editor shows the RTF source converted to its plain text.
        EXPECT_EQ(text->toPlainText(), "Hola mundo");
        QTextCursor cursor = text->textCursor();
        // The cursor goes to the end, so the field is inserted after "mundo".
        cursor.movePosition(QTextCursor::End);
        text->setTextCursor(cursor);
        control<QComboBox>("Campo para insertar")->setCurrentText("NOMCAN");
        control<QPushButton>("Insertar campo")->click();
        cursor = text->textCursor();
        // Selects from the start to the end of the first word, "Hola", and makes it italic.
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        control<QToolButton>("Cursiva")->click();
        if (accept)
            editor->accept();
        else
            editor->reject();
        // The closed editor is deleted through the deferred-delete queue, so `findChild` no longer
        // sees it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window->findChild<RichTextEditor*>());
        if (!accept) {
            EXPECT_EQ(undo().index(), steps) << "a cancelled editor changes nothing";
        }
    }
    // Only the accepted run added a step.
    EXPECT_EQ(undo().index(), steps + 1);
    const QString saved = window->document().object(ref)->richText;
    EXPECT_FALSE(saved.startsWith("{\\rtf"));
    const ReadBack back = readBack(saved);
    // The field expression follows "mundo" with no space between them.
    EXPECT_EQ(back.plainText, "Hola mundo[frxDBDataset1.\"NOMCAN\"]");
    EXPECT_TRUE(back.italicHola);
    EXPECT_TRUE(back.boldMundo);
    // Undoing the accepted edit puts the RTF source back.
    undo().undo();
    EXPECT_TRUE(window->document().object(ref)->richText.startsWith("{\\rtf"));
}

TEST_F(DesignerTest, CrossTabEditorKeysAndValuesSurviveTheDesignersSave)
{
    window->scene().select({ refOf("ReportSummary1") });
    window->insertObject(ObjectKind::CrossTab);
    const ObjectRef ref = window->scene().selectedRefs().front();
    // `editCrossTab` opens the cross-tab editor for the selected object.
    window->properties().editCrossTab();
    auto editor = window->findChild<CrossTabEditor*>();
    ASSERT_TRUE(editor);
    // The data set's fields are offered as expressions.
    QComboBox* rowExpression = editor->keyExpression(CrossTabEditor::List::RowKeys);
    // Fields of the data set are offered in `<...>` form.
    ASSERT_GE(rowExpression->findText("<frxDBDataset1.\"CODCAN\">"), 0);
    rowExpression->setCurrentIndex(rowExpression->findText("<frxDBDataset1.\"CODCAN\">"));
    control<QPushButton>("Añadir fila")->click();
    editor->keyExpression(CrossTabEditor::List::ColumnKeys)
        ->setEditText("FormatDateTime('dd', <frxDBDataset1.\"FECDOC\">)");
    control<QPushButton>("Añadir columna")->click();
    // NOMCAN is added as the second row key, then moved up by the next click.
    editor->keyExpression(CrossTabEditor::List::RowKeys)->setEditText("<frxDBDataset1.\"NOMCAN\">");
    control<QPushButton>("Añadir fila")->click();
    control<QPushButton>("Subir fila")->click(); // NOMCAN goes first
    editor->valueExpression()->setEditText("<frxDBDataset1.\"TOTAL\">");
    control<QPushButton>("Añadir valor")->click();
    editor->valueExpression()->setEditText("<frxDBDataset1.\"NUMERO\">");
    control<QPushButton>("Añadir valor")->click();
    // Value controls are named by position; "Cuenta" maps to the Count function in the expected
    // table.
    auto function = control<QComboBox>("Función del valor 2");
    function->setCurrentIndex(function->findText("Cuenta"));
    // Index 1 of the format type is numeric, as the expected table shows.
    control<QComboBox>("Tipo de formato del valor 1")->setCurrentIndex(1);
    // Column 3 of the first value's row holds its format string.
    editor->valueTable()->item(0, 3)->setText("%2.2n");
    control<QCheckBox>("Negrita en los títulos")->setChecked(true);
    // Index 2 of the totals alignment is right alignment.
    control<QComboBox>("Alineación de los totales")->setCurrentIndex(2);
    control<QCheckBox>("Líneas de la cuadrícula")->setChecked(true);
    // Accepting writes the whole table into the object in one change.
    editor->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Fields not set below keep their defaults.
    CrossTab expected;
    expected.dataset = "frxDBDataset1";
    expected.rowKeys = { "<frxDBDataset1.\"NOMCAN\">", "<frxDBDataset1.\"CODCAN\">" };
    expected.columnKeys = { "FormatDateTime('dd', <frxDBDataset1.\"FECDOC\">)" };
    expected.values
        = { { "<frxDBDataset1.\"TOTAL\">", CrossFunction::Sum, { DisplayFormat::Kind::Numeric, "%2.2n" } },
              { "<frxDBDataset1.\"NUMERO\">", CrossFunction::Count, {} } };
    expected.header.font.bold = true;
    expected.total.hAlign = HAlign::Right;
    expected.grid.left = expected.grid.top = expected.grid.right = expected.grid.bottom = true;
    const ReportObject& edited = *window->document().object(ref);
    EXPECT_EQ(edited.crossTab, expected);
    // The object's size follows the schematic of the edited table.
    EXPECT_EQ(QSizeF(edited.width, edited.height), crossTabSchematic(expected).size());

    ASSERT_TRUE(window->save());
    ReportDefinition saved = reloaded();
    EXPECT_EQ(saved, definition());
    ASSERT_TRUE(findObject(saved, edited.name).object);
    EXPECT_EQ(findObject(saved, edited.name).object->crossTab, expected);

    // Opened again, the editor shows what it saved and gives it back unchanged.
    window->properties().editCrossTab();
    // Searched for again, because the first editor was deleted after it closed.
    editor = window->findChild<CrossTabEditor*>();
    ASSERT_TRUE(editor);
    // The editor rebuilds exactly the saved table from the object.
    EXPECT_EQ(editor->table(), expected);
    EXPECT_EQ(editor->keyList(CrossTabEditor::List::RowKeys)->count(), 2);
    // Rejecting the reopened editor changes nothing.
    editor->reject();
}

} // namespace
