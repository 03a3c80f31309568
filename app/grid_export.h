// The export of the result rows: the hidden grid's columns, the save dialog's filter and the file
// name that the chosen filter gives.
#pragma once

#include <QString>
#include <QStringList>

namespace quelvar {

// Every field of the sales record, in its order; each column's title is the field's name.
QStringList exportGridFields();

// One entry per export kind, in the order of the filter indexes.
QString exportFilter();

// The chosen name as it is when its last three characters are `extension` (only the ASCII
// letters compared without case), else with "." and the extension in lower case appended.
QString exportFileName(const QString& chosen, const QString& extension);

} // namespace quelvar
