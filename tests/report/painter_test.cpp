// Lines as the painter draws them from pages that a damaged saved report or template may give.
#include "painter.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quelvar::report;

namespace {

QImage painted(double lineWidth, LineStyle style)
{
    PreparedPage page;
    page.size = QSizeF(1056, 816);
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.box = QRectF(37.8, 200.3, 978.9, 0);
    line.lineWidth = lineWidth;
    line.lineStyle = style;
    page.items.push_back(line);
    QImage image(528, 408, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter().paint(painter, page, QRectF(image.rect()));
    return image;
}

// A width below zero or no number at all once kept a dashed line from ever being drawn; such a
// line is the thinnest one, in every style.
TEST(Painter, LineWithoutAUsableWidthIsTheThinnest)
{
    const double widths[] = { -262145.5, -1, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity() };
    for (const LineStyle style : { LineStyle::Solid, LineStyle::Dash, LineStyle::Dot, LineStyle::DashDot }) {
        const QImage thinnest = painted(0, style);
        for (const double width : widths)
            EXPECT_EQ(painted(width, style), thinnest) << "width " << width << " style " << int(style);
    }
}

} // namespace
