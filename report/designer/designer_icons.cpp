/*
 * Draws the designer's tool bar pictures with QPainter, so they do not depend on the desktop's
 * icon theme. Each picture is laid out on a 24 by 24 grid; `designerIcon` scales that grid to 16,
 * 24, 32 and 48 pixels and adds a faded copy of each size for the disabled state. `paint` picks
 * the drawing for one `DesignerIcon` value. It builds most of them from small helpers that share
 * four colours: `page` for sheets, `bar` for filled boxes, `arrowHead`, `turnArrow` for undo and
 * redo, and `alignIcon` for the six alignment tools.
 */
#include "designer_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quelvar::report {

namespace {

    // The shared palette: kInk for outlines and dark marks, kAccent for the highlighted part of a
    // picture, kPaper for sheet faces and kShade for secondary fills.
    const QColor kInk(0x34, 0x3d, 0x4a);
    const QColor kAccent(0x2f, 0x74, 0xc0);
    const QColor kPaper(0xff, 0xff, 0xff);
    const QColor kShade(0xb8, 0xc4, 0xd2);

    // A white sheet with an ink outline, used as the paper in the Preview, Copy, Paste, RichText,
    // CrossTab and Page pictures.
    void page(QPainter& p, QRectF box)
    {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(box);
    }

