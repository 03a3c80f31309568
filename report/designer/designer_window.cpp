/*
 * Runs the report designer: a modal dialog that edits a `ReportComponent`'s definition through a
 * `DesignDocument`, shown by a `DesignScene` in a graphics view. The constructor embeds a
 * `QMainWindow` for menus, tool bars, docks and a status bar, builds the view, rulers, page tabs,
 * property panel and field list, and creates the actions through `buildActions`. Document changes
 * drive `syncPages` and `showSelection`, which keep the tabs, status text and enabled actions in
 * step. `m_saved` holds the last saved or opened definition; `done` writes it back into the
 * component, so edits that were never saved do not leave the dialog. `QtDesignerQuestions`
 * supplies the file, colour, error and unsaved-changes prompts when the context brings none.
 */
#include "designer_window.h"

#include "design_objects.h"
#include "design_scene.h"
#include "designer_icons.h"
#include "error.h"
#include "property_panel.h"
#include "ruler.h"
#include "sales_query.h"
#include "template_file.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quelvar::report {

namespace {

    // The single dataset name used by field drags, the field list title, the property panel's
    // field list and barcode bindings.
    const QString kDataset = QStringLiteral("frxDBDataset1");

    // Dragging a field carries the data text that a drop turns into an object.
    class FieldList : public QListWidget {
    public:
        using QListWidget::QListWidget;

    protected:
        // Only the first dragged item is carried, and an empty list gives no drag data.
        QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
        {
            return items.isEmpty() ? nullptr : fieldMimeData(kDataset, items.front()->text());
        }
    };

    // A palette tool: a click inserts into the selected band, a drag places the object where it
    // is dropped.
    class PaletteButton : public QToolButton {
    public:
        // The action becomes the button's default action, so a plain click triggers the insertion;
        // kind is what a drag carries.
        PaletteButton(QAction* action, ObjectKind kind)
            : m_kind(kind)
        {
            setDefaultAction(action);
            setAutoRaise(true);
            setAccessibleName(action->iconText());
        }

    protected:
        // Remembers where the left button went down, so a later move can be measured against the
        // drag distance.
        void mousePressEvent(QMouseEvent* event) override
        {
            if (event->button() == Qt::LeftButton)
                m_pressedAt = event->position().toPoint();
            QToolButton::mousePressEvent(event);
        }
        void mouseMoveEvent(QMouseEvent* event) override
        {
            // The button acts as an ordinary tool button until the left button is held and the
            // pointer has moved at least startDragDistance, measured as a Manhattan length. A
            // disabled button never starts a drag.
            if (!(event->buttons() & Qt::LeftButton) || !isEnabled()
                || (event->position().toPoint() - m_pressedAt).manhattanLength()
                    < QApplication::startDragDistance()) {
                QToolButton::mouseMoveEvent(event);
                return;
            }
            // Clears the pressed look before the drag takes over the mouse.
            setDown(false);
            auto drag = new QDrag(this);
            drag->setMimeData(objectMimeData(m_kind));
            drag->setPixmap(icon().pixmap(24, 24));
            // exec blocks until the drop ends; only a copy is offered, so the palette tool itself
            // is never moved.
            drag->exec(Qt::CopyAction);
        }

    private:
        ObjectKind m_kind;
        QPoint m_pressedAt;
    };

    // The order of entries in the Band menu.
    const BandKind kBandKinds[] = { BandKind::ReportTitle, BandKind::PageHeader, BandKind::GroupHeader,
        BandKind::MasterData, BandKind::GroupFooter, BandKind::ReportSummary, BandKind::PageFooter };

    // Zoom percentages listed in the zoom box after its first entry, "page width".
    const int kZoomSteps[] = { 50, 75, 100, 125, 150, 200, 300 };

    // Text, and any value the switch does not return for, falls through to the "Texto" label.
    QString fieldTypeName(FieldType type)
    {
        switch (type) {
        case FieldType::Integer:
            return QObject::tr("Número entero");
        case FieldType::Decimal:
            return QObject::tr("Número decimal");
        case FieldType::Date:
            return QObject::tr("Fecha");
        case FieldType::Text:
            break;
        }
        return QObject::tr("Texto");
    }

    // Builds an action with a designer icon. The plain text drops '&' mnemonic marks and the
    // ellipsis; for example "&Abrir…" becomes "Abrir". The plain text serves as icon text, which
    // palette buttons use as their accessible name, and as the tooltip when none is given.
    QAction* action(QObject* owner, DesignerIcon icon, const QString& text, const QString& tip = {})
    {
        auto a = new QAction(designerIcon(icon), text, owner);
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        plain.remove(QChar(0x2026));
        a->setIconText(plain);
        a->setToolTip(tip.isEmpty() ? plain : tip);
        return a;
    }

