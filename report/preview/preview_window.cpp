/*
 * Runs the preview dialog: a page view with a toolbar, a search bar, a side panel with outline and
 * thumbnails, and a status line, all reading one PreparedReport the window owns. A report may
 * arrive unfinished; after the view's first paint, two single-shot timers go on preparing it and
 * build the outline and thumbnails in slices of about 15 ms, re-arming themselves while work
 * remains. Actions that need every page, such as export, save, search or the last page, first
 * finish preparation at once. Actions run through guarded, which turns errors into a message box,
 * and window state is kept in QSettings under the Preview group.
 */
#include "preview_window.h"

#include "engine.h"
#include "error.h"
#include "export/export_filter.h"
#include "pdf.h"
#include "report_file.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quelvar::report {

namespace {

    // Work in the background (preparation, outline) goes on in steps short enough to keep the
    // window responsive.
    constexpr int kBackgroundStepMs = 15;
    // Pages asked of continuePreparation per call; preparationStep repeats calls until its time
    // slice is used up.
    constexpr int kPreparationPagesPerCall = 8;
    // Zoom percentages shared by the zoom menu and by zoom in and out, which step through them in
    // order.
    const int kZoomSteps[] = { 25, 50, 75, 100, 150, 200, 300, 400 };

    // Thumbnails are painted when their row is visible, never ahead.
    class ThumbnailDelegate : public QStyledItemDelegate {
    public:
        // Keeps a pointer to a report pointer, so each paint reads whichever report that pointer
        // holds at the time.
        ThumbnailDelegate(const PreparedReport* const* report, QObject* parent)
            : QStyledItemDelegate(parent)
            , m_report(report)
        {
        }
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
        {
            // A fixed size which, with uniform item sizes, lets the list lay out rows without
            // painting any page.
            return { 150, 140 };
        }
        void paint(
            QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            const int page = index.row();
            const QSizeF size = (*m_report)->pageSize(page);
            if (size.isEmpty())
                return;
            // Leaves 22 pixels at the bottom for the page number and scales the page to fit the
            // rest, top-aligned and centred: a 150 by 140 row gives a 134 by 112 area, and an 816
            // by 1056 page scales by min(0.164, 0.106) to about 87 by 112.
            const QRect area = option.rect.adjusted(8, 6, -8, -22);
            const double s = std::min(area.width() / size.width(), area.height() / size.height());
            const QRectF target(
                area.center().x() - size.width() * s / 2, area.top(), size.width() * s, size.height() * s);
            if (option.state & QStyle::State_Selected)
                painter->fillRect(option.rect, option.palette.highlight());
            painter->fillRect(target, Qt::white);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            m_painter.paint(*painter, (*m_report)->page(page), target);
            painter->restore();
            painter->setPen(QColor(90, 90, 90));
            painter->drawRect(target);
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(QRect(option.rect.left(), option.rect.bottom() - 18, option.rect.width(), 16),
                Qt::AlignCenter, QString::number(page + 1));
        }

    private:
        const PreparedReport* const* m_report;
        // Mutable so the const paint() can use it.
        mutable PagePainter m_painter;
    };

    QAction* toolAction(QToolBar* bar, QStyle::StandardPixmap icon, const QString& text, const QString& tip)
    {
        // The button gets the action's text as its accessible name, since an icon alone says
        // nothing to a screen reader.
        QAction* action = bar->addAction(bar->style()->standardIcon(icon), text);
        action->setToolTip(tip);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            button->setAccessibleName(text);
        return action;
    }

} // namespace

