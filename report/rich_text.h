// The content of a rich-text object: RTF as the suite stores it, or HTML, read into a document.
#pragma once

#include <QString>
#include <QTextDocument>
#include <memory>

namespace quelvar::report {

/// True when `source` is RTF, that is when it starts with "{\rtf"; any other source is HTML.
bool isRtf(QStringView source);

/// The document of a rich-text source. RTF is read by a small reader of its own that keeps what
/// a report shows (fonts, sizes, bold, italic, underline, strike-out, colours, alignment, line and
/// paragraph breaks, tabs, code-page and Unicode characters); of a damaged source it keeps what it
/// could read. HTML goes through Qt's reader. The document never loads a resource: an image, style
/// sheet or link named by the source is not read, neither from a file nor from the network.
/// Parts without a font or size of their own take the document's default font.
std::unique_ptr<QTextDocument> richTextDocument(const QString& source);

} // namespace quelvar::report