    // Each bar gets an object name, which QMainWindow needs to tell bars apart when it saves its
    // state, and a fixed 22-pixel icon size.
    QToolBar* toolBar(QMainWindow* main, const QString& name, const QString& objectName)
    {
        auto bar = main->addToolBar(name);
        bar->setObjectName(objectName);
        bar->setAccessibleName(name);
        bar->setIconSize(QSize(22, 22));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return bar;
    }

} // namespace

// m_saved starts as a copy of the component's definition, so closing without saving puts back
// exactly what came in. The scene and view exist before buildActions, which reads the scene's
// snapping state and fills the view's context menu. The document is reset only after the
// connections are made, so any change signal the reset sends reaches syncPages and showSelection.
DesignerWindow::DesignerWindow(ReportComponent& component, const DesignerContext& context, QWidget* parent)
    : QDialog(parent)
    , m_component(component)
    , m_context(context)
    , m_saved(component.definition)
{
    setAccessibleName(tr("Diseñador de informes"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 900);

    // A main window inside the dialog gives menus, tool bars, docks and a status bar to a modal window.
    auto main = new QMainWindow;
    // Clearing the window flags makes the main window an ordinary child widget instead of a second
    // top-level window.
    main->setWindowFlags(Qt::Widget);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);

    m_scene = new DesignScene(m_document, this);
    m_view = new QGraphicsView(m_scene);
    m_view->setAccessibleName(tr("Página de diseño"));
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Shapes are drawn without antialiasing, but text keeps it.
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setRenderHint(QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    // Only what lies wholly inside the frame is picked, so a frame drawn over a few objects does
    // not also pick the bands it crosses.
    m_view->setRubberBandSelectionMode(Qt::ContainsItemShape);
    m_view->setAcceptDrops(true);
    m_view->setFrameShape(QFrame::NoFrame);
    // The filter catches Ctrl+wheel on the viewport for zooming; see eventFilter.
    m_view->viewport()->installEventFilter(this);

    m_tabs = new QTabBar;
    m_tabs->setAccessibleName(tr("Páginas del informe"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Index 0 is the horizontal ruler and index 1 the vertical one; the pointer marker and the
    // zoom code rely on this order.
    m_rulers[0] = new Ruler(Qt::Horizontal, *m_view);
    m_rulers[1] = new Ruler(Qt::Vertical, *m_view);
    auto corner = new QWidget;
    // The corner fills the empty grid cell where the two rulers meet: vertical ruler width by
    // horizontal ruler height.
    corner->setFixedSize(m_rulers[1]->sizeHint().width(), m_rulers[0]->sizeHint().height());
    corner->setAutoFillBackground(true);
    auto centre = new QWidget;
    auto centreLayout = new QGridLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    centreLayout->addWidget(corner, 0, 0);
    centreLayout->addWidget(m_rulers[0], 0, 1);
    centreLayout->addWidget(m_rulers[1], 1, 0);
    centreLayout->addWidget(m_view, 1, 1);
    centreLayout->addWidget(m_tabs, 2, 0, 1, 2);
    centreLayout->setRowStretch(1, 1);
    centreLayout->setColumnStretch(1, 1);
    main->setCentralWidget(centre);

    // The panel gets the same question provider, so its dialogs go through the same prompts as the
    // window's.
    m_properties = new PropertyPanel(m_document, questions());
    auto scroll = new QScrollArea;
    scroll->setAccessibleName(tr("Propiedades"));
    scroll->setWidget(m_properties);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width leaves room for the vertical scroll bar, as horizontal scrolling is turned off.
    scroll->setMinimumWidth(
        m_properties->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    auto propertiesDock = new QDockWidget(tr("Propiedades"));
    propertiesDock->setObjectName(QStringLiteral("properties"));
    // Docks can only be moved, not closed or floated.
    propertiesDock->setFeatures(QDockWidget::DockWidgetMovable);
    propertiesDock->setWidget(scroll);
    main->addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    m_fields = new FieldList;
    m_fields->setAccessibleName(tr("Campos de %1").arg(kDataset));
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    m_fields->setAlternatingRowColors(true);
    std::vector<FieldDef> fields;
    // Fields come from the context's data when there is any; otherwise the sales record fields are
    // listed.
    if (m_context.data)
        for (int i = 0; i < m_context.data->fieldCount(); ++i)
            fields.push_back(m_context.data->field(i));
    else
        fields = salesRecordFields();
    QStringList fieldNames;
    for (const auto& field : fields)
        fieldNames << field.name;
    m_properties->setFields(kDataset, fieldNames);
    for (const auto& field : fields) {
        auto item = new QListWidgetItem(field.name, m_fields);
        item->setToolTip(
            tr("%1: %2. Arrástrelo a una banda para imprimirlo.").arg(field.name, fieldTypeName(field.type)));
    }
    // Without a mouse, Enter on a field puts it into the selected band, or into the selected barcode.
    connect(m_fields, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // When the first selected item is a barcode, Enter binds it to the field instead of
        // inserting a text. Otherwise the field goes to the target band's origin, and nothing
        // happens when there is no band.
        const auto selected = m_scene->selectionOrder();
        if (const ReportObject* o = selected.empty() ? nullptr : m_document.object(selected.front());
            o && o->kind == ObjectKind::Barcode) {
            m_scene->bindBarcode(selected.front(), kDataset, item->text());
            return;
        }
        const ObjectRef band = targetBand();
        if (m_document.band(band))
            m_scene->dropField(kDataset, item->text(), m_scene->bandOrigin(band));
    });
    auto dataDock = new QDockWidget(tr("Datos: %1").arg(kDataset));
    dataDock->setObjectName(QStringLiteral("data"));
    dataDock->setFeatures(QDockWidget::DockWidgetMovable);
    dataDock->setWidget(m_fields);
    main->addDockWidget(Qt::LeftDockWidgetArea, dataDock);
    // The field list starts 150 pixels wide and the property panel 320.
    main->resizeDocks({ dataDock, propertiesDock }, { 150, 320 }, Qt::Horizontal);

    m_pointer = new QLabel;
    m_pointer->setAccessibleName(tr("Posición del puntero"));
    m_pointer->setMinimumWidth(170);
    m_selection = new QLabel;
    m_selection->setAccessibleName(tr("Selección"));
    // The selection text takes the free space, and the pointer position stays at the right.
    main->statusBar()->addWidget(m_selection, 1);
    main->statusBar()->addPermanentWidget(m_pointer);

    // buildActions also creates m_zoom, which scaleAround and fitPageWidth write to.
    buildActions(main);

    connect(m_scene, &QGraphicsScene::selectionChanged, this, &DesignerWindow::showSelection);
    // A double click on an object moves focus to its editor in the property panel. A missing
    // object is treated as a Line and does nothing.
    connect(m_scene, &DesignScene::contentEditRequested, this, [this](ObjectRef ref) {
        const ReportObject* o = m_document.object(ref);
        switch (o ? o->kind : ObjectKind::Line) {
        case ObjectKind::Text:
            m_properties->textEdit()->setFocus();
            m_properties->textEdit()->selectAll();
            break;
        case ObjectKind::Barcode:
            m_properties->barcodeDataEdit()->setFocus();
            m_properties->barcodeDataEdit()->lineEdit()->selectAll();
            break;
        case ObjectKind::RichText:
            m_properties->editRichText();
            break;
        case ObjectKind::CrossTab:
            m_properties->editCrossTab();
            break;
        case ObjectKind::Line:
            break;
        }
    });
    // The scene reports the pointer in millimetres; the ruler markers use internal units, mm ×
    // kUnitsPerMm.
    connect(m_scene, &DesignScene::pointerMoved, this, [this](QPointF mm) {
        m_rulers[0]->setMarker(mm.x() * kUnitsPerMm);
        m_rulers[1]->setMarker(mm.y() * kUnitsPerMm);
        m_pointer->setText(tr("X: %1 mm  Y: %2 mm")
                               .arg(QLocale().toString(mm.x(), 'f', 1), QLocale().toString(mm.y(), 'f', 1)));
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int page) {
        // The tab bar reports -1 when it has no tabs left.
        if (page < 0)
            return;
        m_scene->setPage(page);
        m_properties->setPage(m_scene->page());
        // The new page may have another width, so a fitted zoom is computed again.
        if (m_fitWidth)
            fitPageWidth();
    });
    connect(&m_document, &DesignDocument::changed, this, [this] {
        syncPages();
        showSelection();
    });
    // Setting the tab index emits currentChanged, which switches the scene to that page.
    connect(&m_document, &DesignDocument::pageTouched, m_tabs, &QTabBar::setCurrentIndex);
    // Keeps the "[*]" modified marker in the title in step with the undo stack's clean state.
    connect(&m_document.undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    m_document.reset(component.definition);
    updateTitle();
    m_view->setFocus();
}

DesignerWindow::~DesignerWindow()
{
    // The panels go before the scene, which still reports its selection while it empties.
    m_scene->disconnect(this);
}

// Creates every action once and places the same QAction objects in the menus, tool bars and view
// context menu, so they share enabled state and shortcuts. Its last step stores the groups that
// updateActions enables by selection.
void DesignerWindow::buildActions(QMainWindow* main)
{
    QUndoStack& undo = m_document.undoStack();

    auto open = action(this, DesignerIcon::Open, tr("&Abrir…"), tr("Abrir una plantilla (Ctrl+O)"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &DesignerWindow::openTemplate);
    auto save = action(this, DesignerIcon::Save, tr("&Guardar"), tr("Guardar la plantilla (Ctrl+S)"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &DesignerWindow::save);
    auto saveAs = new QAction(tr("Guardar &como…"), this);
    saveAs->setShortcut(QKeySequence::SaveAs);
    connect(saveAs, &QAction::triggered, this, &DesignerWindow::saveAs);
    m_preview
        = action(this, DesignerIcon::Preview, tr("&Vista previa"), tr("Vista previa con los datos (Ctrl+P)"));
    m_preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Preview needs both data to run with and a preview callback.
    m_preview->setEnabled(m_context.data && m_context.preview);
    connect(m_preview, &QAction::triggered, this, [this] {
        // Only errors of type Error are reported in a message box; any other exception propagates.
        try {
            m_context.preview(m_document.definition());
        } catch (const Error& e) {
            questions().error(this, e.message());
        }
    });
    auto close = new QAction(tr("&Cerrar"), this);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // The undo stack's own actions keep their enabled state and text in step with the stack.
    auto undoAction = undo.createUndoAction(this, tr("&Deshacer"));
    undoAction->setIcon(designerIcon(DesignerIcon::Undo));
    undoAction->setShortcut(QKeySequence::Undo);
    auto redoAction = undo.createRedoAction(this, tr("&Rehacer"));
    redoAction->setIcon(designerIcon(DesignerIcon::Redo));
    redoAction->setShortcuts({ QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y) });
    auto cut = action(this, DesignerIcon::Cut, tr("Cor&tar"));
    cut->setShortcut(QKeySequence::Cut);
    connect(cut, &QAction::triggered, this, &DesignerWindow::cutSelection);
    auto copy = action(this, DesignerIcon::Copy, tr("&Copiar"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &DesignerWindow::copySelection);
    auto paste = action(this, DesignerIcon::Paste, tr("&Pegar"));
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, &DesignerWindow::paste);
    auto remove = action(this, DesignerIcon::Delete, tr("&Eliminar"));
    remove->setShortcut(QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, &DesignerWindow::deleteSelection);
    auto all = new QAction(tr("Seleccionar &todo"), this);
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, &DesignerWindow::selectAll);
    auto removePage = new QAction(tr("Eliminar &página"), this);
    connect(removePage, &QAction::triggered, this, &DesignerWindow::deletePage);

    auto text
        = action(this, DesignerIcon::Text, tr("&Texto"), tr("Insertar un texto en la banda seleccionada"));
    connect(text, &QAction::triggered, this, &DesignerWindow::addText);
    auto line
        = action(this, DesignerIcon::Line, tr("&Línea"), tr("Insertar una línea en la banda seleccionada"));
    connect(line, &QAction::triggered, this, &DesignerWindow::addLine);
    // Each object action inserts its kind into the selected band through insertObject.
    auto objectAction = [this](ObjectKind kind, DesignerIcon icon, const QString& text, const QString& tip) {
        auto a = action(this, icon, text, tip);
        connect(a, &QAction::triggered, this, [this, kind] { insertObject(kind); });
        return a;
    };
    auto barcode = objectAction(ObjectKind::Barcode, DesignerIcon::Barcode, tr("&Código de barras"),
        tr("Insertar un código de barras en la banda seleccionada"));
    auto richText = objectAction(ObjectKind::RichText, DesignerIcon::RichText, tr("Texto &enriquecido"),
        tr("Insertar un texto enriquecido en la banda seleccionada"));
    auto crossTab = objectAction(ObjectKind::CrossTab, DesignerIcon::CrossTab, tr("Tabla cru&zada"),
        tr("Insertar una tabla cruzada en la banda seleccionada"));
    // Text and line are listed with the other kinds, so every insert tool can also be dragged from
    // the palette.
    const std::pair<QAction*, ObjectKind> palette[]
        = { { text, ObjectKind::Text }, { line, ObjectKind::Line }, { barcode, ObjectKind::Barcode },
              { richText, ObjectKind::RichText }, { crossTab, ObjectKind::CrossTab } };
    auto page = action(this, DesignerIcon::Page, tr("&Página"), tr("Insertar una página"));
    connect(page, &QAction::triggered, this, &DesignerWindow::addPage);
    auto bandMenu = new QMenu(tr("&Banda"), this);
    bandMenu->setIcon(designerIcon(DesignerIcon::Band));
    for (const BandKind kind : kBandKinds)
        bandMenu->addAction(bandKindName(kind), this, [this, kind] { addBand(kind); });

    const std::tuple<Edge, DesignerIcon, QString> edges[] = {
        { Edge::Left, DesignerIcon::AlignLeft, tr("Alinear bordes izquierdos") },
        { Edge::Right, DesignerIcon::AlignRight, tr("Alinear bordes derechos") },
        { Edge::Top, DesignerIcon::AlignTop, tr("Alinear bordes superiores") },
        { Edge::Bottom, DesignerIcon::AlignBottom, tr("Alinear bordes inferiores") },
        { Edge::CenterHorizontally, DesignerIcon::AlignCenter, tr("Centrar horizontalmente") },
        { Edge::CenterVertically, DesignerIcon::AlignMiddle, tr("Centrar verticalmente") },
    };
    QList<QAction*> alignActions;
    for (const auto& [edge, icon, name] : edges) {
        auto a = action(this, icon, name);
        // The structured binding is copied into the lambda through an init capture, as structured
        // bindings cannot be captured directly before C++20.
        connect(a, &QAction::triggered, this, [this, edge = edge] { align(edge); });
        alignActions << a;
    }
    auto sameWidth = action(this, DesignerIcon::SameWidth, tr("Igualar ancho"));
    connect(sameWidth, &QAction::triggered, this, [this] { sameSize(Extent::Width); });
    auto sameHeight = action(this, DesignerIcon::SameHeight, tr("Igualar alto"));
    connect(sameHeight, &QAction::triggered, this, [this] { sameSize(Extent::Height); });
    auto front = action(this, DesignerIcon::Front, tr("Traer al &frente"));
    connect(front, &QAction::triggered, this, [this] { bringToFront(true); });
    auto back = action(this, DesignerIcon::Back, tr("Enviar al &fondo"));
    connect(back, &QAction::triggered, this, [this] { bringToFront(false); });
    m_snap = action(
        this, DesignerIcon::Grid, tr("Ajustar a la &cuadrícula"), tr("Ajustar a la cuadrícula de 1 mm"));
    m_snap->setCheckable(true);
    m_snap->setChecked(m_scene->snapping());
    // The grid check box starts from the scene's snapping state and passes every toggle back to
    // it.
    connect(m_snap, &QAction::toggled, m_scene, &DesignScene::setSnapping);

    auto bar = main->menuBar();
    auto fileMenu = bar->addMenu(tr("&Archivo"));
    fileMenu->addActions({ open, save, saveAs });
    fileMenu->addSeparator();
    fileMenu->addAction(m_preview);
    fileMenu->addSeparator();
    fileMenu->addAction(close);
    auto editMenu = bar->addMenu(tr("&Editar"));
    editMenu->addActions({ undoAction, redoAction });
    editMenu->addSeparator();
    editMenu->addActions({ cut, copy, paste, remove });
    editMenu->addSeparator();
    editMenu->addActions({ all, removePage });
    auto insertMenu = bar->addMenu(tr("&Insertar"));
    insertMenu->addActions({ text, line, barcode, richText, crossTab });
    insertMenu->addMenu(bandMenu);
    insertMenu->addAction(page);
    auto arrangeMenu = bar->addMenu(tr("&Organizar"));
    arrangeMenu->addActions(alignActions);
    arrangeMenu->addSeparator();
    arrangeMenu->addActions({ sameWidth, sameHeight });
    arrangeMenu->addSeparator();
    arrangeMenu->addActions({ front, back });
    auto viewMenu = bar->addMenu(tr("&Ver"));
    viewMenu->addAction(m_snap);
    viewMenu->addSeparator();
    // Each step multiplies or divides by 1.25: 100 % becomes 125 %, then 156 %. setZoom clamps the
    // result.
    auto zoomIn = viewMenu->addAction(tr("&Acercar"), this, [this] { setZoom(zoom() * 1.25); });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    auto zoomOut = viewMenu->addAction(tr("A&lejar"), this, [this] { setZoom(zoom() / 1.25); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    // Sets m_fitWidth, so later page switches and showing the window fit the width again.
    viewMenu->addAction(tr("Ancho de &página"), this, [this] {
        m_fitWidth = true;
        fitPageWidth();
    });

    auto standard = toolBar(main, tr("Estándar"), QStringLiteral("standard"));
    standard->addActions({ open, save, m_preview });
    standard->addSeparator();
    standard->addActions({ undoAction, redoAction });
    standard->addSeparator();
    standard->addActions({ cut, copy, paste, remove });
    standard->addSeparator();
    // Item 0 is "page width"; the others carry their percentage as item data.
    m_zoom = new QComboBox;
    m_zoom->setAccessibleName(tr("Zoom"));
    m_zoom->setToolTip(tr("Zoom (Ctrl + rueda del ratón)"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->addItem(tr("Ancho de página"));
    for (int step : kZoomSteps)
        m_zoom->addItem(QStringLiteral("%1 %").arg(step), step);
    m_zoom->setMinimumContentsLength(12);
    standard->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        // Index 0 fits the width; any other index divides its data by 100, so "150 %" gives 1.5.
        if (index == 0) {
            m_fitWidth = true;
            fitPageWidth();
        } else {
            setZoom(m_zoom->itemData(index).toInt() / 100.0);
        }
    });
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // A typed "80 %" loses its '%' and is parsed in the current locale as 80, giving 0.8. Text
        // that does not parse, or a value of zero or less, rewrites the box with the current zoom.
        QString typed = m_zoom->lineEdit()->text();
        typed.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = QLocale().toDouble(typed.trimmed(), &ok);
        if (ok && percent > 0)
            setZoom(percent / 100.0);
        else
            setZoom(zoom());
    });

    auto insert = toolBar(main, tr("Insertar"), QStringLiteral("insert"));
    for (const auto& [a, kind] : palette)
        insert->addWidget(new PaletteButton(a, kind));
    // The band button opens its menu on any press, as it has no action of its own.
    auto bandButton = new QToolButton;
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bandButton->setIcon(bandMenu->icon());
    bandButton->setToolTip(tr("Insertar una banda"));
    bandButton->setAccessibleName(tr("Banda"));
    insert->addWidget(bandButton);
    insert->addAction(page);

    auto arrange = toolBar(main, tr("Organizar"), QStringLiteral("arrange"));
    arrange->addActions(alignActions);
    arrange->addSeparator();
    arrange->addActions({ sameWidth, sameHeight, front, back });
    arrange->addSeparator();
    arrange->addAction(m_snap);

    // Groups used by updateActions: delete needs any selection, the object tools one object,
    // alignment and same size two, paste and insertion a band.
    m_delete = remove;
    m_onObjects = { cut, copy, front, back };
    m_onTwoObjects = alignActions;
    m_onTwoObjects << sameWidth << sameHeight;
    m_paste = paste;
    m_onBand = { text, line, barcode, richText, crossTab };
    m_deletePage = removePage;

    // The right-click menu on the page is built from the view's own actions, with separator
    // actions between the groups.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto separator = [this] {
        auto s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    m_view->addActions({ cut, copy, paste, remove, separator(), front, back, separator(), text, line, barcode,
        richText, crossTab });
}

// Uses the context's provider when it has one. Otherwise a Qt-based one is created the first time
// it is needed and kept for the window's lifetime.
DesignerQuestions& DesignerWindow::questions()
{
    if (m_context.questions)
        return *m_context.questions;
    if (!m_ownQuestions)
        m_ownQuestions = std::make_unique<QtDesignerQuestions>();
    return *m_ownQuestions;
}

bool DesignerWindow::isModified() const
{
    // The const_cast reaches undoStack() from this const method; the stack is only read.
    return !const_cast<DesignDocument&>(m_document).undoStack().isClean();
}

// The view scale is uniform, so the horizontal factor stands for both axes.
double DesignerWindow::zoom() const { return m_view->transform().m11(); }

// With nothing selected, the scene point at the viewport's top-left corner stays in place. With a
// selection, the view scales around its centre and then centres on the union of the selected
// items' bounds.
void DesignerWindow::setZoom(double scale)
{
    const auto picked = m_scene->selectedItems();
    if (picked.isEmpty()) {
        scaleAround(scale, QPoint(0, 0));
        return;
    }
    QRectF around;
    for (const QGraphicsItem* item : picked)
        around |= item->sceneBoundingRect();
    scaleAround(scale, m_view->viewport()->rect().center());
    m_view->centerOn(around.center());
}

// Clamps the scale to 0.2–4.0, drops fit-width mode and keeps the scene point under anchor in
// place. For example, at scale 1 with no scroll, anchor (100, 100) shows scene (100, 100); at
// scale 2 that point maps to (200, 200), so both scroll bars move by 100. The box then shows the
// rounded percentage.
void DesignerWindow::scaleAround(double scale, QPoint anchor)
{
    scale = std::clamp(scale, 0.2, 4.0);
    m_fitWidth = false;
    const QPointF kept = m_view->mapToScene(anchor);
    m_view->setTransform(QTransform::fromScale(scale, scale));
    m_scene->viewScaled();
    const QPoint now = m_view->mapFromScene(kept);
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() + now.x() - anchor.x());
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + now.y() - anchor.y());
    m_zoom->setEditText(QStringLiteral("%1 %").arg(std::lround(scale * 100)));
    for (auto ruler : m_rulers)
        ruler->update();
}

// Scales so the scene width fills the viewport less 4 pixels; the max guards against a zero-width
// scene. A viewport 804 wide and a scene 1600 wide give 0.5. Unlike scaleAround, this keeps
// m_fitWidth and scrolls to the page's top-left.
void DesignerWindow::fitPageWidth()
{
    const QRectF page = m_scene->sceneRect();
    const double scale
        = std::clamp((m_view->viewport()->width() - 4) / std::max(1.0, page.width()), 0.2, 4.0);
    m_view->setTransform(QTransform::fromScale(scale, scale));
    m_scene->viewScaled();
    m_view->ensureVisible(QRectF(page.topLeft(), QSizeF(1, 1)), 0, 0);
    m_zoom->setEditText(tr("Ancho de página"));
    for (auto ruler : m_rulers)
        ruler->update();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One wheel notch is 120, so steps counts whole notches and smaller deltas give zero.
            // Each notch scales by 1.1 around the pointer. Ctrl+wheel is consumed even at zero
            // steps, so the view does not scroll.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                scaleAround(zoom() * std::pow(1.1, steps), wheel->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The viewport has its real width only once the dialog is shown, so the first fit happens here.
void DesignerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_fitWidth)
        fitPageWidth();
}

// Matches the tabs to the document's pages: extra tabs are removed from the end, others renamed or
// added. An unnamed page shows as "Página n", counting from 1. The signal blocker stops these
// edits from switching the scene's page, and the tabs are hidden when there are no pages.
void DesignerWindow::syncPages()
{
    const auto& pages = m_document.definition().pages;
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > int(pages.size()))
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < int(pages.size()); ++i) {
        const QString name
            = pages[std::size_t(i)].name.isEmpty() ? tr("Página %1").arg(i + 1) : pages[std::size_t(i)].name;
        if (i < m_tabs->count())
            m_tabs->setTabText(i, name);
        else
            m_tabs->addTab(name);
    }
    m_tabs->setCurrentIndex(m_scene->page());
    m_tabs->setVisible(!pages.empty());
    m_properties->setPage(m_scene->page());
}