// Searches page by page for a text item containing `text`, ignoring case, starting just after item
// `item` of page `page`, or just before it going back, and wrapping round; an empty text, a report
// without pages or no match give an empty result.
FoundText findText(const PreparedReport& report, const QString& text, int page, int item, bool forward)
{
    const int count = report.pageCount();
    if (text.isEmpty() || count == 0)
        return {};
    // An out-of-range page starts at the first page's first item going forward, or at the last
    // page's last item going back.
    if (page < 0 || page >= count) {
        page = forward ? 0 : count - 1;
        item = forward ? -1 : INT_MAX;
    }
    // Every page once, starting and ending with the page of the last hit.
    for (int step = 0; step <= count; ++step) {
        // The double modulo keeps the backward index in range, since % keeps the sign: page 0,
        // step 1 and 3 pages give -1 % 3 = -1, then 2.
        const int p = forward ? (page + step) % count : ((page - step) % count + count) % count;
        const PreparedPage resolved = report.page(p);
        const int n = int(resolved.items.size());
        // Only the starting page resumes from `item`; every other page is scanned whole.
        int i = step == 0 ? item : (forward ? -1 : n);
        for (i = forward ? i + 1 : std::min(i, n) - 1; i >= 0 && i < n; i += forward ? 1 : -1) {
            const PageItem& it = resolved.items[std::size_t(i)];
            // The last step revisits the starting page up to and including `item`, so a single
            // match is found again after a full round: with 3 pages, from page 1 item 4 forward,
            // it scans page 1 from item 5, pages 2 and 0, then page 1 items 0 to 4.
            if (step == count && (forward ? i > item : i < item))
                break;
            if (it.kind == PageItem::Kind::Text && it.text.contains(text, Qt::CaseInsensitive))
                return { p, i, it.box };
        }
    }
    return {};
}

std::unique_ptr<QSettings> previewSettings(const QString& location)
{
    // A location beginning with \Software\, in any case, names a registry key.
    static const QString registry = QStringLiteral("\\Software\\");
    if (location.startsWith(registry, Qt::CaseInsensitive)) {
#ifdef _WIN32
        // On Windows it is read and written under the current user's registry hive.
        return std::make_unique<QSettings>(
            QStringLiteral("HKEY_CURRENT_USER") + location, QSettings::NativeFormat);
#else
        // Elsewhere the rest of the path names the organization of a per-user INI file,
        // backslashes turned to slashes: \Software\Org\App gives Org/App.
        const QString organization = location.mid(registry.size()).replace(u'\\', u'/');
        return std::make_unique<QSettings>(
            QSettings::IniFormat, QSettings::UserScope, organization, QStringLiteral("quelvar"));
#endif
    }
    // Any other location is the path of an INI file.
    return std::make_unique<QSettings>(location, QSettings::IniFormat);
}

