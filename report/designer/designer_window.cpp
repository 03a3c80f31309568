#include "designer_window.h"

#include "design_scene.h"
#include "error.h"
#include "property_panel.h"
#include "sales_query.h"
#include "template_file.h"

#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace quelvar::report {

namespace {

    const QString kDataset = QStringLiteral("frxDBDataset1");

    // Dragging a field carries the data text that a drop turns into an object.
    class FieldList : public QListWidget {
    public:
        using QListWidget::QListWidget;

    protected:
        QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
        {
            return items.isEmpty() ? nullptr : fieldMimeData(kDataset, items.front()->text());
        }
    };

    const std::pair<BandKind, const char*> kBandMenu[] = {
        { BandKind::ReportTitle, QT_TRANSLATE_NOOP("DesignerWindow", "Título del informe") },
        { BandKind::PageHeader, QT_TRANSLATE_NOOP("DesignerWindow", "Encabezado de página") },
        { BandKind::GroupHeader, QT_TRANSLATE_NOOP("DesignerWindow", "Encabezado de grupo") },
        { BandKind::MasterData, QT_TRANSLATE_NOOP("DesignerWindow", "Datos") },
        { BandKind::GroupFooter, QT_TRANSLATE_NOOP("DesignerWindow", "Pie de grupo") },
        { BandKind::ReportSummary, QT_TRANSLATE_NOOP("DesignerWindow", "Resumen") },
        { BandKind::PageFooter, QT_TRANSLATE_NOOP("DesignerWindow", "Pie de página") },
    };

    QString bandPrefix(BandKind kind)
    {
        switch (kind) {
        case BandKind::ReportTitle:
            return QStringLiteral("ReportTitle");
        case BandKind::PageHeader:
            return QStringLiteral("PageHeader");
        case BandKind::GroupHeader:
            return QStringLiteral("GroupHeader");
        case BandKind::MasterData:
            return QStringLiteral("MasterData");
        case BandKind::GroupFooter:
            return QStringLiteral("GroupFooter");
        case BandKind::ReportSummary:
            return QStringLiteral("ReportSummary");
        case BandKind::PageFooter:
            return QStringLiteral("PageFooter");
        }
        return QStringLiteral("Band");
    }

} // namespace