void DesignerWindow::updateActions()
{
    // refs may include bands; objects counts only what selectedObjects() returns, so delete can be
    // enabled while the object tools are not.
    const auto refs = m_scene->selectionOrder();
    const std::size_t objects = selectedObjects().size();
    const ReportPage* page = m_document.page(m_scene->page());
    const bool bands = page && !page->bands.empty();
    m_delete->setEnabled(!refs.empty());
    for (QAction* a : m_onObjects)
        a->setEnabled(objects > 0);
    for (QAction* a : m_onTwoObjects)
        a->setEnabled(objects > 1);
    // Paste needs a band on the current page to land in and something on the window's own
    // clipboard.
    m_paste->setEnabled(bands && !m_clipboard.empty());
    for (QAction* a : m_onBand)
        a->setEnabled(bands);
    // The last page cannot be deleted.
    m_deletePage->setEnabled(m_document.definition().pages.size() > 1);
}

// Refreshes the actions and the property panel, then writes the status text. The first selected
// item decides the text, with sizes converted from units to millimetres with one decimal; several
// selected items add a count.
void DesignerWindow::showSelection()
{
    updateActions();
    const auto refs = m_scene->selectionOrder();
    m_properties->setSelection(refs);
    if (refs.empty()) {
        m_selection->setText(m_document.definition().pages.empty()
                ? tr("La plantilla está vacía: inserte una página o una banda para empezar")
                : tr("Nada seleccionado: el panel muestra las propiedades de la página"));
        return;
    }
    const QLocale locale;
    auto mm = [&](double units) { return locale.toString(units / kUnitsPerMm, 'f', 1); };
    QString text;
    if (const ReportObject* o = m_document.object(refs.front()))
        text = tr("%1: %2; %3 mm, %4 × %5 mm")
                   .arg(o->name, mm(o->left), mm(o->top), mm(o->width), mm(o->height));
    else if (const Band* b = m_document.band(refs.front()))
        text = tr("%1: alto %2 mm").arg(b->name, mm(b->height));
    if (refs.size() > 1)
        text += tr(" (%n seleccionados)", nullptr, int(refs.size()));
    m_selection->setText(text);
}