PreviewWindow::PreviewWindow(
    ReportComponent& component, PreparedReport report, PreviewHooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_component(component)
    , m_report(std::move(report))
    , m_hooks(std::move(hooks))
    , m_settings(previewSettings(component.preview.settingsLocation))
{
    setWindowTitle(m_hooks.reportName.isEmpty() ? QStringLiteral("Vista previa")
                                                : QStringLiteral("Vista previa - ") + m_hooks.reportName);
    setAccessibleName(QStringLiteral("Vista previa"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 760);

    m_view = new PageView;
    m_toolBar = new QToolBar;
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setAccessibleName(QStringLiteral("Barra de herramientas"));

    m_outline = new QTreeWidget;
    m_outline->setHeaderHidden(true);
    m_outline->setAccessibleName(QStringLiteral("Esquema"));
    m_thumbnails = new QListWidget;
    m_thumbnails->setAccessibleName(QStringLiteral("Miniaturas"));
    m_thumbnails->setUniformItemSizes(true);
    m_side = new QTabWidget;
    m_side->setAccessibleName(QStringLiteral("Panel lateral"));
    m_side->addTab(m_outline, QStringLiteral("Esquema"));
    m_side->addTab(m_thumbnails, QStringLiteral("Miniaturas"));

    m_findField = new QLineEdit;
    m_findField->setAccessibleName(QStringLiteral("Texto a buscar"));
    m_findField->setPlaceholderText(QStringLiteral("Buscar texto"));
    auto* findPrevious = new QToolButton;
    findPrevious->setText(QStringLiteral("Anterior"));
    findPrevious->setAccessibleName(QStringLiteral("Buscar anterior"));
    auto* findNextButton = new QToolButton;
    findNextButton->setText(QStringLiteral("Siguiente"));
    findNextButton->setAccessibleName(QStringLiteral("Buscar siguiente"));
    auto* findClose = new QToolButton;
    findClose->setText(QStringLiteral("Cerrar"));
    findClose->setAccessibleName(QStringLiteral("Cerrar la búsqueda"));
    m_findBar = new QWidget;
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 2, 6, 2);
    auto* findLabel = new QLabel(QStringLiteral("Buscar:"));
    findLabel->setBuddy(m_findField);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(m_findField, 1);
    findLayout->addWidget(findPrevious);
    findLayout->addWidget(findNextButton);
    findLayout->addWidget(findClose);
    m_findBar->hide();
    // Searching can finish preparation, which may throw, so each trigger goes through guarded.
    connect(m_findField, &QLineEdit::returnPressed, this, [this] { guarded([this] { findNext(true); }); });
    connect(findNextButton, &QToolButton::clicked, this, [this] { guarded([this] { findNext(true); }); });
    connect(findPrevious, &QToolButton::clicked, this, [this] { guarded([this] { findNext(false); }); });
    connect(findClose, &QToolButton::clicked, this, &PreviewWindow::closeFind);

    m_splitter = new QSplitter;
    m_splitter->addWidget(m_side);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 220, 780 });
    // The side panel starts hidden; the saved setting below may show it.
    m_side->hide();

    m_status = new QLabel;
    m_status->setAccessibleName(QStringLiteral("Estado"));
    m_status->setContentsMargins(6, 2, 6, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_findBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);

    m_preparationTimer = new QTimer(this);
    m_preparationTimer->setSingleShot(true);
    connect(m_preparationTimer, &QTimer::timeout, this, &PreviewWindow::preparationStep);
    m_outlineTimer = new QTimer(this);
    m_outlineTimer->setSingleShot(true);
    connect(m_outlineTimer, &QTimer::timeout, this, &PreviewWindow::outlineStep);
    // Work in the background waits for the first page to be on the screen.
    connect(m_view, &PageView::painted, this, &PreviewWindow::startBackgroundWork);

    createActions();
    m_thumbnails->setItemDelegate(new ThumbnailDelegate(&m_thumbnailReport, m_thumbnails));
    connect(m_view, &PageView::currentPageChanged, this, &PreviewWindow::pageChanged);
    // Both activation and a single click on an outline entry go to its page, stored in UserRole by
    // outlineStep.
    connect(m_outline, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { goToPage(item->data(0, Qt::UserRole).toInt()); });
    connect(m_outline, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { goToPage(item->data(0, Qt::UserRole).toInt()); });
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is followed only when it differs from the page shown, since pageChanged sets the
        // row in turn.
        if (row >= 0 && row != currentPage())
            goToPage(row);
    });

    // The group is left open, so the keys read and written below, such as SaveFolder and ZoomMode,
    // live under Preview.
    m_settings->beginGroup(QStringLiteral("Preview"));
    if (const QByteArray state = m_settings->value(QStringLiteral("Splitter")).toByteArray();
        !state.isEmpty())
        m_splitter->restoreState(state);
    m_side->setVisible(m_settings->value(QStringLiteral("SidePanel"), false).toBool());
    const int mode = m_settings->value(QStringLiteral("ZoomMode"), 0).toInt();
    // The component's zoom is applied first; a saved fit mode, 1 for page width and 2 for whole
    // page as closeEvent stores the enum, is applied once the event loop runs and the viewport has
    // its real size.
    m_view->setZoom(m_component.preview.zoom);
    if (mode == 1 || mode == 2)
        QTimer::singleShot(0, this, [this, mode] { m_view->setZoomMode(PageView::ZoomMode(mode)); });
    // The member filled by the initializer passes through setReport so a first report is set up
    // like any later one; the timers it stops exist by now.
    setReport(std::move(m_report));
}

PreviewWindow::~PreviewWindow() = default;

// Runs an action and shows Error and standard exceptions in a message box; any other exception
// propagates.
template <typename F> void PreviewWindow::guarded(F&& action)
{
    try {
        action();
    } catch (const Error& e) {
        failed(e.message());
    } catch (const std::exception& e) {
        failed(QString::fromLocal8Bit(e.what()));
    }
}

