/*
 * Shows and edits the properties of what the designer has selected, or of the current page when
 * nothing is selected, and sends every edit to the DesignDocument as an undoable step. The
 * constructor builds one group box per kind of target and wires each control to a small handler
 * that goes through edit, editBand or editPage, and so through DesignDocument::change. refresh
 * does the reverse: it reads the first selected reference back out of the definition and fills the
 * controls, with m_loading set so that the signals those setters raise are ignored instead of
 * becoming new steps. refresh runs after every document change, selection change, page change and
 * field list change. Object edits can reach every selected object that shares the first one's
 * kind, while renames, text, barcode data, position and the cross-tab dataset touch only the
 * first.
 */
#include "property_panel.h"

#include "color_button.h"
#include "cross_tab_editor.h"
#include "design_objects.h"
#include "rich_text_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace quelvar::report {

namespace {

    // Sets the name screen readers announce and hands the same widget back, so a control can be
    // created, named and stored in one expression.
    template <typename W> W* named(W* widget, const QString& name)
    {
        widget->setAccessibleName(name);
        return widget;
    }

    // Keyboard tracking is off, so valueChanged fires only when the user confirms a value or steps
    // it with the arrows, not at each keystroke; typing "125" therefore pushes one step rather
    // than three for 1, 12 and 125.
    QDoubleSpinBox* millimetres(const QString& name, double least)
    {
        auto spin = named(new QDoubleSpinBox, name);
        spin->setRange(least, 2000);
        spin->setDecimals(2);
        spin->setSuffix(QStringLiteral(" mm"));
        spin->setKeyboardTracking(false);
        return spin;
    }

    // The papers a user picks by name; sizes in millimetres, portrait, with their printer codes.
    struct Paper {
        int code;
        const char* name;
        double width;
        double height;
    };
    // No entry uses code 0; paperCodeFor returns 0 for any other size, and the page box lists that
    // value as the custom paper.
    const Paper kPapers[] = {
        { 1, QT_TRANSLATE_NOOP("PropertyPanel", "Carta"), 215.9, 279.4 },
        { 5, QT_TRANSLATE_NOOP("PropertyPanel", "Oficio"), 215.9, 355.6 },
        { 9, QT_TRANSLATE_NOOP("PropertyPanel", "A4"), 210, 297 },
    };

    // Matches either orientation within 0.05 mm of a listed paper, so 297 × 210 (A4 turned) gives
    // 9 and 200 × 300 gives 0.
    int paperCodeFor(double width, double height)
    {
        for (const Paper& p : kPapers)
            if ((std::abs(p.width - width) < 0.05 && std::abs(p.height - height) < 0.05)
                || (std::abs(p.width - height) < 0.05 && std::abs(p.height - width) < 0.05))
                return p.code;
        return 0;
    }

    // A row whose field is a layout: its label's mnemonic goes to the layout's first control.
    void addRow(QFormLayout* form, const QString& label, QLayout* row, QWidget* buddy)
    {
        auto text = new QLabel(label);
        text->setBuddy(buddy);
        form->addRow(text, row);
    }

    // The item order has to follow the LineStyle values, since handlers cast the chosen index
    // straight to LineStyle and refreshObject selects the index int(style).
    QComboBox* lineStyles(const QString& name)
    {
        auto combo = named(new QComboBox, name);
        combo->addItems({ PropertyPanel::tr("Continua"), PropertyPanel::tr("Guiones"),
            PropertyPanel::tr("Puntos"), PropertyPanel::tr("Guion y punto") });
        return combo;
    }

    // The box of a cross-tab in the designer is the table it draws; printing grows it from the data.
    void fitCrossTab(ReportObject& o)
    {
        // Runs after every edit that changes the table's shape (totals, row height, cell width,
        // the cross-tab editor), so the stored box always matches the drawn schematic.
        const QSizeF size = crossTabSchematic(o.crossTab).size();
        o.width = size.width();
        o.height = size.height();
    }

    // What a barcode encodes as the panel shows it: its lines, or the field it is bound to.
    QString barcodeData(const ReportObject& o)
    {
        // A field shows as [dataset."field"], for dataset D and field F the text [D."F"], the same
        // form setFields lists and setBarcodeData matches, so an untouched binding compares equal
        // and leaves no step.
        if (o.lines.isEmpty() && !o.field.isEmpty())
            return QStringLiteral("[%1.\"%2\"]").arg(o.dataset, o.field);
        return o.lines.join(QLatin1Char(' '));
    }

} // namespace

