// An export format of the preview: a writer over the prepared report, with its own settings.
#pragma once

#include <QString>

class QWidget;

namespace quelvar::report {

class PreparedReport;

/// One entry of the preview's export menu. The filter asks for its settings (file name, page
/// range, the format's own options) over `parent`, shows progress with a cancel button on long
/// work and writes through a temporary file renamed into place. Failures throw quelvar::Error.
class ExportFilter {
public:
    virtual ~ExportFilter() = default;
    /// The menu text, in Spanish ("Archivo PDF...").
    virtual QString menuText() const = 0;
    /// Returns false when the user cancelled.
    virtual bool run(
        const PreparedReport& report, int currentPage, const QString& reportName, QWidget* parent)
        = 0;
};

} // namespace quelvar::report