void PreviewWindow::failed(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
    // Plain text, so a message holding < or & is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void PreviewWindow::createActions()
{
    const PreviewButtons buttons = m_component.preview.buttons;
    QToolBar* bar = m_toolBar;
    // Each action is hidden unless its button flag is set in the component's preview options.
    auto show = [&](QAction* action, PreviewButton button) { action->setVisible(buttons.testFlag(button)); };

    QAction* print = toolAction(bar, QStyle::SP_DialogApplyButton, QStringLiteral("Imprimir"),
        QStringLiteral("Imprimir el reporte (Ctrl+P)"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, [this] { guarded([this] { this->print(); }); });
    show(print, PreviewButton::Print);

    QAction* open = toolAction(bar, QStyle::SP_DialogOpenButton, QStringLiteral("Abrir"),
        QStringLiteral("Abrir un reporte guardado"));
    connect(open, &QAction::triggered, this, [this] { guarded([this] { this->open(); }); });
    show(open, PreviewButton::Load);
    QAction* save = toolAction(
        bar, QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"), QStringLiteral("Guardar el reporte"));
    connect(save, &QAction::triggered, this, [this] { guarded([this] { this->save(); }); });
    show(save, PreviewButton::Save);

    m_exportMenu = new QMenu(QStringLiteral("Exportar"), this);
    m_exportMenu->setAccessibleName(QStringLiteral("Exportar"));
    for (ExportFilter* filter : m_hooks.filters) {
        QAction* item = m_exportMenu->addAction(filter->menuText());
        connect(item, &QAction::triggered, this, [this, filter] {
            guarded([this, filter] {
                // An export sees every page, so preparation is finished first.
                finishPreparation();
                runExport(filter);
            });
        });
    }
    QAction* exportAction = toolAction(
        bar, QStyle::SP_DriveFDIcon, QStringLiteral("Exportar"), QStringLiteral("Exportar a otro formato"));
    exportAction->setMenu(m_exportMenu);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(exportAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Without filters the export button stays but cannot be used.
    exportAction->setEnabled(!m_hooks.filters.empty());
    show(exportAction, PreviewButton::Export);
    bar->addSeparator();

    auto* zoomMenu = new QMenu(QStringLiteral("Zoom"), this);
    for (const int percent : kZoomSteps) {
        connect(zoomMenu->addAction(QStringLiteral("%1 %").arg(percent)), &QAction::triggered, this,
            [this, percent] { m_view->setZoom(percent / 100.0); });
    }
    zoomMenu->addSeparator();
    connect(zoomMenu->addAction(QStringLiteral("Ancho de página")), &QAction::triggered, this,
        [this] { m_view->setZoomMode(PageView::ZoomMode::PageWidth); });
    connect(zoomMenu->addAction(QStringLiteral("Página completa")), &QAction::triggered, this,
        [this] { m_view->setZoomMode(PageView::ZoomMode::WholePage); });
    QAction* zoomIn
        = toolAction(bar, QStyle::SP_ArrowUp, QStringLiteral("Acercar"), QStringLiteral("Acercar (Ctrl++)"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this, [this] {
        for (const int percent : kZoomSteps) {
            // Zoom in goes to the first step above the rounded current percent, so 120% gives
            // 150%; at 400% or more nothing happens.
            if (percent > std::lround(m_view->zoom() * 100)) {
                m_view->setZoom(percent / 100.0);
                return;
            }
        }
    });
    QAction* zoomOut
        = toolAction(bar, QStyle::SP_ArrowDown, QStringLiteral("Alejar"), QStringLiteral("Alejar (Ctrl+-)"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] {
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
            // Zoom out goes to the last step below it, so 120% gives 100%; at 25% or less nothing
            // happens.
            if (*it < std::lround(m_view->zoom() * 100)) {
                m_view->setZoom(*it / 100.0);
                return;
            }
        }
    });
    QAction* zoom
        = toolAction(bar, QStyle::SP_FileDialogContentsView, QStringLiteral("100 %"), QStringLiteral("Zoom"));
    zoom->setMenu(zoomMenu);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(zoom))) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAccessibleName(QStringLiteral("Zoom"));
    }
    connect(m_view, &PageView::zoomChanged, this,
        [zoom](double factor) { zoom->setText(QStringLiteral("%1 %").arg(std::lround(factor * 100))); });
    for (QAction* a : { zoomIn, zoomOut, zoom })
        show(a, PreviewButton::Zoom);

    QAction* find = toolAction(bar, QStyle::SP_FileDialogDetailedView, QStringLiteral("Buscar"),
        QStringLiteral("Buscar un texto (Ctrl+F)"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_findBar->show();
        m_findField->setFocus();
        m_findField->selectAll();
    });
    show(find, PreviewButton::Find);
    QAction* outline = toolAction(bar, QStyle::SP_FileDialogListView, QStringLiteral("Esquema"),
        QStringLiteral("Mostrar u ocultar el esquema y las miniaturas"));
    connect(outline, &QAction::triggered, this, [this] { m_side->setVisible(!m_side->isVisible()); });
    show(outline, PreviewButton::Outline);
    bar->addSeparator();

    QAction* setup = toolAction(bar, QStyle::SP_FileDialogInfoView, QStringLiteral("Página"),
        QStringLiteral("Configurar página: papel, orientación y márgenes"));
    connect(setup, &QAction::triggered, this, [this] { guarded([this] { pageSetup(); }); });
    setup->setEnabled(bool(m_hooks.prepare));
    show(setup, PreviewButton::PageSetup);
    m_pageSetupAction = setup;

    auto* tools = new QMenu(QStringLiteral("Herramientas"), this);
    QAction* fullScreen = tools->addAction(QStringLiteral("Pantalla completa"));
    fullScreen->setCheckable(true);
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    connect(
        fullScreen, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showMaximized(); });
    connect(tools->addAction(QStringLiteral("Ocultar paneles laterales")), &QAction::triggered, this, [this] {
        m_side->hide();
        m_findBar->hide();
    });
    QAction* toolsAction = toolAction(bar, QStyle::SP_FileDialogContentsView, QStringLiteral("Herramientas"),
        QStringLiteral("Herramientas de la vista previa"));
    toolsAction->setMenu(tools);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(toolsAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    show(toolsAction, PreviewButton::Tools);

    QAction* editAction = toolAction(bar, QStyle::SP_FileDialogNewFolder, QStringLiteral("Editar"),
        QStringLiteral("Editar el diseño del reporte"));
    connect(editAction, &QAction::triggered, this, [this] { guarded([this] { edit(); }); });
    // Editing needs both hooks: edit changes the design and reprepare then builds the report again
    // through prepare.
    editAction->setEnabled(bool(m_hooks.edit) && bool(m_hooks.prepare));
    show(editAction, PreviewButton::Edit);
    m_editAction = editAction;
    bar->addSeparator();

    QAction* first = toolAction(bar, QStyle::SP_MediaSkipBackward, QStringLiteral("Primera"),
        QStringLiteral("Primera página (Inicio)"));
    QAction* previous = toolAction(bar, QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"),
        QStringLiteral("Página anterior (RePág)"));
    m_pageField = new QLineEdit;
    m_pageField->setAccessibleName(QStringLiteral("Número de página"));
    m_pageField->setFixedWidth(64);
    m_pageField->setAlignment(Qt::AlignCenter);
    // Starts at 1; showPageCount moves the top as pages arrive.
    m_pageField->setValidator(new QIntValidator(1, INT_MAX, m_pageField));
    QAction* pageFieldAction = bar->addWidget(m_pageField);
    m_pageCount = new QLabel;
    m_pageCount->setAccessibleName(QStringLiteral("Número de páginas"));
    m_pageCount->setContentsMargins(4, 0, 4, 0);
    QAction* pageCountAction = bar->addWidget(m_pageCount);
    QAction* next = toolAction(bar, QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"),
        QStringLiteral("Página siguiente (AvPág)"));
    QAction* last = toolAction(
        bar, QStyle::SP_MediaSkipForward, QStringLiteral("Última"), QStringLiteral("Última página (Fin)"));
    // The navigator's arrows speak for themselves; without their words the toolbar fits a
    // 1280-pixel screen.
    for (QAction* a : { first, previous, next, last }) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(first, &QAction::triggered, this, [this] { goToPage(0); });
    connect(previous, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] {
        guarded([this] {
            // The last page is not known until preparation ends.
            finishPreparation();
            goToPage(m_report.pageCount() - 1);
        });
    });
    connect(m_pageField, &QLineEdit::returnPressed, this, [this] {
        guarded([this] {
            const int page = m_pageField->text().toInt() - 1;
            // Preparation is finished only when the typed page lies beyond the pages prepared so
            // far.
            if (page >= m_report.pageCount())
                finishPreparation();
            goToPage(page);
        });
    });
    for (QAction* a : { first, previous, pageFieldAction, pageCountAction, next, last })
        show(a, PreviewButton::Navigator);
    bar->addSeparator();

    QAction* quick = toolAction(bar, QStyle::SP_DialogSaveButton, QStringLiteral("PDF"),
        QStringLiteral("Exportar a PDF con el nombre del reporte en la última carpeta de exportación"));
    connect(quick, &QAction::triggered, this, [this] {
        guarded([this] {
            const QString path = quickExport();
            if (!path.isEmpty())
                m_status->setText(QStringLiteral("Exportado a %1").arg(QDir::toNativeSeparators(path)));
        });
    });
    show(quick, PreviewButton::ExportQuick);
    auto* name = new QLabel(m_hooks.reportName);
    name->setAccessibleName(QStringLiteral("Nombre del reporte"));
    name->setContentsMargins(4, 0, 8, 0);
    // The report's name stands beside the quick PDF button and shows or hides with it.
    show(bar->addWidget(name), PreviewButton::ExportQuick);

    QAction* closeAction = toolAction(bar, QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar"),
        QStringLiteral("Cerrar la vista previa (Esc)"));
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
}