// Only builds and wires controls; refresh at the end decides which boxes are visible and what they
// hold.
PropertyPanel::PropertyPanel(DesignDocument& document, DesignerQuestions& questions, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_questions(questions)
{
    // The box order below sets the layout order, which differs from the build order.
    setAccessibleName(tr("Propiedades"));
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    m_title = new QLabel;
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    // The name field is shared by pages, bands and objects; rename works out from the selection
    // which of them the text belongs to.
    auto nameForm = new QFormLayout;
    m_name = named(new QLineEdit, tr("Nombre"));
    nameForm->addRow(tr("&Nombre:"), m_name);
    layout->addLayout(nameForm);
    connect(m_name, &QLineEdit::editingFinished, this, &PropertyPanel::rename);

    m_pageBox = buildPage();
    m_bandBox = buildBand();
    m_boxBox = new QGroupBox(tr("Posición y tamaño"));
    auto boxForm = new QFormLayout(m_boxBox);
    const QString boxNames[4] = { tr("Izquierda"), tr("Arriba"), tr("Ancho"), tr("Alto") };
    for (int i = 0; i < 4; ++i) {
        // Left and top may go down to -1000 mm so an object can sit partly outside its band; width
        // and height start at 0.
        m_box[i] = millimetres(boxNames[i], i < 2 ? -1000 : 0);
        boxForm->addRow(boxNames[i] + QLatin1Char(':'), m_box[i]);
        // The index is captured so one setBox serves all four boxes, in the order left, top,
        // width, height that setBox and refreshObject also use.
        connect(m_box[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) { setBox(i, mm); });
    }
    m_textBox = buildText();
    m_fillBox = buildFill();
    m_lineBox = buildLine();
    m_barcodeBox = buildBarcode();
    m_richBox = buildRichText();
    m_crossBox = buildCrossTab();
    // Each box's accessible name is its title; refresh renames the text and fill boxes when they
    // show a barcode and updates their accessible names with them.
    for (auto box : { m_pageBox, m_bandBox, m_boxBox, m_barcodeBox, m_richBox, m_crossBox, m_textBox,
             m_fillBox, m_lineBox }) {
        box->setAccessibleName(box->title());
        layout->addWidget(box);
    }
    layout->addStretch(1);

    // Keeps the panel in step with every change to the document, undo and redo included, not just
    // the ones made here.
    connect(&m_document, &DesignDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

// Every colour button shares m_questions, through which ColorButton asks the user for a colour.
ColorButton* PropertyPanel::colorButton(const QString& name, const QString& noneText)
{
    return new ColorButton(name, noneText, m_questions);
}

QGroupBox* PropertyPanel::buildPage()
{
    auto box = new QGroupBox(tr("Página"));
    auto form = new QFormLayout(box);
    m_paper = named(new QComboBox, tr("Papel"));
    // Each item carries its printer code, and the custom item is last with 0, so refreshPage can
    // fall back to the final index for any unlisted code.
    for (const Paper& p : kPapers)
        m_paper->addItem(tr(p.name), p.code);
    m_paper->addItem(tr("Personalizado"), 0);
    form->addRow(tr("Papel:"), m_paper);
    // activated is raised only by the user, so refreshPage setting the index never triggers it.
    // Picking the custom item matches no paper and changes nothing; a named paper keeps the page's
    // orientation, so A4 on a landscape page becomes 297 × 210.
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const int code = m_paper->itemData(index).toInt();
        for (const Paper& p : kPapers) {
            if (p.code != code)
                continue;
            editPage(tr("Cambiar papel"), [&](ReportPage& page) {
                const bool landscape = page.orientation == Orientation::Landscape;
                page.paperCode = p.code;
                page.paperWidth = landscape ? p.height : p.width;
                page.paperHeight = landscape ? p.width : p.height;
            });
        }
    });
    m_orientation = named(new QComboBox, tr("Orientación"));
    m_orientation->addItems({ tr("Vertical"), tr("Horizontal") });
    form->addRow(tr("Orientación:"), m_orientation);
    // Unlike activated this also fires when refreshPage sets the index; editPage drops those calls
    // because m_loading is set.
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        editPage(tr("Cambiar orientación"), [&](ReportPage& page) {
            const Orientation wanted = index == 1 ? Orientation::Landscape : Orientation::Portrait;
            // Leaving without a swap means the definition is unchanged, so DesignDocument::change
            // pushes no step.
            if (page.orientation == wanted)
                return;
            // Width and height are as printed, so turning the page swaps them.
            page.orientation = wanted;
            std::swap(page.paperWidth, page.paperHeight);
        });
    });
    const QString sizeNames[2] = { tr("Ancho del papel"), tr("Alto del papel") };
    for (int i = 0; i < 2; ++i) {
        // Paper dimensions start at 10 mm and are stored in millimetres, with no unit conversion.
        m_paperSize[i] = millimetres(sizeNames[i], 10);
        form->addRow(sizeNames[i] + QLatin1Char(':'), m_paperSize[i]);
        connect(m_paperSize[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) {
            editPage(tr("Cambiar tamaño del papel"), [&](ReportPage& page) {
                (i == 0 ? page.paperWidth : page.paperHeight) = mm;
                // Recomputing the code after each dimension means typing 210 and then 297 on a
                // custom paper makes it A4 again, and any size off the list shows as custom.
                page.paperCode = paperCodeFor(page.paperWidth, page.paperHeight);
            });
        });
    }
    const QString marginNames[4]
        = { tr("Margen izquierdo"), tr("Margen derecho"), tr("Margen superior"), tr("Margen inferior") };
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetres(marginNames[i], 0);
        form->addRow(marginNames[i] + QLatin1Char(':'), m_margins[i]);
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) {
            editPage(tr("Cambiar márgenes"), [&](ReportPage& page) {
                // The pointer order left, right, top, bottom must match marginNames and the order
                // refreshPage reads the margins in.
                double* margin[4]
                    = { &page.marginLeft, &page.marginRight, &page.marginTop, &page.marginBottom };
                *margin[i] = mm;
            });
        });
    }
    return box;
}

QGroupBox* PropertyPanel::buildBand()
{
    auto box = new QGroupBox(tr("Banda"));
    m_bandForm = new QFormLayout(box);
    m_bandHeight = millimetres(tr("Alto de la banda"), 1);
    m_bandForm->addRow(tr("&Alto:"), m_bandHeight);
    // Bypasses editBand because setBandHeight needs the whole page to move the bands below. It
    // uses the first reference as a band, the only case in which refresh shows this box.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        if (m_loading || m_refs.empty())
            return;
        const ObjectRef ref = m_refs.front();
        m_document.change(tr("Cambiar alto de banda"), [&](ReportDefinition& d) {
            // Half a hundredth of a millimetre is the rounding of the two shown decimals: a stored
            // 12.3449 mm shows as 12.34, and confirming 12.34 leaves the height and the bands
            // below untouched, so no step is pushed.
            if (std::abs(bandOf(d, ref).height / kUnitsPerMm - mm) >= 0.005)
                setBandHeight(d.pages[std::size_t(ref.page)], ref.band, mm * kUnitsPerMm);
        });
    });
    m_bandVisible = named(new QCheckBox(tr("Visible")), tr("Banda visible"));
    m_newPage = named(new QCheckBox(tr("Empezar en página nueva")), tr("Empezar en página nueva"));
    m_bandForm->addRow(QString(), m_bandVisible);
    m_bandForm->addRow(QString(), m_newPage);
    // toggled also fires on setChecked in refreshBand; editBand ignores it then because m_loading
    // is set. The undo text says which way the band was switched.
    connect(m_bandVisible, &QCheckBox::toggled, this, [this](bool on) {
        editBand(on ? tr("Mostrar banda") : tr("Ocultar banda"), [&](Band& b) { b.visible = on; });
    });
    connect(m_newPage, &QCheckBox::toggled, this,
        [this](bool on) { editBand(tr("Empezar en página nueva"), [&](Band& b) { b.startNewPage = on; }); });
    m_condition = named(new QLineEdit, tr("Condición del grupo"));
    m_condition->setPlaceholderText(QStringLiteral("frxDBDataset1.\"CODCAN\""));
    m_bandForm->addRow(tr("&Condición:"), m_condition);
    // The condition is saved trimmed, so surrounding spaces never reach the definition;
    // refreshBand shows the condition row only for group headers.
    connect(m_condition, &QLineEdit::editingFinished, this, [this] {
        const QString condition = m_condition->text().trimmed();
        editBand(tr("Cambiar condición"), [&](Band& b) { b.condition = condition; });
    });
    m_reprint = named(new QCheckBox(tr("Repetir en cada página")), tr("Repetir en cada página"));
    m_bandForm->addRow(QString(), m_reprint);
    connect(m_reprint, &QCheckBox::toggled, this, [this](bool on) {
        editBand(tr("Repetir en cada página"), [&](Band& b) { b.reprintOnNewPage = on; });
    });
    // refreshBand shows this row only for master data bands; the text is trimmed like the
    // condition.
    m_bandDataset = named(new QLineEdit, tr("Conjunto de datos"));
    m_bandForm->addRow(tr("&Datos:"), m_bandDataset);
    connect(m_bandDataset, &QLineEdit::editingFinished, this, [this] {
        const QString dataset = m_bandDataset->text().trimmed();
        editBand(tr("Cambiar datos"), [&](Band& b) { b.dataset = dataset; });
    });
    return box;
}

