// The content of a rich-text object: RTF as the suite stores it, or HTML, read into a document.
#pragma once

#include "prepared_report.h"

#include <QString>
#include <QTextDocument>
#include <memory>
#include <vector>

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

struct CompiledObject;
struct CompiledReport;
struct EvalContext;

/// Fills the brackets of a rich-text object for one band instance, lays its document out in `box`
/// less the object's gaps, and appends one unwrapped text per piece of a line in one format, placed
/// where the layout put it. Lines that do not fit the box whole are left out.
void addRichText(std::vector<PageItem>& items, const CompiledReport& report, const CompiledObject& object,
    const QRectF& box, const EvalContext& context);

} // namespace quelvar::report