void PreviewWindow::setReport(PreparedReport report)
{
    // The timers work on the current report, so they stop before it is replaced.
    m_preparationTimer->stop();
    m_outlineTimer->stop();
    m_report = std::move(report);
    m_view->setReport(&m_report);
    m_lastHit = {};
    m_outline->clear();
    m_thumbnails->clear();
    m_outlinePage = 0;
    // Background work waits for the new report's first paint, which startBackgroundWork catches.
    m_backgroundWaits = true;
    showPageCount();
    // Brings the page field, status and thumbnail row in line with the view's page after the
    // reset.
    pageChanged(m_view->currentPage());
}

void PreviewWindow::startBackgroundWork()
{
    // Only the first paint after setReport starts the work; later paints return here.
    if (!m_backgroundWaits)
        return;
    m_backgroundWaits = false;
    if (!m_report.finished())
        m_preparationTimer->start(0);
    // The outline reads every page; it is built a little at a time so the window stays responsive.
    m_outlineTimer->start(0);
}

void PreviewWindow::preparationStep()
{
    QElapsedTimer clock;
    clock.start();
    try {
        // The loop runs while continuePreparation reports more to do, eight pages a call, and
        // yields to the event loop by re-arming the timer once 15 ms have passed; when preparation
        // ends, the timer is not re-armed.
        while (!continuePreparation(m_report, kPreparationPagesPerCall)) {
            if (clock.elapsed() >= kBackgroundStepMs) {
                m_preparationTimer->start(0);
                break;
            }
        }
    } catch (const Error& e) {
        // On failure the pages prepared before it are still shown, and preparation is not resumed.
        pagesAdded();
        failed(e.message());
        return;
    }
    pagesAdded();
}

