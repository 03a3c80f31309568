// What the formats that keep the look of the page (OpenDocument text, RTF, HTML) share: their
// common options, the page's margins, and text boxes that the reader's own line breaking cannot
// spoil.
#pragma once

#include "export_format.h"
#include "prepared_report.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QTemporaryFile>
#include <cmath>
#include <map>

namespace quelvar::report {

class TargetFile;

/// Option keys shared by the layout formats.
inline const QString kFillsOption = QStringLiteral("fills");
inline const QString kAuthorOption = QStringLiteral("author");
inline const QString kOmitPageBandsOption = QStringLiteral("omitPageBands");

ExportOption fillsOption(bool byDefault);
ExportOption authorOption();
ExportOption omitPageBandsOption();

/// Whether the job writes `item`: fills unless the fills option is there and off, page header
/// and footer items unless the option that omits them is on.
bool writesItem(const ExportJob& job, const PageItem& item);

/// The margins of a page: from each edge of the paper to the nearest thing printed on it, so
/// that a word processor's text area covers the report's printed area.
QMarginsF pageMargins(const PreparedPage& page);

/// Where a text item is placed in a format whose reader breaks the lines itself.
class TextBoxes {
public:
    /// The item's box, widened on the side away from its alignment, so that the text stays
    /// where it is: by the little the preview and the reader's measures may differ, and by what
    /// the preview lets run past the side (a word longer than the box is wide, an amount, or,
    /// without word wrap, a longer line), which the reader would break inside or wrap.
    QRectF box(const PageItem& text);
    /// The height of the item's lines broken as the preview breaks them inside `width`, for
    /// readers that do not align text vertically in a box.
    double textHeight(const PageItem& text, double width);

private:
    const QFontMetricsF& metrics(const Font& font);
    std::map<QString, QFontMetricsF> m_metrics;
};

/// The pages of a document whose head (fonts, styles) is complete only after the last page:
/// they wait in a temporary file, to be copied after the head.
class PendingBody {
public:
    /// Failures go through `target`, naming the user's file.
    explicit PendingBody(TargetFile& target);
    void write(const QByteArray& bytes);
    void write(const QString& text) { write(text.toUtf8()); }
    /// Copies everything written so far to `out`.
    void copyTo(QIODevice& out);

private:
    TargetFile& m_target;
    QTemporaryFile m_file;
};

/// Writes all of `bytes` to `out`, or fails through `target`.
void writeAll(TargetFile& target, QIODevice& out, const QByteArray& bytes);

/// Lengths in the units the formats write.
inline double unitsToMm(double units) { return units / kUnitsPerMm; }
inline double unitsToPoints(double units) { return units * 0.75; }
inline int unitsToTwips(double units) { return int(std::lround(units * 15)); }

} // namespace quelvar::report
