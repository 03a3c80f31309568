// The designer window: page tabs over the design surface, property panel, data panel, and the
// template's file and edit commands.
#pragma once

#include "designer.h"
#include "document.h"

#include <QDialog>

class QAction;
class QComboBox;
class QGraphicsView;
class QLabel;
class QListWidget;
class QMainWindow;
class QTabBar;

namespace quelvar::report {

class DesignScene;
class PropertyPanel;
class Ruler;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    enum class Edge { Left, Right, Top, Bottom, CenterHorizontally, CenterVertically };
    enum class Extent { Width, Height };

    DesignerWindow(ReportComponent& component, const DesignerContext& context, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument& document() { return m_document; }
    DesignScene& scene() { return *m_scene; }
    QGraphicsView& view() { return *m_view; }
    PropertyPanel& properties() { return *m_properties; }
    QListWidget& fields() { return *m_fields; }
    QTabBar& pageTabs() { return *m_tabs; }
    QAction* previewAction() const { return m_preview; }
    QAction* snapAction() const { return m_snap; }
    bool isModified() const;

    /// Each returns false when the user cancelled or the file could not be written or read.
    bool save();
    bool saveAs();
    bool openTemplate();

    void addText();
    void addLine();
    /// Adds an object of `kind` with its defaults to the selected band, or the page's first.
    void insertObject(ObjectKind kind);
    void addBand(BandKind kind);
    /// Adds a page after the last, with the paper and margins of the page shown, and shows it.
    void addPage();
    /// Removes the page shown, with its bands; the last page stays.
    void deletePage();
    void deleteSelection();
    void copySelection();
    void cutSelection();
    /// Adds copies of the copied objects to the selected band, or to the band they came from.
    void paste();
    void selectAll();
    /// Lines the selected objects up with the first one picked.
    void align(Edge edge);
    /// Gives the selected objects the width or height of the first one picked.
    void sameSize(Extent extent);
    /// Draws the selected objects above (or below) the other objects of their band.
    void bringToFront(bool front);

    /// The surface's scale: 1 shows report units as screen pixels, a page at its size on a
    /// 96 dpi screen.
    double zoom() const;
    /// Scales the surface around the selection, or the corner of the view with nothing selected.
    void setZoom(double scale);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions(QMainWindow* main);
    void fitPageWidth();
    /// Scales the surface so that the surface point under `anchor`, a point of the viewport, stays
    /// under it.
    void scaleAround(double scale, QPoint anchor);
    void syncPages();
    void showSelection();
    void updateActions();
    bool saveTo(const QString& path);
    bool askToKeepChanges();
    ObjectRef targetBand() const;
    std::vector<ObjectRef> selectedObjects() const;
    void addObject(ReportObject object);
    void updateTitle();
    DesignerQuestions& questions();

    ReportComponent& m_component;
    DesignerContext m_context;
    std::unique_ptr<DesignerQuestions> m_ownQuestions;
    DesignDocument m_document;
    ReportDefinition m_saved;
    std::vector<std::pair<int, ReportObject>> m_clipboard; ///< copied objects with their band
    bool m_fitWidth = true;
    DesignScene* m_scene;
    QGraphicsView* m_view;
    QTabBar* m_tabs;
    Ruler* m_rulers[2];
    PropertyPanel* m_properties;
    QListWidget* m_fields;
    QComboBox* m_zoom = nullptr;
    QLabel* m_pointer;
    QLabel* m_selection;
    QAction* m_preview = nullptr;
    QAction* m_snap = nullptr;
    // Commands offered only when they can act: on a selection, on objects, on two objects or more,
    // on something copied, on a band to put objects in, on a page that is not the last.
    QAction* m_delete = nullptr;
    QList<QAction*> m_onObjects;
    QList<QAction*> m_onTwoObjects;
    QAction* m_paste = nullptr;
    QList<QAction*> m_onBand;
    QAction* m_deletePage = nullptr;
};

/// Asks with Qt's own message box and file and colour dialogs.
class QtDesignerQuestions final : public DesignerQuestions {
public:
    Unsaved unsavedChanges(QWidget* parent, const QString& fileName) override;
    QString openFileName(QWidget* parent, const QString& folder) override;
    QString saveFileName(QWidget* parent, const QString& suggested) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) override;
    void error(QWidget* parent, const QString& text) override;
};

} // namespace quelvar::report
