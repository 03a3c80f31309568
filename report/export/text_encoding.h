// The code pages the text exports write in.
#pragma once

#include <QByteArray>
#include <QString>

namespace quelvar::report {

/// `text` in Windows-1252, the suite's own code page, or with `oem` in code page 850, the one
/// MS-DOS programs and matrix printers read. Characters the code page lacks become '?'.
QByteArray encodeText(const QString& text, bool oem);
/// The code page's name in MIME: "windows-1252" or "IBM850".
QByteArray textCharset(bool oem);

} // namespace quelvar::report
