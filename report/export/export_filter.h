// An entry of the preview's export menu: a file format behind its settings dialog, or e-mail.
#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace quelvar::report {

class PreparedReport;

/// What the preview hands to an export.
struct ExportContext {
    const PreparedReport& report;
    int currentPage = 0; ///< counted from 0
    QString reportName; ///< the suggested file name, without extension
    QSettings& settings; ///< the component's settings location, where the dialogs keep their entries
    QWidget* parent = nullptr;
};

/// One entry of the preview's export menu. It asks for its settings over `context.parent`, shows
/// progress with a cancel button on long work and writes through a temporary file renamed into
/// place. Failures throw quelvar::Error.
class ExportFilter {
public:
    virtual ~ExportFilter() = default;
    /// The menu text, in Spanish ("Archivo PDF...").
    virtual QString menuText() const = 0;
    /// Returns false when the user cancelled.
    virtual bool run(const ExportContext& context) = 0;
};

} // namespace quelvar::report