QGroupBox* PropertyPanel::buildText()
{
    auto box = new QGroupBox(tr("Texto"));
    auto form = m_textForm = new QFormLayout(box);
    // Records the index of the row added just before, so it must follow that row's addRow. refresh
    // hides the recorded rows for barcodes, leaving font, size and styles to set the barcode's
    // readable text.
    auto textOnly = [this, form] { m_textOnlyRows.push_back(form->rowCount() - 1); };
    m_text = named(new QPlainTextEdit, tr("Texto"));
    // Tab moves focus on rather than inserting a tab character, so keyboard users can leave the
    // field.
    m_text->setTabChangesFocus(true);
    m_text->setMaximumHeight(72);
    form->addRow(tr("&Texto:"), m_text);
    textOnly();
    // textChanged fires for each keystroke. The merge key names the object, for example "text 0 2
    // 5", so consecutive typing into one object becomes one undo step, and only the first selected
    // object changes.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading || m_refs.empty())
            return;
        const ObjectRef ref = m_refs.front();
        const QString text = m_text->toPlainText();
        edit(
            tr("Cambiar texto"),
            [&](ReportObject& o) {
                // With dataset D and field F, a text of exactly [D."F"] keeps the binding; any
                // other text, even with extra spaces, drops it.
                setText(o, text);
                // A bound field prints instead of the text, so a text that no longer names just that
                // field lets go of it; otherwise what the user typed would never print.
                if (!o.field.isEmpty()
                    && o.lines != QStringList { QStringLiteral("[%1.\"%2\"]").arg(o.dataset, o.field) }) {
                    o.dataset.clear();
                    o.field.clear();
                }
            },
            false, QStringLiteral("text %1 %2 %3").arg(ref.page).arg(ref.band).arg(ref.object));
    });

    m_family = named(new QComboBox, tr("Fuente"));
    m_family->setEditable(true);
    m_family->addItems({ QStringLiteral("Arial"), QStringLiteral("Arial Narrow"),
        QStringLiteral("MS Sans Serif"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New") });
    m_points = named(new QSpinBox, tr("Tamaño de la fuente"));
    m_points->setRange(4, 96);
    m_points->setSuffix(QStringLiteral(" pt"));
    m_points->setKeyboardTracking(false);
    auto fontRow = new QHBoxLayout;
    fontRow->addWidget(m_family, 1);
    fontRow->addWidget(m_points);
    addRow(form, tr("&Fuente:"), fontRow, m_family);
    // The editable combo reports every change of its text; an empty text, as when the field is
    // cleared, changes nothing.
    connect(m_family, &QComboBox::currentTextChanged, this, [this](const QString& family) {
        if (!family.isEmpty())
            edit(
                tr("Cambiar fuente"), [&](ReportObject& o) { o.font.family = family; }, true);
    });
    // 10 pt is stored as lround(13.33) = 13 px, and refreshObject shows 13 px as lround(9.75) = 10
    // pt, so whole point sizes survive the round trip.
    connect(m_points, &QSpinBox::valueChanged, this, [this](int points) {
        // Heights are stored in pixels at 96 dpi.
        edit(
            tr("Cambiar tamaño de fuente"),
            [&](ReportObject& o) { o.font.pixelHeight = int(std::lround(points * 96.0 / 72.0)); }, true);
    });
    m_fontColor = colorButton(tr("Color de la fuente"));
    form->addRow(tr("Color:"), m_fontColor);
    textOnly();
    connect(m_fontColor, &ColorButton::chosen, this, [this](const Color& c) {
        edit(
            tr("Cambiar color de la fuente"), [&](ReportObject& o) { o.font.color = c; }, true);
    });

    auto styleRow = new QGridLayout;
    const QString styles[4] = { tr("Negrita"), tr("Cursiva"), tr("Subrayado"), tr("Tachado") };
    for (int i = 0; i < 4; ++i) {
        // Two check boxes per row: i / 2 picks the row and i % 2 the column.
        m_style[i] = named(new QCheckBox(styles[i]), styles[i]);
        styleRow->addWidget(m_style[i], i / 2, i % 2);
        // The label array is captured by copy, so each undo step can be named after its style once
        // this function has returned.
        connect(m_style[i], &QCheckBox::toggled, this, [this, i, styles](bool on) {
            edit(
                styles[i],
                [&](ReportObject& o) {
                    // The flag order bold, italic, underline, strike-out must match the labels and
                    // the order refreshObject reads them in.
                    bool* flag[4] = { &o.font.bold, &o.font.italic, &o.font.underline, &o.font.strikeOut };
                    *flag[i] = on;
                },
                true);
        });
    }
    form->addRow(QString(), styleRow);

    m_hAlign = named(new QComboBox, tr("Alineación horizontal"));
    m_hAlign->addItems({ tr("Izquierda"), tr("Centro"), tr("Derecha"), tr("Justificado") });
    m_vAlign = named(new QComboBox, tr("Alineación vertical"));
    m_vAlign->addItems({ tr("Arriba"), tr("Centro"), tr("Abajo") });
    auto alignRow = new QHBoxLayout;
    alignRow->addWidget(m_hAlign);
    alignRow->addWidget(m_vAlign);
    addRow(form, tr("A&lineación:"), alignRow, m_hAlign);
    textOnly();
    // Both alignments are cast from the index, so the items must stay in the order of the HAlign
    // and VAlign values.
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar alineación"), [&](ReportObject& o) { o.hAlign = HAlign(i); }, true);
    });
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar alineación"), [&](ReportObject& o) { o.vAlign = VAlign(i); }, true);
    });

    m_wordWrap = named(new QCheckBox(tr("Ajustar líneas")), tr("Ajustar líneas"));
    m_centered = named(new QCheckBox(tr("Centrar en la banda")), tr("Centrar en la banda"));
    form->addRow(QString(), m_wordWrap);
    textOnly();
    form->addRow(QString(), m_centered);
    textOnly();
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Ajustar líneas"), [&](ReportObject& o) { o.wordWrap = on; }, true);
    });
    connect(m_centered, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Centrar en la banda"), [&](ReportObject& o) { o.centerInBand = on; }, true);
    });

    m_formatKind = named(new QComboBox, tr("Tipo de formato"));
    m_formatKind->addItems({ tr("Ninguno"), tr("Numérico"), tr("Fecha y hora") });
    m_format = named(new QLineEdit, tr("Formato"));
    m_format->setPlaceholderText(QStringLiteral("%2.2n"));
    auto formatRow = new QHBoxLayout;
    formatRow->addWidget(m_formatKind);
    formatRow->addWidget(m_format, 1);
    addRow(form, tr("F&ormato:"), formatRow, m_formatKind);
    textOnly();
    // The kinds none, numeric and date-time are cast from the index and must follow the
    // DisplayFormat::Kind order.
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar formato"), [&](ReportObject& o) { o.displayFormat.kind = DisplayFormat::Kind(i); },
            true);
    });
    // The format string is saved as typed, untrimmed, once editing finishes, on every selected
    // object of the same kind.
    connect(m_format, &QLineEdit::editingFinished, this, [this] {
        const QString format = m_format->text();
        edit(
            tr("Cambiar formato"), [&](ReportObject& o) { o.displayFormat.format = format; }, true);
    });
    return box;
}