void PreviewWindow::finishPreparation()
{
    if (m_report.finished())
        return;
    // The timer would otherwise run on a report about to be finished here.
    m_preparationTimer->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        continuePreparation(m_report);
    } catch (...) {
        // The cursor is restored and the pages so far are shown before the error reaches the
        // caller's guarded.
        QApplication::restoreOverrideCursor();
        pagesAdded();
        throw;
    }
    QApplication::restoreOverrideCursor();
    pagesAdded();
}

void PreviewWindow::pagesAdded()
{
    m_view->updatePages();
    showPageCount();
    // The page field is left alone: the user may be typing in it.
    showStatus();
    // The outline timer stops once it has caught up; new pages restart it, unless background work
    // still waits for the first paint.
    if (!m_backgroundWaits && !m_outlineTimer->isActive() && m_outlinePage < m_report.pageCount())
        m_outlineTimer->start(0);
    if (m_report.finished())
        m_thumbnails->viewport()->update();
}

void PreviewWindow::showPageCount()
{
    const int count = m_report.pageCount();
    const bool finished = m_report.finished();
    // While pages are being prepared, the count says so: the report has at least these.
    m_pageCount->setText((finished ? QStringLiteral("de %1") : QStringLiteral("de %1+")).arg(count));
    m_pageCount->setToolTip(
        finished ? QString() : QStringLiteral("Preparando el reporte: %1 páginas hasta ahora").arg(count));
    if (auto* validator = qobject_cast<QIntValidator*>(const_cast<QValidator*>(m_pageField->validator())))
        validator->setTop(finished ? std::max(1, count) : INT_MAX);
}

