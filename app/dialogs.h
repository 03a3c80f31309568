// Every modal window of the program goes through this interface: the program shows Qt's, tests
// script their own.
#pragma once

#include <QString>

namespace quelvar {

class Dataset;
namespace report {
    class ReportComponent;
    class PreparedReport;
    struct PreviewHooks;
}

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message box: no icon, one OK button, the program's title as caption.
    virtual void message(const QString& text) = 0;
    // Error box: error icon, one OK button.
    virtual void error(const QString& caption, const QString& text) = 0;
    // The report preview on `report`, modal; returns when the user has closed it.
    virtual void preview(
        report::ReportComponent& component, report::PreparedReport report, const report::PreviewHooks& hooks)
        = 0;
    // The report designer on the component's definition, modal; true when the definition changed.
    // `data` is the data bound to the report, or null.
    virtual bool design(report::ReportComponent& component, const Dataset* data) = 0;
};

// The title of every message box: the executable's file name without its extension.
QString programTitle();

// Message boxes owned by the active window, which blocks it and gets its focus back afterwards.
class QtDialogs final : public Dialogs {
public:
    void message(const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    void preview(report::ReportComponent& component, report::PreparedReport report,
        const report::PreviewHooks& hooks) override;
    bool design(report::ReportComponent& component, const Dataset* data) override;
};

} // namespace quelvar