void DesignerWindow::updateTitle()
{
    const QString file
        = m_component.fileName().isEmpty() ? tr("sin nombre") : QFileInfo(m_component.fileName()).fileName();
    // The "[*]" placeholder shows only while the window is marked modified; the title carries the
    // file name without its folder.
    setWindowTitle(tr("Diseñador de informes - %1[*]").arg(file));
    setWindowModified(isModified());
}

bool DesignerWindow::save()
{
    // A template that was never saved asks for a name first.
    return m_component.fileName().isEmpty() ? saveAs() : saveTo(m_component.fileName());
}

bool DesignerWindow::saveAs()
{
    const QString suggested = m_component.fileName().isEmpty()
        ? QDir::home().filePath(QStringLiteral("informe.fr3"))
        : m_component.fileName();
    const QString path = questions().saveFileName(this, suggested);
    // A cancelled dialog returns an empty path, so nothing is written and the result is false.
    return !path.isEmpty() && saveTo(path);
}

bool DesignerWindow::saveTo(const QString& path)
{
    try {
        // saveTemplate writes a temporary file and renames it, so a failed save keeps the old one.
        saveTemplate(m_document.definition(), path);
        // After saving under a new path, the component is loaded from that file to take the name.
        // Its definition is overwritten just below with the document's, whatever the load read.
        if (QFileInfo(path) != QFileInfo(m_component.fileName()))
            m_component.loadFromFile(path); // takes the new name
    } catch (const Error& e) {
        questions().error(this, e.message());
        return false;
    }
    // The saved state is recorded only after the write succeeded; a failure returns above and
    // leaves the undo stack unclean.
    m_saved = m_document.definition();
    m_component.definition = m_saved;
    m_document.undoStack().setClean();
    updateTitle();
    return true;
}