QGroupBox* PropertyPanel::buildFill()
{
    auto box = new QGroupBox(tr("Relleno y marco"));
    auto form = m_fillForm = new QFormLayout(box);
    // The fill must stay the form's first row: refresh hides every row from 1 on for barcodes,
    // leaving them only their fill.
    m_fill = colorButton(tr("Color de relleno"), tr("Sin relleno"));
    form->addRow(tr("Relleno:"), m_fill);
    connect(m_fill, &ColorButton::chosen, this, [this](const Color& c) {
        edit(
            tr("Cambiar relleno"), [&](ReportObject& o) { o.fill = c; }, true);
    });

    auto sidesRow = new QGridLayout;
    const QString sides[4] = { tr("Izquierdo"), tr("Superior"), tr("Derecho"), tr("Inferior") };
    const QString sideNames[4]
        = { tr("Borde izquierdo"), tr("Borde superior"), tr("Borde derecho"), tr("Borde inferior") };
    // The sides run left, top, right, bottom, matching the pointer array below and refreshObject;
    // two per row as with the font styles.
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = named(new QCheckBox(sides[i]), sideNames[i]);
        sidesRow->addWidget(m_frame[i], i / 2, i % 2);
        connect(m_frame[i], &QCheckBox::toggled, this, [this, i](bool on) {
            edit(
                tr("Cambiar marco"),
                [&](ReportObject& o) {
                    bool* side[4] = { &o.frame.left, &o.frame.top, &o.frame.right, &o.frame.bottom };
                    *side[i] = on;
                },
                true);
        });
    }
    // The Bordes mnemonic moves focus to the left side's check box, the first in the grid.
    addRow(form, tr("&Bordes:"), sidesRow, m_frame[0]);
    m_frameWidth = named(new QDoubleSpinBox, tr("Grosor del marco"));
    // The frame width has its own range of 0.1 to 20 with one decimal and is stored as shown, with
    // no millimetre conversion.
    m_frameWidth->setRange(0.1, 20);
    m_frameWidth->setDecimals(1);
    m_frameWidth->setKeyboardTracking(false);
    form->addRow(tr("Grosor:"), m_frameWidth);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        edit(
            tr("Cambiar marco"), [&](ReportObject& o) { o.frame.width = w; }, true);
    });
    m_frameStyle = lineStyles(tr("Estilo del marco"));
    form->addRow(tr("Estilo:"), m_frameStyle);
    connect(m_frameStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar marco"), [&](ReportObject& o) { o.frame.style = LineStyle(i); }, true);
    });
    m_frameColor = colorButton(tr("Color del marco"));
    form->addRow(tr("Color:"), m_frameColor);
    connect(m_frameColor, &ColorButton::chosen, this, [this](const Color& c) {
        edit(
            tr("Cambiar color del marco"), [&](ReportObject& o) { o.frame.color = c; }, true);
    });
    return box;
}

