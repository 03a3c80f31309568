// PDF output of a prepared report, painted by the same renderer as the preview.
#pragma once

#include "engine.h"
#include "prepared_report.h"

namespace quelvar::report {

struct PdfOptions {
    QString title;
    QString creator = QStringLiteral("QUELvar");
    int firstPage = 0; ///< the pages written, counted from 0; lastPage -1 is the report's last
    int lastPage = -1;
    Progress progress; ///< pages written and pages to write; returning false cancels
};

/// Writes the chosen pages of `report` to `path` with the fonts embedded. Returns false when cancelled,
/// leaving no file. Throws Error when the file cannot be written.
bool writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options = {});

} // namespace quelvar::report
