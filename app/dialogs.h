// Every modal window of the program goes through this interface: the program shows Qt's, tests
// script their own.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quelvar {

class Dataset;
namespace report {
    class ReportComponent;
    class PreparedReport;
    struct PreviewHooks;
}

// The file that the user chose in a save dialog, and the filter left selected (1 is the first).
struct SaveChoice {
    QString fileName;
    int filterIndex = 1;
    bool operator==(const SaveChoice&) const = default;
};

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
    // Save-file dialog. `filter` pairs descriptions and patterns, all separated by '|'
    // ("Texto (*.txt)|*.TXT|..."). The dialog opens on `fileName` with the filter at `filterIndex`
    // selected, adds no extension and does not ask before replacing a file. Nothing when cancelled.
    virtual std::optional<SaveChoice> saveFile(
        const QString& filter, const QString& fileName, int filterIndex)
        = 0;
};

// The settings of a save dialog that stay between showings, as the window keeps them.
struct SaveDialog {
    QString Filter;
    QString FileName;
    int FilterIndex = 1;
    // Shows the dialog; on OK, FileName and FilterIndex hold the user's choice.
    bool Execute(Dialogs& dialogs);
};

// Qt's form of a '|'-separated filter: one "description (patterns)" per entry.
QStringList qtNameFilters(const QString& filter);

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
    std::optional<SaveChoice> saveFile(
        const QString& filter, const QString& fileName, int filterIndex) override;
};

} // namespace quelvar
