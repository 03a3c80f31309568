// The report designer: a modal window that edits the definition of a report component.
#pragma once

#include "report_component.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quelvar {
class Dataset;
}

namespace quelvar::report {

/// The designer's own modal questions, so that tests can answer them.
class DesignerQuestions {
public:
    enum class Unsaved { Save, Discard, Cancel };
    virtual ~DesignerQuestions() = default;
    /// Asked before closing or opening another template while changes are not saved.
    virtual Unsaved unsavedChanges(QWidget* parent, const QString& fileName) = 0;
    /// A template to open; empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& folder) = 0;
    /// Where to save the template; empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& suggested) = 0;
    /// A colour for what `title` names, starting from `initial`; none when the user cancels.
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
};

/// What the designer needs from the window that opens it.
struct DesignerContext {
    /// The data bound to the report, for a preview from the designer; may be null.
    const Dataset* data = nullptr;
    /// Shows a preview of a definition over `data`; may be empty. The designer offers a preview
    /// only when both are set.
    std::function<void(const ReportDefinition&)> preview;
    /// The questions to ask; null asks with Qt's own dialogs.
    DesignerQuestions* questions = nullptr;
};

/// Opens the modal designer (not an MDI child) on the component's definition and returns when
/// it is closed. The component then holds the definition as last opened or saved in the designer;
/// changes the user chose not to save are dropped. Returns true when the component's definition
/// differs from the one it held on entry, so a caller knows to prepare the report again.
bool runDesigner(ReportComponent& component, QWidget* parent, const DesignerContext& context);

} // namespace quelvar::report
