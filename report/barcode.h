// Barcode objects: their data encoded by libzint and drawn as filled rectangles, which every
// output already draws sharp, so no output needs to know about barcodes.
#pragma once

#include "prepared_report.h"

#include <QString>
#include <vector>

namespace quelvar::report {

struct CompiledReport;

/// Data longer than this many UTF-8 bytes is refused before it reaches the encoder; no symbology
/// offered holds more.
inline constexpr int kMaxBarcodeBytes = 3000;

/// The symbology's name as printed on labels and in messages: "EAN-13".
QString symbologyName(Symbology symbology);

/// Why `data` cannot be encoded in `symbology`, in Spanish; empty when it can. Check digits are
/// verified, never corrected, and short numbers are not padded into another symbology.
QString barcodeProblem(Symbology symbology, const QString& data);

/// Appends the primitives of `object` encoding `data` in `box`: one fill per bar or run of
/// modules, scaled to the box (2-D codes keep their aspect, centred) and turned by the object's
/// rotation; the human-readable text under the bars in the object's font, only when the barcode is
/// not rotated, since a page's texts are always upright. Data that cannot be encoded gives no bars,
/// only a short red note in the box; a box without area gets nothing.
void addBarcode(
    std::vector<PageItem>& items, const ReportObject& object, const QRectF& box, const QString& data);

/// Encodes in advance every value each barcode object of `report` prints, one row of its band's
/// data set after another, and adds one problem per object for the first value that cannot be
/// encoded, so that the problems are known before the pages are. Barcodes in a band that holds
/// totals are left to their note, since totals are only known while the pages are placed.
void checkBarcodes(CompiledReport& report);

} // namespace quelvar::report
