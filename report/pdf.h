// PDF output of a prepared report, painted by the same renderer as the preview.
#pragma once

#include "engine.h"
#include "prepared_report.h"

namespace quelvar::report {

struct PdfOptions {
    QString title;
    QString creator = QStringLiteral("QUELvar");
    Progress progress; ///< pages written and all pages; returning false cancels
};

/// Writes every page of `report` to `path` with the fonts embedded. Returns false when cancelled,
/// leaving no file. Throws Error when the file cannot be written.
bool writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options = {});

} // namespace quelvar::report
