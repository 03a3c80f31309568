// The modal preview of a prepared report, with its toolbar: print, open and save, export, zoom,
// find, outline, page setup, tools, edit, the page navigator and the quick PDF export.
#pragma once

#include "page_view.h"
#include "prepared_report.h"
#include "report_component.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QListWidget;

namespace quelvar::report {

class ExportFilter;

/// What the preview needs from its caller beyond the report. The report may still be unfinished
/// (PrepareOptions::firstPages): the preview shows its first pages and prepares the rest while the
/// user looks at them.
struct PreviewHooks {
    QString reportName; ///< shown in the title; the quick export's file name
    std::vector<ExportFilter*> filters; ///< the export menu, in order; owned by the caller
    /// Prepares the component's definition again, after page setup or editing, finished or not;
    /// may be empty.
    std::function<PreparedReport()> prepare;
    /// Opens the designer on the component; true when the definition changed. May be empty.
    std::function<bool(QWidget* parent)> edit;
};

/// A place on a page where a text was found.
struct FoundText {
    int page = -1;
    int item = -1;
    QRectF box;
    bool found() const { return page >= 0; }
};

/// The next text item holding `text` (ignoring case) after item `item` of page `page`, forwards
/// or backwards, wrapping round once; page -1 starts at the beginning (or end).
FoundText findText(const PreparedReport& report, const QString& text, int page, int item, bool forward);

/// The QSettings for the component's settings location: a value beginning with "\Software\" is a
/// key under the current user (Qt's own store of user settings outside Windows), any other an INI file.
std::unique_ptr<QSettings> previewSettings(const QString& location);

class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    PreviewWindow(
        ReportComponent& component, PreparedReport report, PreviewHooks hooks, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const PreparedReport& report() const { return m_report; }
    PageView* view() const { return m_view; }
    QMenu* exportMenu() const { return m_exportMenu; }
    QToolBar* toolBar() const { return m_toolBar; }
    QTreeWidget* outline() const { return m_outline; }
    QLineEdit* pageField() const { return m_pageField; }
    QLineEdit* findField() const { return m_findField; }

    int currentPage() const { return m_view->currentPage(); }
    void goToPage(int index) { m_view->goToPage(index); }
    /// Finds the next or previous occurrence of the find field's text and highlights it.
    FoundText findNext(bool forward = true);
    /// Throws Error when the file cannot be written or read.
    void saveTo(const QString& path);
    void loadFrom(const QString& path);
    /// Writes the whole report as PDF beside the last export folder; returns the file written.
    QString quickExport();
    /// Prepares the pages left now instead of in the background. Throws Error as
    /// continuePreparation() does.
    void finishPreparation();
    /// Builds the outline of all pages now instead of in the background.
    void completeOutline();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createActions();
    void setReport(PreparedReport report);
    void startBackgroundWork();
    void preparationStep();
    void pagesAdded();
    void reprepare();
    void showPageCount();
    void pageChanged(int index);
    void showStatus();
    void runExport(ExportFilter* filter);
    void print();
    void pageSetup();
    void edit();
    void save();
    void open();
    void outlineStep();
    void closeFind();
    void failed(const QString& text);
    // Runs an action of the toolbar: its errors are shown over the preview, never passed on.
    template <typename F> void guarded(F&& action);

    ReportComponent& m_component;
    PreparedReport m_report;
    const PreparedReport* m_thumbnailReport = &m_report;
    PreviewHooks m_hooks;
    std::unique_ptr<QSettings> m_settings;
    bool m_fromFile = false;
    PageView* m_view;
    QToolBar* m_toolBar;
    QSplitter* m_splitter;
    QTabWidget* m_side;
    QTreeWidget* m_outline;
    QListWidget* m_thumbnails;
    QMenu* m_exportMenu;
    QLineEdit* m_pageField;
    QLabel* m_pageCount;
    QLineEdit* m_findField;
    QWidget* m_findBar;
    QLabel* m_status;
    QAction* m_pageSetupAction = nullptr;
    QAction* m_editAction = nullptr;
    QTimer* m_preparationTimer;
    QTimer* m_outlineTimer;
    bool m_backgroundWaits = true; // until the report set last has been painted once
    FoundText m_lastHit;
    int m_pageAtHit = -1; // the page shown after the last hit; another one means the user moved
    int m_outlinePage = 0;
};

/// Shows the preview as the component's settings say (modal, maximized, at its zoom) and returns
/// when it is closed.
void showPreview(ReportComponent& component, PreparedReport report, PreviewHooks hooks, QWidget* parent);

} // namespace quelvar::report
