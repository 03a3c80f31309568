// The one renderer of prepared pages: the preview, printing and PDF all paint through it.
#pragma once

#include "prepared_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <map>

class QPainter;

namespace quelvar::report {

/// The pen style of a template's line style.
Qt::PenStyle penStyle(LineStyle style);

/// Paints prepared pages with a QPainter, keeping the fonts it has made between pages.
class PagePainter {
public:
    /// Paints `page` so that its report units fill `target`, in the painter's coordinates. Texts
    /// use the template's fonts at their pixel height, wrap inside their box less its inner
    /// gaps, and are cut off at the box when the object clips.
    void paint(QPainter& painter, const PreparedPage& page, const QRectF& target);

private:
    struct Face {
        QFont font;
        QFontMetricsF metrics;
    };
    void drawText(QPainter& painter, const PageItem& item, const QRectF& inner);
    Face& face(const Font& f);
    std::map<QString, Face> m_faces; // its values stay in place, so pointers to them stay good
    Font m_lastFont;
    Face* m_last = nullptr;
    // What the painter holds now, while one page is painted.
    const Face* m_painterFace = nullptr;
    QRgb m_painterColor = 0;
};

} // namespace quelvar::report
