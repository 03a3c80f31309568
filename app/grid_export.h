// The export of the result rows: the save dialog's filter and the file name that the chosen filter
// gives. The grid's columns and the file kinds are the batch command's too (sales_report.h).
#pragma once

#include <QString>
#include <QStringList>

namespace quelvar {

// One entry per export kind, in the order of the filter indexes.
QString exportFilter();

// The chosen name as it is when its last three characters are `extension` (only the ASCII
// letters compared without case), else with "." and the extension in lower case appended.
QString exportFileName(const QString& chosen, const QString& extension);

} // namespace quelvar