bool DesignerWindow::openTemplate()
{
    // Unsaved changes are settled first; cancelling, or a failed save, keeps the current template.
    if (!askToKeepChanges())
        return false;
    const QString folder = QFileInfo(m_component.fileName()).absolutePath();
    const QString path = questions().openFileName(this, folder);
    if (path.isEmpty())
        return false;
    try {
        // Load problems are reported, but the parts that loaded are still shown.
        const LoadResult result = m_component.loadFromFile(path);
        if (!result.problems.isEmpty())
            questions().error(this, result.message(path));
    } catch (const Error& e) {
        questions().error(this, e.message());
    }
    // The load has replaced the component's definition, whatever it managed to read.
    m_saved = m_component.definition;
    // The scene goes back to the first page before the reset, so it does not keep a page index the
    // new template may lack.
    m_scene->setPage(0);
    m_document.reset(m_saved);
    updateTitle();
    return true;
}

// Returns true when the caller may go on. Choosing Save continues only if the save succeeds, so a
// cancelled Save As keeps the window open.
bool DesignerWindow::askToKeepChanges()
{
    if (!isModified())
        return true;
    switch (questions().unsavedChanges(this, m_component.fileName())) {
    case DesignerQuestions::Unsaved::Save:
        return save();
    case DesignerQuestions::Unsaved::Discard:
        return true;
    case DesignerQuestions::Unsaved::Cancel:
        break;
    }
    return false;
}

