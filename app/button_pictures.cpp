/*
 * Draws each button picture as vector shapes into a transparent ARGB image, so it stays sharp at
 * any pixel ratio. The helpers work in device-independent pixels on the 46 by 32 grid of
 * ButtonPictureSize. renderButtonPicture sizes the image from that grid and the pixel ratio, and
 * lets the painter scale every helper's coordinates. It picks one drawing helper from the enum and
 * ends the painter, and only then greys the pixels of a disabled picture. Each helper draws back
 * to front, so later shapes cover earlier ones; they share a vertical gradient, ruled text lines
 * and a star path.
 */
#include "button_pictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>

namespace quelvar {

namespace {

    // The gradient's x stays at 0, so the colour changes only with y. It runs from `from` at `top`
    // to `to` at `bottom`, and shapes that reach past either end keep the end colour.
    QLinearGradient vertical(qreal top, qreal bottom, const QColor& from, const QColor& to)
    {
        QLinearGradient gradient(0, top, 0, bottom);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        return gradient;
    }

    // Draws one horizontal one-pixel rule per entry of `ys`, from `left` to `right`, as lines of
    // print on a sheet. The pen stays set afterwards, so each caller sets its own pen before its
    // next shape.
    void textLines(
        QPainter& p, qreal left, qreal right, std::initializer_list<qreal> ys, const QColor& colour)
    {
        p.setPen(QPen(colour, 1));
        for (qreal y : ys)
            p.drawLine(QPointF(left, y), QPointF(right, y));
    }

