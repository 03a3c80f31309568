// The one renderer of prepared pages: the preview, printing and PDF all paint through it.
#pragma once

#include "prepared_report.h"

#include <QFont>
#include <QHash>
#include <QRectF>

class QPainter;

namespace quelvar::report {

/// Paints prepared pages with a QPainter, keeping the fonts it has made between pages.
class PagePainter {
public:
    /// Paints `page` so that its report units fill `target`, in the painter's coordinates. Texts
    /// use the template's fonts at their pixel height, wrap inside their box less its inner
    /// gaps, and are cut off at the box when the object clips.
    void paint(QPainter& painter, const PreparedPage& page, const QRectF& target);

private:
    void drawText(QPainter& painter, const PageItem& item, const QRectF& inner);
    const QFont& font(const Font& f);
    QHash<QString, QFont> m_fonts;
};

} // namespace quelvar::report