DesignerWindow::DesignerWindow(ReportComponent& component, const DesignerContext& context, QWidget* parent)
    : QDialog(parent)
    , m_component(component)
    , m_context(context)
    , m_saved(component.definition)
{
    setAccessibleName(tr("Diseñador de informes"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 860);

    // A main window inside the dialog gives menus, tool bar and docks to a modal window.
    auto main = new QMainWindow;
    main->setWindowFlags(Qt::Widget);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);

    m_scene = new DesignScene(m_document, this);
    m_view = new QGraphicsView(m_scene);
    m_view->setAccessibleName(tr("Página de diseño"));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setRenderHint(QPainter::TextAntialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setAcceptDrops(true);
    main->setCentralWidget(m_view);

    m_properties = new PropertyPanel(m_document);
    auto scroll = new QScrollArea;
    scroll->setWidget(m_properties);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(
        m_properties->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    auto propertiesDock = new QDockWidget(tr("Propiedades"));
    propertiesDock->setObjectName(QStringLiteral("properties"));
    propertiesDock->setFeatures(QDockWidget::DockWidgetMovable);
    propertiesDock->setWidget(scroll);
    main->addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    m_fields = new FieldList;
    m_fields->setAccessibleName(tr("Campos de %1").arg(kDataset));
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    if (m_context.data)
        for (int i = 0; i < m_context.data->fieldCount(); ++i)
            m_fields->addItem(m_context.data->field(i).name);
    else
        for (const auto& field : salesRecordFields())
            m_fields->addItem(field.name);
    auto dataDock = new QDockWidget(tr("Datos: %1").arg(kDataset));
    dataDock->setObjectName(QStringLiteral("data"));
    dataDock->setFeatures(QDockWidget::DockWidgetMovable);
    dataDock->setWidget(m_fields);
    main->addDockWidget(Qt::LeftDockWidgetArea, dataDock);
    main->resizeDocks({ dataDock, propertiesDock }, { 150, 300 }, Qt::Horizontal);

    QUndoStack& undo = m_document.undoStack();
    auto fileMenu = main->menuBar()->addMenu(tr("&Archivo"));
    auto openAction = fileMenu->addAction(tr("&Abrir…"), this, &DesignerWindow::openTemplate);
    openAction->setShortcut(QKeySequence::Open);
    auto saveAction = fileMenu->addAction(tr("&Guardar"), this, &DesignerWindow::save);
    saveAction->setShortcut(QKeySequence::Save);
    fileMenu->addAction(tr("Guardar &como…"), this, &DesignerWindow::saveAs);
    fileMenu->addSeparator();
    m_preview = fileMenu->addAction(tr("&Vista previa"), this, [this] {
        try {
            m_context.preview(m_document.definition());
        } catch (const Error& e) {
            questions().error(this, e.message());
        }
    });
    m_preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_preview->setEnabled(m_context.data && m_context.preview);
    fileMenu->addSeparator();
    fileMenu->addAction(tr("&Cerrar"), this, &QDialog::reject);

    auto editMenu = main->menuBar()->addMenu(tr("&Editar"));
    auto undoAction = undo.createUndoAction(this, tr("&Deshacer"));
    undoAction->setShortcut(QKeySequence::Undo);
    auto redoAction = undo.createRedoAction(this, tr("&Rehacer"));
    redoAction->setShortcut(QKeySequence::Redo);
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    editMenu->addSeparator();
    auto deleteAction = editMenu->addAction(tr("&Eliminar"), this, &DesignerWindow::deleteSelection);
    deleteAction->setShortcut(QKeySequence::Delete);
    auto alignMenu = editMenu->addMenu(tr("A&linear"));
    const std::pair<Edge, QString> edges[] = { { Edge::Left, tr("Bordes izquierdos") },
        { Edge::Right, tr("Bordes derechos") }, { Edge::Top, tr("Bordes superiores") },
        { Edge::Bottom, tr("Bordes inferiores") }, { Edge::CenterHorizontally, tr("Centros horizontales") } };
    for (const auto& [edge, text] : edges)
        alignMenu->addAction(text, this, [this, edge = edge] { align(edge); });

    auto insertMenu = main->menuBar()->addMenu(tr("&Insertar"));
    auto textAction = insertMenu->addAction(tr("&Texto"), this, &DesignerWindow::addText);
    auto lineAction = insertMenu->addAction(tr("&Línea"), this, &DesignerWindow::addLine);
    auto bandMenu = insertMenu->addMenu(tr("&Banda"));
    for (const auto& [kind, text] : kBandMenu)
        bandMenu->addAction(tr(text), this, [this, kind = kind] { addBand(kind); });

    auto tools = main->addToolBar(tr("Herramientas"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (auto action :
        { openAction, saveAction, m_preview, undoAction, redoAction, textAction, lineAction, deleteAction })
        tools->addAction(action);

    connect(m_scene, &QGraphicsScene::selectionChanged, this,
        [this] { m_properties->setSelection(m_scene->selectedRefs()); });
    connect(&undo, &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    m_document.reset(component.definition);
    updateTitle();
    m_view->setFocus();
}

DesignerWindow::~DesignerWindow()
{
    // The panels go before the scene, which still reports its selection while it empties.
    m_scene->disconnect(this);
}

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
    return !const_cast<DesignDocument&>(m_document).undoStack().isClean();
}

void DesignerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The whole width of a landscape page at once, never larger than life.
    const QRectF page = m_scene->sceneRect();
    const double scale = std::min(1.0, m_view->viewport()->width() / std::max(1.0, page.width()));
    m_view->setTransform(QTransform::fromScale(scale, scale));
    m_view->ensureVisible(QRectF(page.topLeft(), QSizeF(1, 1)), 0, 0);
}

void DesignerWindow::updateTitle()
{
    const QString file
        = m_component.fileName().isEmpty() ? tr("sin nombre") : QFileInfo(m_component.fileName()).fileName();
    setWindowTitle(tr("Diseñador de informes - %1[*]").arg(file));
    setWindowModified(isModified());
}

bool DesignerWindow::save()
{
    return m_component.fileName().isEmpty() ? saveAs() : saveTo(m_component.fileName());
}

bool DesignerWindow::saveAs()
{
    const QString suggested = m_component.fileName().isEmpty()
        ? QDir::home().filePath(QStringLiteral("informe.fr3"))
        : m_component.fileName();
    const QString path = questions().saveFileName(this, suggested);
    return !path.isEmpty() && saveTo(path);
}

bool DesignerWindow::saveTo(const QString& path)
{
    try {
        // saveTemplate writes a temporary file and renames it, so a failed save keeps the old one.
        saveTemplate(m_document.definition(), path);
        if (QFileInfo(path) != QFileInfo(m_component.fileName()))
            m_component.loadFromFile(path); // takes the new name
    } catch (const Error& e) {
        questions().error(this, e.message());
        return false;
    }
    m_saved = m_document.definition();
    m_component.definition = m_saved;
    m_document.undoStack().setClean();
    updateTitle();
    return true;
}

bool DesignerWindow::openTemplate()
{
    if (!askToKeepChanges())
        return false;
    const QString folder = QFileInfo(m_component.fileName()).absolutePath();
    const QString path = questions().openFileName(this, folder);
    if (path.isEmpty())
        return false;
    try {
        const LoadResult result = m_component.loadFromFile(path);
        if (!result.problems.isEmpty())
            questions().error(this, result.message(path));
    } catch (const Error& e) {
        questions().error(this, e.message());
    }
    // The load has replaced the component's definition, whatever it managed to read.
    m_saved = m_component.definition;
    m_document.reset(m_saved);
    updateTitle();
    return true;
}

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

void DesignerWindow::done(int result)
{
    if (!askToKeepChanges())
        return;
    m_component.definition = m_saved;
    QDialog::done(result);
}

ObjectRef DesignerWindow::targetBand() const
{
    const auto selected = m_scene->selectedRefs();
    if (!selected.empty())
        return { selected.front().page, selected.front().band, -1 };
    return { 0, 0, -1 };
}

void DesignerWindow::addObject(ReportObject object)
{
    const ObjectRef band = targetBand();
    if (!m_document.band(band))
        return;
    m_document.change(tr("Insertar %1").arg(object.name),
        [&](ReportDefinition& d) { d.pages[band.page].bands[band.band].objects.push_back(object); });
    m_scene->select({ { band.page, band.band, int(m_document.band(band)->objects.size()) - 1 } });
}

void DesignerWindow::addText()
{
    ReportObject object;
    object.name = m_document.freeName(QStringLiteral("Memo"));
    object.width = 25 * kUnitsPerMm;
    object.height = 5 * kUnitsPerMm;
    object.lines = { tr("Texto") };
    addObject(std::move(object));
}

void DesignerWindow::addLine()
{
    ReportObject object;
    object.kind = ObjectKind::Line;
    object.name = m_document.freeName(QStringLiteral("Line"));
    object.width = 50 * kUnitsPerMm;
    addObject(std::move(object));
}

void DesignerWindow::addBand(BandKind kind)
{
    if (m_document.definition().pages.empty()) {
        m_document.change(tr("Insertar página"), [&](ReportDefinition& d) {
            ReportPage page;
            page.name = QStringLiteral("Page1");
            d.pages.push_back(page);
        });
    }
    const ReportPage& page = m_document.definition().pages.front();
    Band band;
    band.kind = kind;
    band.name = m_document.freeName(bandPrefix(kind));
    band.width = (page.paperWidth - page.marginLeft - page.marginRight) * kUnitsPerMm;
    band.height = 6 * kUnitsPerMm;
    // Below the lowest band, leaving room for its caption.
    double bottom = 0;
    for (const Band& b : page.bands)
        bottom = std::max(bottom, b.top + b.height);
    band.top = DesignScene::snap(bottom + kCaptionUnits + kGridUnits);
    if (kind == BandKind::MasterData)
        band.dataset = kDataset;
    m_document.change(tr("Insertar banda %1").arg(band.name),
        [&](ReportDefinition& d) { d.pages.front().bands.push_back(band); });
    m_scene->select({ { 0, int(m_document.definition().pages.front().bands.size()) - 1, -1 } });
}

void DesignerWindow::deleteSelection()
{
    const auto selected = m_scene->selectedRefs();
    if (selected.empty())
        return;
    m_scene->select({});
    m_document.change(tr("Eliminar"), [&](ReportDefinition& d) {
        // From the back, so that the indices still to remove stay good; a removed band takes its
        // objects with it.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            auto& bands = d.pages[it->page].bands;
            if (it->isBand())
                bands.erase(bands.begin() + it->band);
            else if (std::find(selected.begin(), selected.end(), ObjectRef { it->page, it->band, -1 })
                == selected.end())
                bands[it->band].objects.erase(bands[it->band].objects.begin() + it->object);
        }
    });
}

void DesignerWindow::align(Edge edge)
{
    std::vector<ObjectRef> objects;
    for (auto ref : m_scene->selectedRefs())
        if (!ref.isBand())
            objects.push_back(ref);
    if (objects.size() < 2)
        return;
    m_document.change(tr("Alinear"), [&](ReportDefinition& d) {
        auto at
            = [&](ObjectRef r) -> ReportObject& { return d.pages[r.page].bands[r.band].objects[r.object]; };
        const ReportObject first = at(objects.front());
        for (auto ref : objects) {
            ReportObject& o = at(ref);
            switch (edge) {
            case Edge::Left:
                o.left = first.left;
                break;
            case Edge::Right:
                o.left = first.left + first.width - o.width;
                break;
            case Edge::Top:
                o.top = first.top;
                break;
            case Edge::Bottom:
                o.top = first.top + first.height - o.height;
                break;
            case Edge::CenterHorizontally:
                o.left = first.left + (first.width - o.width) / 2;
                break;
            }
        }
    });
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

void QtDesignerQuestions::error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QObject::tr("Diseñador de informes"), text);
}

bool runDesigner(ReportComponent& component, QWidget* parent, const DesignerContext& context)
{
    const ReportDefinition entry = component.definition;
    DesignerWindow window(component, context, parent);
    window.exec();
    return component.definition != entry;
}

} // namespace quelvar::report
