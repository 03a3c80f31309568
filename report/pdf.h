// PDF output of a prepared report, painted by the same renderer as the preview.
#pragma once

#include "engine.h"
#include "prepared_report.h"

namespace quelvar::report {

struct PdfOptions {
    QString title;
    QString creator = QStringLiteral("QUELvar");
    QString author = QStringLiteral("FastReport");
    QString subject = QStringLiteral("FastReport PDF export");
    std::vector<int> pages; ///< the pages written, counted from 0, ascending; empty: all
    Progress progress; ///< pages written and pages to write; returning false cancels
};

/// Writes the chosen pages of `report` to `path` with the fonts embedded, through a temporary file
/// beside it. Returns false when cancelled. On cancel and on failure (Error) no file is left and an
/// existing one keeps its bytes.
bool writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options = {});

} // namespace quelvar::report