// reject() and accept() both end here. Putting m_saved back into the component drops edits that
// were never saved, even after the user chose to discard them.
void DesignerWindow::done(int result)
{
    if (!askToKeepChanges())
        return;
    m_component.definition = m_saved;
    QDialog::done(result);
}

DesignerQuestions::Unsaved QtDesignerQuestions::unsavedChanges(QWidget* parent, const QString& fileName)
{
    QMessageBox box(QMessageBox::Question, QObject::tr("Diseñador de informes"),
        QObject::tr("¿Desea guardar los cambios de «%1»?")
            .arg(fileName.isEmpty() ? QObject::tr("sin nombre") : QFileInfo(fileName).fileName()),
        QMessageBox::NoButton, parent);
    auto save = box.addButton(QObject::tr("&Guardar"), QMessageBox::AcceptRole);
    auto discard = box.addButton(QObject::tr("&No guardar"), QMessageBox::DestructiveRole);
    box.addButton(QObject::tr("&Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    // Escape or closing the box leaves a button other than save or discard, which counts as
    // Cancel.
    return box.clickedButton() == save   ? Unsaved::Save
        : box.clickedButton() == discard ? Unsaved::Discard
                                         : Unsaved::Cancel;
}

QString QtDesignerQuestions::openFileName(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(
        parent, QObject::tr("Abrir plantilla"), folder, QObject::tr("Plantillas de informe (*.fr3)"));
}

QString QtDesignerQuestions::saveFileName(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(
        parent, QObject::tr("Guardar plantilla"), suggested, QObject::tr("Plantillas de informe (*.fr3)"));
}

std::optional<QColor> QtDesignerQuestions::color(QWidget* parent, const QColor& initial, const QString& title)
{
    QColorDialog dialog(initial, parent);
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(title);
    // A cancelled dialog gives no colour rather than the initial one.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

void QtDesignerQuestions::error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QObject::tr("Diseñador de informes"), text);
}

bool runDesigner(ReportComponent& component, QWidget* parent, const DesignerContext& context)
{
    // The definition is copied before editing; the result is true only if the component holds a
    // different definition after the dialog closes, that is, when something was saved or opened.
    const ReportDefinition entry = component.definition;
    DesignerWindow window(component, context, parent);
    window.exec();
    return component.definition != entry;
}

} // namespace quelvar::report
