// The designer window: surface, property panel, data panel, and the template's file commands.
#pragma once

#include "designer.h"
#include "document.h"

#include <QDialog>

class QAction;
class QGraphicsView;
class QListWidget;

namespace quelvar::report {

class DesignScene;
class PropertyPanel;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    enum class Edge { Left, Right, Top, Bottom, CenterHorizontally };

    DesignerWindow(ReportComponent& component, const DesignerContext& context, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument& document() { return m_document; }
    DesignScene& scene() { return *m_scene; }
    QGraphicsView& view() { return *m_view; }
    PropertyPanel& properties() { return *m_properties; }
    QListWidget& fields() { return *m_fields; }
    QAction* previewAction() const { return m_preview; }
    bool isModified() const;

    /// Each returns false when the user cancelled or the file could not be written or read.
    bool save();
    bool saveAs();
    bool openTemplate();

    void addText();
    void addLine();
    void addBand(BandKind kind);
    void deleteSelection();
    /// Lines the selected objects up with the first selected one.
    void align(Edge edge);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool saveTo(const QString& path);
    bool askToKeepChanges();
    ObjectRef targetBand() const;
    void addObject(ReportObject object);
    void updateTitle();
    DesignerQuestions& questions();

    ReportComponent& m_component;
    DesignerContext m_context;
    std::unique_ptr<DesignerQuestions> m_ownQuestions;
    DesignDocument m_document;
    ReportDefinition m_saved;
    DesignScene* m_scene;
    QGraphicsView* m_view;
    PropertyPanel* m_properties;
    QListWidget* m_fields;
    QAction* m_preview;
};

/// Asks with Qt's own message box and file dialogs.
class QtDesignerQuestions final : public DesignerQuestions {
public:
    Unsaved unsavedChanges(QWidget* parent, const QString& fileName) override;
    QString openFileName(QWidget* parent, const QString& folder) override;
    QString saveFileName(QWidget* parent, const QString& suggested) override;
    void error(QWidget* parent, const QString& text) override;
};

} // namespace quelvar::report