// Line objects get only this box; refreshObject returns right after loading it, so the other boxes
// keep whatever they last showed, hidden.
QGroupBox* PropertyPanel::buildLine()
{
    auto box = new QGroupBox(tr("Línea"));
    auto form = new QFormLayout(box);
    m_lineColor = colorButton(tr("Color de la línea"));
    form->addRow(tr("Color:"), m_lineColor);
    connect(m_lineColor, &ColorButton::chosen, this, [this](const Color& c) {
        edit(
            tr("Cambiar color de la línea"), [&](ReportObject& o) { o.lineColor = c; }, true);
    });
    m_lineWidth = named(new QDoubleSpinBox, tr("Grosor de la línea"));
    m_lineWidth->setRange(0.1, 20);
    m_lineWidth->setDecimals(1);
    m_lineWidth->setKeyboardTracking(false);
    form->addRow(tr("Grosor:"), m_lineWidth);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        edit(
            tr("Cambiar línea"), [&](ReportObject& o) { o.lineWidth = w; }, true);
    });
    m_lineStyle = lineStyles(tr("Estilo de la línea"));
    form->addRow(tr("Estilo:"), m_lineStyle);
    connect(m_lineStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        edit(
            tr("Cambiar línea"), [&](ReportObject& o) { o.lineStyle = LineStyle(i); }, true);
    });
    return box;
}

QGroupBox* PropertyPanel::buildBarcode()
{
    auto box = new QGroupBox(tr("Código de barras"));
    auto form = new QFormLayout(box);
    // NoInsert keeps typed data from joining the list, which holds only the field entries
    // setFields puts there.
    m_barcodeData = named(new QComboBox, tr("Datos del código"));
    m_barcodeData->setEditable(true);
    m_barcodeData->setInsertPolicy(QComboBox::NoInsert);
    m_barcodeData->setToolTip(tr("Un texto fijo, un campo o una expresión entre corchetes"));
    form->addRow(tr("&Datos:"), m_barcodeData);
    // Both a confirmed typed text and a picked field reach setBarcodeData, which skips data equal
    // to what is shown, so one action that raises both signals still makes one step.
    connect(m_barcodeData->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { setBarcodeData(m_barcodeData->currentText()); });
    connect(m_barcodeData, &QComboBox::activated, this,
        [this](int index) { setBarcodeData(m_barcodeData->itemText(index)); });
    m_symbology = named(new QComboBox, tr("Simbología"));
    // Each item carries its symbology value, and refreshObject finds the item by that value, so
    // this list need not follow the enum order.
    for (const Symbology sym :
        { Symbology::Code128, Symbology::Code39, Symbology::Ean13, Symbology::Ean8, Symbology::UpcA,
            Symbology::Interleaved2of5, Symbology::QrCode, Symbology::DataMatrix, Symbology::Pdf417 })
        m_symbology->addItem(symbologyName(sym), int(sym));
    form->addRow(tr("&Simbología:"), m_symbology);
    connect(m_symbology, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto sym = Symbology(m_symbology->itemData(index).toInt());
        edit(
            tr("Cambiar simbología"), [&](ReportObject& o) { o.barcode.symbology = sym; }, true);
    });
    m_showText = named(new QCheckBox(tr("Mostrar el texto legible")), tr("Mostrar el texto legible"));
    form->addRow(QString(), m_showText);
    connect(m_showText, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Mostrar el texto legible"), [&](ReportObject& o) { o.barcode.showText = on; }, true);
    });
    m_rotation = named(new QComboBox, tr("Rotación"));
    // Item data holds the angle in degrees, written to the barcode as is, and found again by
    // findData in refreshObject.
    for (const int degrees : { 0, 90, 180, 270 })
        m_rotation->addItem(QStringLiteral("%1°").arg(degrees), degrees);
    form->addRow(tr("&Rotación:"), m_rotation);
    connect(m_rotation, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int degrees = m_rotation->itemData(index).toInt();
        edit(
            tr("Cambiar rotación"), [&](ReportObject& o) { o.barcode.rotation = degrees; }, true);
    });
    m_barcodeColor = colorButton(tr("Color de las barras"));
    form->addRow(tr("Color:"), m_barcodeColor);
    connect(m_barcodeColor, &ColorButton::chosen, this, [this](const Color& c) {
        edit(
            tr("Cambiar color de las barras"), [&](ReportObject& o) { o.barcode.color = c; }, true);
    });
    return box;
}

QGroupBox* PropertyPanel::buildRichText()
{
    auto box = new QGroupBox(tr("Texto enriquecido"));
    auto form = new QFormLayout(box);
    // Opens RichTextEditor for the first selected object; see editRichText.
    auto open = named(new QPushButton(tr("&Editar texto enriquecido…")), tr("Editar texto enriquecido"));
    form->addRow(open);
    connect(open, &QPushButton::clicked, this, &PropertyPanel::editRichText);
    m_expressions = named(new QCheckBox(tr("Llenar las expresiones entre corchetes")),
        tr("Llenar las expresiones entre corchetes"));
    form->addRow(m_expressions);
    connect(m_expressions, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Cambiar expresiones"), [&](ReportObject& o) { o.expressions = on; }, true);
    });
    const QString gapNames[2] = { tr("Margen interior horizontal"), tr("Margen interior vertical") };
    for (int i = 0; i < 2; ++i) {
        m_gap[i] = millimetres(gapNames[i], 0);
        form->addRow(gapNames[i] + QLatin1Char(':'), m_gap[i]);
        connect(m_gap[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) {
            edit(
                tr("Cambiar margen interior"),
                [&](ReportObject& o) {
                    // The same half-hundredth tolerance as the band height leaves a stored gap
                    // alone when the shown, rounded value is merely confirmed.
                    double& gap = i == 0 ? o.gapX : o.gapY;
                    if (std::abs(gap / kUnitsPerMm - mm) >= 0.005)
                        gap = mm * kUnitsPerMm;
                },
                true);
        });
    }
    return box;
}