    // A box with a thin ink outline and the given fill, used for bands, the alignment bars, the
    // size bars, the grid square and the front/back squares.
    void bar(QPainter& p, QRectF box, const QColor& fill)
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(fill);
        p.drawRect(box);
    }

    // Draws a filled triangle whose point is at tip, with its base 4 units back along direction
    // and 3 units to each side along the normal. Direction should be a unit vector, because the
    // offsets scale with its length. For example, tip (3, 20) with direction (-1, 0) gives normal
    // (0, -1) and base corners (7, 17) and (7, 23).
    void arrowHead(QPainter& p, QPointF tip, QPointF direction)
    {
        const QPointF normal(-direction.y(), direction.x());
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip - direction * 4 + normal * 3);
        head.lineTo(tip - direction * 4 - normal * 3);
        head.closeSubpath();
        // The head is drawn without an outline. The painter is left with no pen and an accent
        // brush, so anything drawn after this call must set its own pen.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(head);
    }

    // Draws the undo arrow, curving back to the left, when back is true. For redo the same path is
    // mirrored: translate(24, 0) followed by scale(-1, 1) maps each x to 24 - x. The save and
    // restore keep the mirror from reaching the caller's painter.
    void turnArrow(QPainter& p, bool back)
    {
        p.save();
        if (!back) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(7, 10);
        path.cubicTo(11, 5, 20, 6, 20, 13);
        path.cubicTo(20, 17, 17, 19, 13, 19);
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // The head sits at the upper left, where the curve starts at (7, 10), so after mirroring
        // it points to the upper right.
        QPainterPath head;
        head.moveTo(3, 7);
        head.lineTo(10, 5);
        head.lineTo(9, 13);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(head);
        p.restore();
    }

    // One drawing serves all six alignment tools. The horizontal layout has two bars and a guide
    // line at the aligned edge or centre; top, bottom and middle reuse it rotated.
    void alignIcon(QPainter& p, DesignerIcon icon)
    {
        const bool vertical = icon == DesignerIcon::AlignTop || icon == DesignerIcon::AlignBottom
            || icon == DesignerIcon::AlignMiddle;
        p.save();
        if (vertical) {
            // The same picture turned a quarter, with top and bottom for left and right.
            p.translate(24, 0);
            // After translate(24, 0) and rotate(90), a point (x, y) lands at (24 - y, x). A guide
            // at x = 4 becomes a line at y = 4, which is why the "start" case also serves
            // AlignTop.
            p.rotate(90);
        }
        const bool start = icon == DesignerIcon::AlignLeft || icon == DesignerIcon::AlignTop;
        const bool centre = icon == DesignerIcon::AlignCenter || icon == DesignerIcon::AlignMiddle;
        // The guide sits at 12 for centring, at 4 for the start edge and at 20 for the end edge.
        const double guide = centre ? 12 : start ? 4 : 20;
        const double widths[2] = { 14, 9 };
        for (int i = 0; i < 2; ++i) {
            const double w = widths[i];
            // Bars start 1 unit past a start guide, at 5, or end 1 unit before an end guide, at
            // 19. For AlignRight, the 14 and 9 wide bars span 5 to 19 and 10 to 19.
            const double left = centre ? 12 - w / 2 : start ? 5 : 19 - w;
            bar(p, QRectF(left, 5 + i * 8, w, 5), i ? kShade : QColor(0x9c, 0xc3, 0xe6));
        }
        // A dashed guide marks centring; a solid one marks an edge.
        p.setPen(QPen(kAccent, 1.6, centre ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(QPointF(guide, 2), QPointF(guide, 22));
        p.restore();
    }

    // Draws one picture in grid coordinates. Each case sets the pen and brush it needs, because
    // the helpers leave theirs behind. The switch has no default, so a value not listed draws
    // nothing.
    void paint(QPainter& p, DesignerIcon icon)
    {
        switch (icon) {
        // A folder drawn as a back shape with a tab, then a lighter front flap slanted over it.
        case DesignerIcon::Open: {
            QPainterPath back;
            back.moveTo(2, 6);
            back.lineTo(9, 6);
            back.lineTo(11, 8);
            back.lineTo(20, 8);
            back.lineTo(20, 19);
            back.lineTo(2, 19);
            back.closeSubpath();
            p.setPen(QPen(QColor(0x9a, 0x6b, 0x12), 1.2));
            p.setBrush(QColor(0xe8, 0xb8, 0x4a));
            p.drawPath(back);
            QPainterPath front;
            front.moveTo(5, 11);
            front.lineTo(23, 11);
            front.lineTo(20, 19);
            front.lineTo(2, 19);
            front.closeSubpath();
            p.setBrush(QColor(0xf6, 0xd3, 0x73));
            p.drawPath(front);
            break;
        }
        case DesignerIcon::Save:
            p.setPen(QPen(QColor(0x1d, 0x3f, 0x6e), 1.2));
            p.setBrush(kAccent);
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(6, 3, 12, 7));
            p.setBrush(QColor(0x1d, 0x3f, 0x6e));
            p.drawRect(QRectF(7, 14, 10, 7));
            break;
        // A sheet with four text lines at y = 6, 9, 12 and 15, then a magnifier. The lens is drawn
        // last with translucent white (alpha 200), so the lines show faintly through it.
        case DesignerIcon::Preview:
            page(p, QRectF(3, 2, 14, 18));
            p.setPen(QPen(kShade, 1.5));
            for (int y = 6; y < 16; y += 3)
                p.drawLine(QPointF(6, y), QPointF(14, y));
            p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(17, 17), QPointF(22, 22));
            p.setPen(QPen(kAccent, 2));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(QPointF(14, 14), 5, 5);
            break;
        // Undo and redo share one drawing; only Undo passes back = true, and Redo gets the
        // mirrored copy.
        case DesignerIcon::Undo:
        case DesignerIcon::Redo:
            turnArrow(p, icon == DesignerIcon::Undo);
            break;
        case DesignerIcon::Cut:
            p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(7, 3), QPointF(15, 16));
            p.drawLine(QPointF(17, 3), QPointF(9, 16));
            p.setPen(QPen(kAccent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(7, 19), 3, 3);
            p.drawEllipse(QPointF(17, 19), 3, 3);
            break;
        // Two overlapping sheets; the lines at y = 11, 14 and 17 fall on the front sheet only.
        case DesignerIcon::Copy:
            page(p, QRectF(3, 3, 12, 14));
            page(p, QRectF(9, 7, 12, 14));
            p.setPen(QPen(kShade, 1.5));
            for (int y = 11; y < 19; y += 3)
                p.drawLine(QPointF(12, y), QPointF(18, y));
            break;
        case DesignerIcon::Paste:
            p.setPen(QPen(QColor(0x6b, 0x4a, 0x1f), 1.2));
            p.setBrush(QColor(0xc8, 0x94, 0x52));
            p.drawRoundedRect(QRectF(3, 4, 15, 18), 2, 2);
            p.setBrush(kShade);
            p.drawRect(QRectF(7, 2, 7, 4));
            page(p, QRectF(10, 9, 11, 13));
            break;
        case DesignerIcon::Delete:
            p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        // The font's pixel size is in grid units because the painter is already scaled, so the
        // letter grows with the icon size.
        case DesignerIcon::Text: {
            p.setPen(QPen(kShade, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(2.5, 2.5, 19, 19));
            QFont font(QStringLiteral("Serif"));
            font.setPixelSize(18);
            font.setBold(true);
            p.setFont(font);
            p.setPen(kInk);
            p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
            break;
        }
        case DesignerIcon::Line:
            p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawEllipse(QPointF(4, 20), 2.5, 2.5);
            p.drawEllipse(QPointF(20, 4), 2.5, 2.5);
            break;
        case DesignerIcon::Barcode: {
            // Bars of a few widths, as a linear code looks.
            const double bars[][2] = { { 3, 1.2 }, { 5, 2.4 }, { 8.6, 1.2 }, { 10.6, 1.2 }, { 12.8, 3 },
                { 17, 1.2 }, { 19, 2 } };
            // Each pair is an x position and a width; every bar runs from y = 3 with height 14,
            // above an accent baseline.
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            for (const auto& b : bars)
                p.drawRect(QRectF(b[0], 3, b[1], 14));
            p.setPen(QPen(kAccent, 1.6));
            p.drawLine(QPointF(4, 20.5), QPointF(20, 20.5));
            break;
        }
        case DesignerIcon::RichText: {
            page(p, QRectF(2.5, 2.5, 19, 19));
            QFont font(QStringLiteral("Serif"));
            font.setPixelSize(12);
            font.setBold(true);
            p.setFont(font);
            p.setPen(kInk);
            p.drawText(QRectF(4, 3, 9, 11), Qt::AlignCenter, QStringLiteral("B"));
            font.setBold(false);
            font.setItalic(true);
            p.setFont(font);
            p.setPen(QColor(0xc0, 0x30, 0x30));
            p.drawText(QRectF(11, 3, 9, 11), Qt::AlignCenter, QStringLiteral("I"));
            p.setPen(QPen(kAccent, 1.5));
            p.drawLine(QPointF(5, 16), QPointF(19, 16));
            p.setPen(QPen(kShade, 1.5));
            p.drawLine(QPointF(5, 19), QPointF(15, 19));
            break;
        }
        // A grid with a blue header row and first column and a shaded column on the right. The
        // ruling lines are drawn last so they lie over the fills.
        case DesignerIcon::CrossTab:
            page(p, QRectF(2.5, 3.5, 19, 17));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x9c, 0xc3, 0xe6));
            p.drawRect(QRectF(3, 4, 18, 4.5));
            p.drawRect(QRectF(3, 4, 6, 16));
            p.setBrush(kShade);
            p.drawRect(QRectF(15.5, 8.5, 5.5, 11.5));
            p.setPen(QPen(kInk, 1));
            for (const double x : { 9.0, 15.5 })
                p.drawLine(QPointF(x, 3.5), QPointF(x, 20.5));
            for (const double y : { 8.5, 14.5 })
                p.drawLine(QPointF(2.5, y), QPointF(21.5, y));
            break;
        case DesignerIcon::Band:
            bar(p, QRectF(2, 3, 20, 5), kShade);
            bar(p, QRectF(2, 10, 20, 5), QColor(0x9c, 0xc3, 0xe6));
            bar(p, QRectF(2, 17, 20, 4), kShade);
            break;
        // A sheet with an accent plus at its lower right corner. The plus reaches past the sheet
        // to 23.
        case DesignerIcon::Page:
            page(p, QRectF(4, 2, 14, 19));
            p.setPen(QPen(kAccent, 2.4));
            p.drawLine(QPointF(18, 13), QPointF(18, 23));
            p.drawLine(QPointF(13, 18), QPointF(23, 18));
            break;
        case DesignerIcon::AlignLeft:
        case DesignerIcon::AlignRight:
        case DesignerIcon::AlignTop:
        case DesignerIcon::AlignBottom:
        case DesignerIcon::AlignCenter:
        case DesignerIcon::AlignMiddle:
            alignIcon(p, icon);
            break;
        // Two bars of equal width above a double-headed arrow. The shaft runs from 6 to 18 and the
        // heads reach 3 and 21.
        case DesignerIcon::SameWidth:
            bar(p, QRectF(4, 3, 16, 5), QColor(0x9c, 0xc3, 0xe6));
            bar(p, QRectF(4, 11, 16, 5), kShade);
            p.setPen(QPen(kAccent, 1.5));
            p.drawLine(QPointF(6, 20), QPointF(18, 20));
            arrowHead(p, QPointF(3, 20), QPointF(-1, 0));
            arrowHead(p, QPointF(21, 20), QPointF(1, 0));
            break;
        case DesignerIcon::SameHeight:
            bar(p, QRectF(3, 4, 5, 16), QColor(0x9c, 0xc3, 0xe6));
            bar(p, QRectF(11, 4, 5, 16), kShade);
            p.setPen(QPen(kAccent, 1.5));
            p.drawLine(QPointF(20, 6), QPointF(20, 18));
            arrowHead(p, QPointF(20, 3), QPointF(0, -1));
            arrowHead(p, QPointF(20, 21), QPointF(0, 1));
            break;
        // The loops place dots at 4, 8, 12, 16 and 20 on both axes, 25 in all. A translucent
        // object square is drawn over them.
        case DesignerIcon::Grid:
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            for (int x = 4; x <= 20; x += 4)
                for (int y = 4; y <= 20; y += 4)
                    p.drawEllipse(QPointF(x, y), 1, 1);
            bar(p, QRectF(8, 8, 8, 8), QColor(0x9c, 0xc3, 0xe6, 200));
            break;
        // The accent square is drawn second, so it lies on top; Back uses the same squares in the
        // reverse order.
        case DesignerIcon::Front:
            bar(p, QRectF(3, 3, 12, 12), kShade);
            bar(p, QRectF(9, 9, 12, 12), kAccent);
            break;
        case DesignerIcon::Back:
            // The picked object, in blue, goes behind the other.
            bar(p, QRectF(9, 9, 12, 12), kAccent);
            bar(p, QRectF(3, 3, 12, 12), kShade);
            break;
        }
    }

} // namespace

// Builds a QIcon holding four sizes of the picture, each paired with a faded disabled version.
QIcon designerIcon(DesignerIcon which)
{
    QIcon icon;
    for (const int size : { 16, 24, 32, 48 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The 24-unit grid is scaled to the pixmap. For size 16 the factor is 0.667, so the grid
        // edge at 24 lands on pixel 16.
        p.scale(size / 24.0, size / 24.0);
        paint(p, which);
        // The painter is ended before the pixmap is handed to the icon and used again as a drawing
        // source.
        p.end();
        icon.addPixmap(pixmap);
        // A disabled tool shows the same picture faded, not the style's grey guess.
        QPixmap faded(size, size);
        faded.fill(Qt::transparent);
        QPainter f(&faded);
        // The disabled copy is the finished normal pixmap drawn at 35 % opacity onto a transparent
        // pixmap.
        f.setOpacity(0.35);
        f.drawPixmap(0, 0, pixmap);
        f.end();
        icon.addPixmap(faded, QIcon::Disabled);
    }
    return icon;
}

} // namespace quelvar::report