void PreviewWindow::pageChanged(int index)
{
    m_pageField->setText(index >= 0 ? QString::number(index + 1) : QString());
    showStatus();
    // Thumbnail rows are added by outlineStep and may lag behind the view, so a page without a row
    // is not selected.
    if (index >= 0 && index < m_thumbnails->count() && m_thumbnails->currentRow() != index)
        m_thumbnails->setCurrentRow(index);
}

void PreviewWindow::showStatus()
{
    // The view's page is -1 without pages, the case handled first below.
    const int index = m_view->currentPage();
    if (m_report.pageCount() == 0)
        m_status->setText(QStringLiteral("El reporte no tiene páginas"));
    else if (m_report.finished())
        m_status->setText(QStringLiteral("Página %1 de %2").arg(index + 1).arg(m_report.pageCount()));
    else
        m_status->setText(QStringLiteral("Página %1 de %2+; preparando las demás páginas...")
                              .arg(index + 1)
                              .arg(m_report.pageCount()));
}

void PreviewWindow::outlineStep()
{
    QElapsedTimer clock;
    clock.start();
    const int count = m_report.pageCount();
    // Handles pages until all those prepared so far are done or 15 ms have passed; m_outlinePage
    // keeps the place between calls.
    for (; m_outlinePage < count && clock.elapsed() < kBackgroundStepMs; ++m_outlinePage) {
        const int p = m_outlinePage;
        const PreparedPage page = m_report.page(p);
        // One entry per group header: its texts on one line, in the order they stand.
        std::vector<std::pair<double, QString>> headers;
        for (const PageItem& item : page.items) {
            if (item.band != BandKind::GroupHeader || item.kind != PageItem::Kind::Text)
                continue;
            auto it = std::find_if(headers.begin(), headers.end(),
                [&](const auto& h) { return std::abs(h.first - item.box.top()) < 0.5; });
            if (it == headers.end())
                headers.emplace_back(item.box.top(), item.text.simplified());
            else
                it->second += u' ' + item.text.simplified();
        }
        for (const auto& [top, text] : headers) {
            auto* entry = new QTreeWidgetItem(m_outline, { text });
            entry->setData(0, Qt::UserRole, p);
            entry->setToolTip(0, QStringLiteral("Página %1").arg(p + 1));
        }
        // Each page handled also gets its thumbnail row, so row numbers match page indexes.
        new QListWidgetItem(QStringLiteral("Página %1").arg(p + 1), m_thumbnails);
    }
    // Once it has caught up, pages still to be prepared restart it as they arrive.
    if (m_outlinePage < count)
        m_outlineTimer->start(0);
}

void PreviewWindow::completeOutline()
{
    // Builds the whole outline now: finishes preparation, runs outline steps until every page is
    // handled, then stops the timer as nothing is left.
    finishPreparation();
    while (m_outlinePage < m_report.pageCount())
        outlineStep();
    m_outlineTimer->stop();
}