QGroupBox* PropertyPanel::buildCrossTab()
{
    auto box = new QGroupBox(tr("Tabla cruzada"));
    auto form = new QFormLayout(box);
    m_crossDataset = named(new QComboBox, tr("Datos de la tabla"));
    m_crossDataset->setEditable(true);
    m_crossDataset->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("&Datos:"), m_crossDataset);
    // An empty or blank dataset name is ignored; a name is set only on the first selected
    // cross-tab, even with several selected.
    auto setDataset = [this](const QString& text) {
        const QString dataset = text.trimmed();
        if (!dataset.isEmpty())
            edit(
                tr("Cambiar datos de la tabla"), [&](ReportObject& o) { o.crossTab.dataset = dataset; },
                false);
    };
    connect(m_crossDataset->lineEdit(), &QLineEdit::editingFinished, this,
        [this, setDataset] { setDataset(m_crossDataset->currentText()); });
    connect(m_crossDataset, &QComboBox::activated, this,
        [this, setDataset](int index) { setDataset(m_crossDataset->itemText(index)); });
    m_totalColumn = named(new QCheckBox(tr("Columna de totales")), tr("Columna de totales"));
    m_totalRow = named(new QCheckBox(tr("Fila de totales")), tr("Fila de totales"));
    form->addRow(m_totalColumn);
    form->addRow(m_totalRow);
    // Totals add a row or column to the schematic, so the box is refitted at once.
    connect(m_totalColumn, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Columna de totales"),
            [&](ReportObject& o) {
                o.crossTab.totalColumn = on;
                fitCrossTab(o);
            },
            true);
    });
    connect(m_totalRow, &QCheckBox::toggled, this, [this](bool on) {
        edit(
            tr("Fila de totales"),
            [&](ReportObject& o) {
                o.crossTab.totalRow = on;
                fitCrossTab(o);
            },
            true);
    });
    const QString sizeNames[2] = { tr("Alto de fila"), tr("Ancho de celda") };
    for (int i = 0; i < 2; ++i) {
        // Row height and cell width start at 1 mm; setCrossTabSize stores them converted to
        // definition units.
        m_crossSize[i] = millimetres(sizeNames[i], 1);
        form->addRow(sizeNames[i] + QLatin1Char(':'), m_crossSize[i]);
        connect(m_crossSize[i], &QDoubleSpinBox::valueChanged, this,
            [this, i](double mm) { setCrossTabSize(i, mm); });
    }
    auto open = named(new QPushButton(tr("Editar &tabla cruzada…")), tr("Editar tabla cruzada"));
    form->addRow(open);
    connect(open, &QPushButton::clicked, this, &PropertyPanel::editCrossTab);
    return box;
}

// Keeps the dataset and its field names for barcode matching, the rich text editor and the
// cross-tab editor.
void PropertyPanel::setFields(const QString& dataset, const QStringList& fields)
{
    m_dataset = dataset;
    m_fieldNames = fields;
    // Saving and restoring the previous flag, rather than clearing it, leaves m_loading as it was
    // if this runs while it is already set.
    const bool loading = std::exchange(m_loading, true);
    m_barcodeData->clear();
    for (const QString& field : fields)
        m_barcodeData->addItem(QStringLiteral("[%1.\"%2\"]").arg(dataset, field));
    m_loading = loading;
    // clear() wiped the combo's edit text too, so refresh writes the selected barcode's data back
    // into it.
    refresh();
}

void PropertyPanel::setBarcodeData(const QString& data)
{
    if (m_loading || m_refs.empty())
        return;
    // With dataset D and fields A and B, confirming [D."B"] binds the barcode to B; any other
    // text, "123" say, stores only lines and no binding.
    const ReportObject* shown = m_document.object(m_refs.front());
    if (!shown || data == barcodeData(*shown))
        return;
    edit(
        tr("Cambiar datos del código"),
        [&](ReportObject& o) {
            o.lines = splitLines(data);
            // A bound field prints instead of the lines, so the binding follows what the data names.
            o.dataset.clear();
            o.field.clear();
            // The match is on the trimmed text and only against the panel's current dataset; a
            // name from another dataset stays plain lines.
            for (const QString& field : m_fieldNames)
                if (data.trimmed() == QStringLiteral("[%1.\"%2\"]").arg(m_dataset, field)) {
                    o.dataset = m_dataset;
                    o.field = field;
                }
        },
        false);
}

void PropertyPanel::setCrossTabSize(int index, double mm)
{
    // Applies to every selected cross-tab of the first one's kind; the box is refitted only when
    // the size really moved past the rounding tolerance.
    edit(
        index == 0 ? tr("Cambiar alto de fila") : tr("Cambiar ancho de celda"),
        [&](ReportObject& o) {
            double& size = index == 0 ? o.crossTab.rowHeight : o.crossTab.cellWidth;
            if (std::abs(size / kUnitsPerMm - mm) >= 0.005) {
                size = mm * kUnitsPerMm;
                fitCrossTab(o);
            }
        },
        true);
}

void PropertyPanel::editRichText()
{
    if (m_refs.empty())
        return;
    const ObjectRef ref = m_refs.front();
    const ReportObject* o = m_document.object(ref);
    if (!o || o->kind != ObjectKind::RichText)
        return;
    // The editor is window-modal through open(), deletes itself when closed, and gets the panel's
    // dataset and fields to offer.
    auto editor = new RichTextEditor(o->richText, o->font, m_dataset, m_fieldNames, m_questions, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The reference and editor are captured, not the object pointer, because the document can be
    // replaced before the dialog is accepted.
    connect(editor, &QDialog::accepted, this, [this, ref, editor] {
        const QString html = editor->html();
        m_document.change(tr("Cambiar texto enriquecido"), [&](ReportDefinition& d) {
            // If the reference no longer points at a rich text object when the dialog is accepted,
            // the copy is left unchanged and no step is pushed.
            if (const ReportObject* now = m_document.object(ref); now && now->kind == ObjectKind::RichText)
                objectOf(d, ref).richText = html;
        });
    });
    editor->open();
}

void PropertyPanel::editCrossTab()
{
    if (m_refs.empty())
        return;
    const ObjectRef ref = m_refs.front();
    const ReportObject* o = m_document.object(ref);
    if (!o || o->kind != ObjectKind::CrossTab)
        return;
    // Fields are offered only when the table reads the panel's dataset; for any other dataset the
    // editor gets an empty list.
    const QStringList fields = o->crossTab.dataset == m_dataset ? m_fieldNames : QStringList();
    auto editor = new CrossTabEditor(o->crossTab, fields, m_questions, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, ref, editor] {
        const CrossTab table = editor->table();
        m_document.change(tr("Editar tabla cruzada"), [&](ReportDefinition& d) {
            // As in editRichText, the check is made against the document at the moment of
            // acceptance, and the box is refitted to the edited table.
            if (const ReportObject* now = m_document.object(ref); now && now->kind == ObjectKind::CrossTab) {
                objectOf(d, ref).crossTab = table;
                fitCrossTab(objectOf(d, ref));
            }
        });
    });
    editor->open();
}

