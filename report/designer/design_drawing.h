// How the designer draws the objects that only print from data: a barcode as a picture of bars,
// a rich text as its document, a cross-tab as a small table of its keys and values.
#pragma once

#include "model.h"

#include <QFont>

class QPainter;

namespace quelvar::report {

/// A colour of the definition as it looks on paper: the window-text colour is black.
QColor paperColor(const Color& color);
QFont designFont(const Font& font);

/// Each draws `object` into the box from the origin to `size`.
void drawBarcode(QPainter& painter, const ReportObject& object, QSizeF size);
void drawRichText(QPainter& painter, const ReportObject& object, QSizeF size);
void drawCrossTab(QPainter& painter, const ReportObject& object, QSizeF size);

} // namespace quelvar::report
