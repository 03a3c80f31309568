// Prepared reports saved to a file of their own, to be opened again without their data.
#pragma once

#include "engine.h"
#include "prepared_report.h"

namespace quelvar::report {

/// Writes every page of `report`, resolved, to `path` through a temporary file renamed into place.
/// Returns false, leaving no file, when `progress` cancels. Throws Error when it cannot be written.
bool saveReportFile(const PreparedReport& report, const QString& path, const Progress& progress = {});

/// Opens a file written by saveReportFile. Its pages are read from the file when they are asked
/// for, so the file must stay where it is while the report is in use. Throws Error when the file
/// cannot be read or is not such a file.
PreparedReport loadReportFile(const QString& path);

} // namespace quelvar::report