void PropertyPanel::setSelection(const std::vector<ObjectRef>& refs)
{
    // The first reference decides what the panel shows; the rest only widen object edits and the
    // title's count.
    m_refs = refs;
    refresh();
}

void PropertyPanel::setPage(int page)
{
    // Used only when nothing is selected; refresh and editPage then work on this page.
    m_page = page;
    refresh();
}

void PropertyPanel::refresh()
{
    // Every setter below raises its control's change signal; with m_loading set, edit, editBand,
    // editPage, rename and setBarcodeData all return at once.
    m_loading = true;
    // With no selection the reference {m_page, -1, -1} means the page itself, so the page box
    // shows.
    const ObjectRef ref = m_refs.empty() ? ObjectRef { m_page, -1, -1 } : m_refs.front();
    const ReportPage* page = m_document.page(ref.page);
    const Band* band = ref.isPage() ? nullptr : m_document.band(ref);
    const ReportObject* object = ref.isBand() ? nullptr : m_document.object(ref);
    const bool showPage = page && ref.isPage();
    const bool showBand = band && ref.isBand();
    m_pageBox->setVisible(showPage);
    m_bandBox->setVisible(showBand);
    // The position box shows for every kind of object; the kind-specific boxes below decide the
    // rest.
    m_boxBox->setVisible(object);
    const auto is = [object](ObjectKind kind) { return object && object->kind == kind; };
    const bool barcode = is(ObjectKind::Barcode);
    m_textBox->setVisible(is(ObjectKind::Text) || barcode);
    m_textBox->setTitle(barcode ? tr("Fuente del texto legible") : tr("Texto"));
    m_textBox->setAccessibleName(m_textBox->title());
    // For barcodes the text box keeps only the rows textOnly left unmarked, which set the font of
    // the readable text.
    for (int row : m_textOnlyRows)
        m_textForm->setRowVisible(row, !barcode);
    m_fillBox->setVisible(is(ObjectKind::Text) || barcode || is(ObjectKind::RichText));
    m_fillBox->setTitle(barcode ? tr("Relleno") : tr("Relleno y marco"));
    m_fillBox->setAccessibleName(m_fillBox->title());
    for (int row = 1; row < m_fillForm->rowCount(); ++row)
        m_fillForm->setRowVisible(row, !barcode);
    m_lineBox->setVisible(is(ObjectKind::Line));
    m_barcodeBox->setVisible(barcode);
    m_richBox->setVisible(is(ObjectKind::RichText));
    m_crossBox->setVisible(is(ObjectKind::CrossTab));
    // The name field is disabled when the reference finds nothing, such as a page index past the
    // end.
    m_name->setEnabled(showPage || showBand || object);

    QString name;
    QString title = tr("Sin página");
    if (object) {
        name = object->name;
        // Text objects bound to a field are titled Dato, unbound ones Texto, and every other kind
        // uses its kind name.
        title = object->kind != ObjectKind::Text ? objectKindName(object->kind)
            : object->field.isEmpty()            ? tr("Texto")
                                                 : tr("Dato");
        if (m_refs.size() > 1)
            title = tr("%1 (y %n más)", nullptr, int(m_refs.size()) - 1).arg(title);
        refreshObject(*object);
    } else if (showBand) {
        name = band->name;
        title = tr("Banda: %1").arg(bandKindName(band->kind));
        refreshBand(*band);
    } else if (showPage) {
        name = page->name;
        // The page number shown counts from 1: index 0 of 3 pages reads "Página 1 de 3".
        title = tr("Página %1 de %2").arg(ref.page + 1).arg(m_document.definition().pages.size());
        refreshPage(*page);
    }
    m_title->setText(title);
    m_name->setText(name);
    // Set false outright, not restored, so a refresh reached while setFields holds m_loading ends
    // its suppression early.
    m_loading = false;
}

void PropertyPanel::refreshPage(const ReportPage& page)
{
    const int paper = m_paper->findData(page.paperCode);
    // An unknown code, or 0, selects the last item, the custom paper.
    m_paper->setCurrentIndex(paper >= 0 ? paper : m_paper->count() - 1);
    m_orientation->setCurrentIndex(page.orientation == Orientation::Landscape ? 1 : 0);
    m_paperSize[0]->setValue(page.paperWidth);
    m_paperSize[1]->setValue(page.paperHeight);
    const double margins[4] = { page.marginLeft, page.marginRight, page.marginTop, page.marginBottom };
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
}

void PropertyPanel::refreshBand(const Band& band)
{
    m_bandHeight->setValue(band.height / kUnitsPerMm);
    m_bandVisible->setChecked(band.visible);
    m_newPage->setChecked(band.startNewPage);
    const bool group = band.kind == BandKind::GroupHeader;
    // Condition and reprint apply only to group headers, the dataset only to master data; the
    // fields are still filled for other bands, hidden.
    m_bandForm->setRowVisible(m_condition, group);
    m_bandForm->setRowVisible(m_reprint, group);
    m_bandForm->setRowVisible(m_bandDataset, band.kind == BandKind::MasterData);
    m_condition->setText(band.condition);
    m_reprint->setChecked(band.reprintOnNewPage);
    m_bandDataset->setText(band.dataset);
}