FoundText PreviewWindow::findNext(bool forward)
{
    finishPreparation();
    const QString text = m_findField->text();
    // After a move through the pages, the search goes on from the page shown.
    int page = m_lastHit.page, item = m_lastHit.item;
    if (m_pageAtHit != currentPage()) {
        page = currentPage();
        // Forward starts before the first item, backward after the last.
        item = forward ? -1 : INT_MAX;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A search through thousands of pages takes a moment.
    m_status->setText(QStringLiteral("Buscando \"%1\"...").arg(text));
    // repaint() draws the status at once, before the search blocks the event loop.
    m_status->repaint();
    const FoundText hit = findText(m_report, text, page, item, forward);
    QApplication::restoreOverrideCursor();
    if (!hit.found()) {
        m_status->setText(QStringLiteral("No se encontró \"%1\"").arg(text));
        // A miss clears the highlight and forgets the last hit.
        m_view->highlight(-1, {});
        m_lastHit = {};
        return hit;
    }
    m_lastHit = hit;
    m_view->highlight(hit.page, hit.box);
    // The highlight may lie low on its page, where the view counts the next page as current.
    m_pageAtHit = currentPage();
    m_status->setText(QStringLiteral("Encontrado en la página %1").arg(hit.page + 1));
    return hit;
}

void PreviewWindow::saveTo(const QString& path)
{
    // A saved file holds every page, so preparation is finished first.
    finishPreparation();
    saveReportFile(m_report, path);
}

void PreviewWindow::loadFrom(const QString& path)
{
    setReport(loadReportFile(path));
    m_fromFile = true;
    // A saved report has no definition behind it to prepare again.
    m_pageSetupAction->setEnabled(false);
    m_editAction->setEnabled(false);
    setWindowTitle(QStringLiteral("Vista previa - ") + QFileInfo(path).fileName());
}

void PreviewWindow::save()
{
    const QString folder = m_settings
                               ->value(QStringLiteral("SaveFolder"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .toString();
    // Offers the report's name with the .qvr extension in the last save folder, or in Documents
    // the first time.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar reporte"),
        QDir(folder).filePath(m_hooks.reportName + QStringLiteral(".qvr")),
        QStringLiteral("Reportes preparados (*.qvr)"));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        saveTo(path);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The folder is remembered only after a successful save; an exception leaves it unchanged.
    m_settings->setValue(QStringLiteral("SaveFolder"), QFileInfo(path).absolutePath());
    m_status->setText(QStringLiteral("Guardado en %1").arg(QDir::toNativeSeparators(path)));
}

void PreviewWindow::open()
{
    const QString folder = m_settings
                               ->value(QStringLiteral("SaveFolder"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .toString();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Abrir reporte"), folder, QStringLiteral("Reportes preparados (*.qvr)"));
    if (path.isEmpty())
        return;
    loadFrom(path);
    // Remembered after the load, so a file that fails to load leaves the folder unchanged.
    m_settings->setValue(QStringLiteral("SaveFolder"), QFileInfo(path).absolutePath());
}

void PreviewWindow::runExport(ExportFilter* filter)
{
    // The filter gets the current page, 0 when the view has none.
    filter->run({ m_report, std::max(0, currentPage()), m_hooks.reportName, *m_settings, this });
}

QString PreviewWindow::quickExport()
{
    const QString folder = m_settings
                               ->value(QStringLiteral("ExportFolder"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .toString();
    // The export folder, Documents by default, is created when missing.
    QDir().mkpath(folder);
    // An unnamed report is written as reporte.pdf.
    const QString name = m_hooks.reportName.isEmpty() ? QStringLiteral("reporte") : m_hooks.reportName;
    const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    finishPreparation();
    PdfOptions options;
    options.title = name;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        writePdf(m_report, path, options);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return path;
}

void PreviewWindow::reprepare()
{
    const int page = currentPage();
    setReport(m_hooks.prepare());
    // If the page shown before lies beyond the pages prepared now, just enough are prepared to
    // reach it: page 40 with 16 prepared asks for 25 more.
    if (page >= m_report.pageCount() && !m_report.finished()) {
        continuePreparation(m_report, page + 1 - m_report.pageCount());
        pagesAdded();
    }
    goToPage(page);
}

void PreviewWindow::edit()
{
    // The report is prepared again only when the edit hook returns true.
    if (m_hooks.edit(this))
        reprepare();
}

void PreviewWindow::closeFind()
{
    m_findBar->hide();
    m_view->highlight(-1, {});
    // Focus returns to the page view so the keyboard scrolls pages again.
    m_view->setFocus();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc in the search ends the search; only elsewhere does it close the preview, and with it
    // the report run.
    if (event->key() == Qt::Key_Escape && m_findBar->isVisible() && m_findBar->isAncestorOf(focusWidget())) {
        closeFind();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PreviewWindow::done(int result)
{
    // Closing ends the work in the background; the pages not prepared are never needed.
    m_preparationTimer->stop();
    m_outlineTimer->stop();
    QDialog::done(result);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // The zoom mode is stored as its enum value, which the constructor reads back, applying 1 and
    // 2 as the fit modes.
    m_settings->setValue(QStringLiteral("Splitter"), m_splitter->saveState());
    m_settings->setValue(QStringLiteral("SidePanel"), m_side->isVisible());
    m_settings->setValue(QStringLiteral("ZoomMode"), int(m_view->zoomMode()));
    QDialog::closeEvent(event);
}

void showPreview(ReportComponent& component, PreparedReport report, PreviewHooks hooks, QWidget* parent)
{
    PreviewWindow window(component, std::move(report), std::move(hooks), parent);
    window.setModal(component.preview.modal);
    if (component.preview.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
    // exec() ends without a close event when the window is rejected.
    window.close();
}

} // namespace quelvar::report