    // The sheet's rectangle reaches y 13.5 and the body starts at 10.5, so the body hides the
    // sheet's lower part. The front strip, and then the printed sheet from y 21.5 to 31, are drawn
    // over the body.
    void printer(QPainter& p)
    {
        const QPen outline(QColor(0x40, 0x40, 0x40), 1);
        // Sheet going in at the back.
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.setBrush(Qt::white);
        // The half-pixel coordinates put a one-pixel outline on whole pixels at ratio 1, which
        // keeps the edges crisp.
        p.drawRect(QRectF(14.5, 1.5, 17, 12));
        textLines(p, 17, 29, { 4.5, 6.5, 8.5 }, QColor(0x90, 0x90, 0xa8));
        // Body, lighter on top, with its front a shade darker.
        p.setPen(outline);
        p.setBrush(vertical(10, 24, QColor(0xf0, 0xf0, 0xf0), QColor(0xa8, 0xa8, 0xa8)));
        p.drawRoundedRect(QRectF(4.5, 10.5, 37, 14), 2.5, 2.5);
        p.setBrush(vertical(17, 24, QColor(0xb8, 0xb8, 0xb8), QColor(0x78, 0x78, 0x78)));
        p.drawRoundedRect(QRectF(4.5, 17.5, 37, 7), 2, 2);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        p.drawLine(QPointF(12, 13), QPointF(34, 13));
        // Power light.
        p.setPen(QPen(QColor(0x10, 0x60, 0x10), 0.8));
        p.setBrush(QColor(0x30, 0xd0, 0x30));
        p.drawEllipse(QPointF(37.5, 14.5), 1.4, 1.4);
        // Printed sheet coming out in front.
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11.5, 21.5, 23, 9.5));
        textLines(p, 14, 32, { 24.5, 26.5, 28.5 }, QColor(0x40, 0x40, 0x90));
    }

    void disketteAndDisc(QPainter& p)
    {
        // The disc behind, with a rainbow sheen and a hole in its hub.
        const QPointF centre(30, 13);
        // The first and last stops share a colour, so no seam shows where the conical sweep closes
        // at 30 degrees.
        QConicalGradient sheen(centre, 30);
        sheen.setColorAt(0.00, QColor(0xe8, 0xe8, 0xf0));
        sheen.setColorAt(0.15, QColor(0xb8, 0xd8, 0xff));
        sheen.setColorAt(0.30, QColor(0xf0, 0xc0, 0xf0));
        sheen.setColorAt(0.45, QColor(0xff, 0xf4, 0xb0));
        sheen.setColorAt(0.60, QColor(0xd0, 0xd0, 0xd8));
        sheen.setColorAt(0.80, QColor(0xb0, 0xf0, 0xd0));
        sheen.setColorAt(1.00, QColor(0xe8, 0xe8, 0xf0));
        p.setPen(QPen(QColor(0x70, 0x70, 0x80), 1));
        p.setBrush(sheen);
        p.drawEllipse(centre, 12.5, 12.5);
        p.setPen(QPen(QColor(0x90, 0x90, 0x98), 1));
        p.setBrush(QColor(0xdc, 0xdc, 0xe0));
        p.drawEllipse(centre, 4.5, 4.5);
        // Clear mode makes the hub's centre fully transparent, so whatever lies behind the button
        // shows through it. SourceOver must come back before the diskette, or its shapes would
        // erase pixels too.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 2, 2);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);

        // The diskette in front: blue body with a cut corner, metal shutter, white label.
        QPainterPath body;
        // The corner is cut by a three-pixel diagonal from (26.5, 8.5) to (29.5, 11.5). The
        // diskette is drawn after the disc, so it hides the disc's left part.
        body.moveTo(5.5, 8.5);
        body.lineTo(26.5, 8.5);
        body.lineTo(29.5, 11.5);
        body.lineTo(29.5, 30.5);
        body.lineTo(5.5, 30.5);
        body.closeSubpath();
        p.setPen(QPen(QColor(0x10, 0x1c, 0x48), 1));
        p.setBrush(vertical(8, 31, QColor(0x3c, 0x64, 0xc8), QColor(0x1c, 0x34, 0x84)));
        p.drawPath(body);
        p.setPen(QPen(QColor(0x60, 0x60, 0x68), 1));
        p.setBrush(vertical(8, 17, QColor(0xf0, 0xf0, 0xf4), QColor(0xa0, 0xa0, 0xa8)));
        p.drawRect(QRectF(10.5, 8.5, 13, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x30, 0x38));
        p.drawRect(QRectF(18, 10, 3, 5));
        p.setPen(QPen(QColor(0x80, 0x80, 0x90), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 19.5, 18, 11));
        textLines(p, 10.5, 24.5, { 22.5, 25.5 }, QColor(0xc0, 0x30, 0x30));
    }

    // The path goes around 2 × points corners, 180/points degrees apart, alternating between the
    // outer and inner radius. With turn −90, the first corner lies straight above the centre,
    // because y grows downwards. For example, five points give ten corners 36 degrees apart, and
    // corner 0 lies at (cx, cy − outer).
    QPainterPath star(QPointF centre, int points, qreal outer, qreal inner, qreal turn = -90)
    {
        QPainterPath path;
        for (int i = 0; i < 2 * points; ++i) {
            const qreal angle = qDegreesToRadians(turn + i * 180.0 / points);
            const qreal r = i % 2 == 0 ? outer : inner;
            const QPointF corner(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
            if (i == 0)
                path.moveTo(corner);
            else
                path.lineTo(corner);
        }
        path.closeSubpath();
        return path;
    }

    void magicWand(QPainter& p)
    {
        // The wand, black with a white tip.
        p.setPen(QPen(QColor(0x18, 0x18, 0x18), 4, Qt::SolidLine, Qt::RoundCap));
        // The round cap also rounds the wand's ends. The white tip is a flat-capped stretch drawn
        // over the last part of the same line.
        p.drawLine(QPointF(9, 29), QPointF(29, 10));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(25.4, 13.4), QPointF(28.8, 10.2));
        // A golden star at the tip, and sparkles around it.
        QRadialGradient gold(QPointF(33.5, 6.5), 6);
        gold.setColorAt(0, QColor(0xff, 0xfa, 0xc0));
        gold.setColorAt(1, QColor(0xff, 0xc8, 0x00));
        p.setPen(QPen(QColor(0xa0, 0x70, 0x00), 0.9));
        p.setBrush(gold);
        p.drawPath(star(QPointF(34, 7), 5, 6.2, 2.6));
        p.setPen(QPen(QColor(0xc8, 0x98, 0x00), 0.7));
        p.setBrush(QColor(0xff, 0xe0, 0x40));
        p.drawPath(star(QPointF(22.5, 5), 4, 3.2, 0.9));
        p.drawPath(star(QPointF(41, 17), 4, 3.2, 0.9));
        p.drawPath(star(QPointF(35.5, 24), 4, 2.2, 0.7));
        p.drawPath(star(QPointF(17, 12), 4, 2.0, 0.6));
    }

    void redCross(QPainter& p)
    {
        // Each centreline becomes a closed outline 6.5 pixels wide. The union merges the two bars
        // into one path, so the outline is not drawn through the middle where they cross.
        QPainterPathStroker stroker;
        stroker.setWidth(6.5);
        stroker.setCapStyle(Qt::FlatCap);
        QPainterPath first;
        first.moveTo(13, 6);
        first.lineTo(33, 26);
        QPainterPath second;
        second.moveTo(33, 6);
        second.lineTo(13, 26);
        const QPainterPath cross = stroker.createStroke(first).united(stroker.createStroke(second));
        p.setPen(QPen(QColor(0x78, 0x00, 0x00), 1));
        p.setBrush(vertical(4, 28, QColor(0xff, 0x50, 0x50), QColor(0xb8, 0x00, 0x00)));
        p.drawPath(cross);
    }

    // A disabled picture keeps its shapes in light greys.
    void grey(QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            // A Format_ARGB32 image stores each pixel as one 32-bit QRgb, so a scan line can be
            // read as an array of them.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The grey value 0–255 maps to 120–247: black becomes 120 and white becomes 120 +
                // 127 = 247. The alpha is kept, so the transparent background stays transparent.
                const int level = 120 + qGray(line[x]) / 2;
                line[x] = qRgba(level, level, level, qAlpha(line[x]));
            }
        }
    }

} // namespace

QPixmap renderButtonPicture(ButtonPicture picture, qreal devicePixelRatio, bool enabled)
{
    // The image size in device pixels is rounded, so a ratio of 1.5 gives 69 × 48.
    QImage image((QSizeF(ButtonPictureSize) * devicePixelRatio).toSize(), QImage::Format_ARGB32);
    // With the ratio set on the image, the painter works in logical units and scales every
    // helper's shapes by itself.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised memory, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended before grey reads and rewrites
        // the pixels.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The switch has no default, so a value outside the four cases leaves the image
        // transparent.
        switch (picture) {
        case ButtonPicture::Printer:
            printer(painter);
            break;
        case ButtonPicture::DisketteAndDisc:
            disketteAndDisc(painter);
            break;
        case ButtonPicture::MagicWand:
            magicWand(painter);
            break;
        case ButtonPicture::RedCross:
            redCross(painter);
            break;
        }
    }
    if (!enabled)
        grey(image);
    return QPixmap::fromImage(image);
}

} // namespace quelvar