void PropertyPanel::refreshObject(const ReportObject& o)
{
    // Positions are stored in definition units and shown in millimetres.
    const double box[4] = { o.left, o.top, o.width, o.height };
    for (int i = 0; i < 4; ++i)
        m_box[i]->setValue(box[i] / kUnitsPerMm);
    if (o.kind == ObjectKind::Line) {
        m_lineColor->setColor(o.lineColor);
        m_lineWidth->setValue(o.lineWidth);
        m_lineStyle->setCurrentIndex(int(o.lineStyle));
        return;
    }
    // Comparing lines, not text, keeps a line break just typed at the end.
    if (splitLines(m_text->toPlainText()) != o.lines)
        m_text->setPlainText(o.lines.join(QLatin1Char('\n')));
    // Every non-line object fills all the text, fill, barcode, rich text and cross-tab controls,
    // even those refresh keeps hidden for its kind.
    m_family->setCurrentText(o.font.family);
    m_points->setValue(int(std::lround(o.font.pixelHeight * 72.0 / 96.0)));
    m_fontColor->setColor(o.font.color);
    const bool styles[4] = { o.font.bold, o.font.italic, o.font.underline, o.font.strikeOut };
    for (int i = 0; i < 4; ++i)
        m_style[i]->setChecked(styles[i]);
    m_hAlign->setCurrentIndex(int(o.hAlign));
    m_vAlign->setCurrentIndex(int(o.vAlign));
    m_wordWrap->setChecked(o.wordWrap);
    m_centered->setChecked(o.centerInBand);
    m_formatKind->setCurrentIndex(int(o.displayFormat.kind));
    m_format->setText(o.displayFormat.format);
    m_fill->setColor(o.fill);
    const bool sides[4] = { o.frame.left, o.frame.top, o.frame.right, o.frame.bottom };
    for (int i = 0; i < 4; ++i)
        m_frame[i]->setChecked(sides[i]);
    m_frameWidth->setValue(o.frame.width);
    m_frameStyle->setCurrentIndex(int(o.frame.style));
    m_frameColor->setColor(o.frame.color);

    // Skipped only when the field has focus and already shows this data, so refreshing while the
    // user types does not reset the cursor.
    if (!m_barcodeData->hasFocus() || m_barcodeData->currentText() != barcodeData(o))
        m_barcodeData->setEditText(barcodeData(o));
    // A symbology missing from the list gives -1, which leaves no item selected.
    m_symbology->setCurrentIndex(m_symbology->findData(int(o.barcode.symbology)));
    m_showText->setChecked(o.barcode.showText);
    m_rotation->setCurrentIndex(m_rotation->findData(o.barcode.rotation));
    m_barcodeColor->setColor(o.barcode.color);

    m_expressions->setChecked(o.expressions);
    m_gap[0]->setValue(o.gapX / kUnitsPerMm);
    m_gap[1]->setValue(o.gapY / kUnitsPerMm);

    const CrossTab& x = o.crossTab;
    // The list is rebuilt from the definition's datasets each time; the edit text then shows the
    // table's own dataset, listed or not.
    m_crossDataset->clear();
    m_crossDataset->addItems(m_document.definition().datasets);
    m_crossDataset->setEditText(x.dataset);
    m_totalColumn->setChecked(x.totalColumn);
    m_totalRow->setChecked(x.totalRow);
    m_crossSize[0]->setValue(x.rowHeight / kUnitsPerMm);
    m_crossSize[1]->setValue(x.cellWidth / kUnitsPerMm);
}

void PropertyPanel::rename()
{
    // Ignores the editingFinished that setText or focus moves can raise while refresh is loading.
    if (m_loading)
        return;
    const QString name = m_name->text().trimmed();
    const ObjectRef self = m_refs.empty() ? ObjectRef { m_page, -1, -1 } : m_refs.front();
    // An empty or taken name puts back the stored one through refresh; only a taken name also
    // warns, since an empty one is plainly not kept.
    if (name.isEmpty() || m_document.nameTaken(name, self)) {
        refresh();
        if (!name.isEmpty())
            m_questions.error(
                this, tr("Ya hay un componente llamado «%1»; cada nombre ha de ser único.").arg(name));
        return;
    }
    // Pages and bands go through their own editors; an object rename touches only the first
    // selected object, as one name cannot be shared.
    if (self.isPage())
        editPage(tr("Cambiar nombre"), [&](ReportPage& p) { p.name = name; });
    else if (self.isBand())
        editBand(tr("Cambiar nombre"), [&](Band& b) { b.name = name; });
    else
        edit(
            tr("Cambiar nombre"), [&](ReportObject& o) { o.name = name; }, false);
}

void PropertyPanel::edit(const QString& text, const std::function<void(ReportObject&)>& change,
    bool allSelected, const QString& mergeKey)
{
    // Nothing happens unless the first reference names an existing object; its kind decides which
    // selected objects the edit reaches.
    if (m_loading || m_refs.empty() || !m_document.object(m_refs.front()))
        return;
    // Working on a copy keeps the loop's references fixed even if m_refs is replaced while the
    // change runs.
    const auto refs = m_refs;
    const ObjectKind kind = m_document.object(refs.front())->kind;
    m_document.change(
        text,
        [&](ReportDefinition& d) {
            for (const auto& ref : refs) {
                // Band references in the selection are skipped whatever allSelected says.
                if (ref.isBand())
                    continue;
                ReportObject& o = objectOf(d, ref);
                // Objects of another kind are passed over, so a text colour never lands on a line
                // that shares the selection.
                if (o.kind == kind)
                    change(o);
                // With allSelected false, the loop stops after the first object, which is always
                // the first reference because it was checked above.
                if (!allSelected)
                    break;
            }
        },
        mergeKey);
}

void PropertyPanel::editBand(const QString& text, const std::function<void(Band&)>& change)
{
    // Applies only when the first reference is a band that exists; other selected items never
    // change.
    if (m_loading || m_refs.empty() || !m_refs.front().isBand() || !m_document.band(m_refs.front()))
        return;
    const ObjectRef ref = m_refs.front();
    m_document.change(text, [&](ReportDefinition& d) { change(bandOf(d, ref)); });
}

void PropertyPanel::editPage(const QString& text, const std::function<void(ReportPage&)>& change)
{
    // Applies only with an empty selection, that is when the page box is the one shown.
    if (m_loading || !m_refs.empty() || !m_document.page(m_page))
        return;
    // The index is copied so the edit touches the page that was current when it was asked for.
    const int page = m_page;
    m_document.change(text, [&](ReportDefinition& d) { change(d.pages[std::size_t(page)]); });
}

void PropertyPanel::setBox(int index, double mm)
{
    // Converted once to definition units; only the first selected object moves or resizes.
    const double units = mm * kUnitsPerMm;
    edit(
        tr("Cambiar posición"),
        [&](ReportObject& o) {
            double* box[4] = { &o.left, &o.top, &o.width, &o.height };
            // A value as shown (two decimals) would otherwise overwrite the stored one on every refresh.
            if (std::abs(*box[index] / kUnitsPerMm - mm) >= 0.005)
                *box[index] = units;
        },
        false);
}

} // namespace quelvar::report
