#include "painter.h"

#include "fonts.h"

#include <QPainter>
#include <QTextLayout>

namespace quelvar::report {

namespace {

    constexpr double kWrapSlack = 1;

    Qt::PenStyle penStyle(LineStyle style)
    {
        switch (style) {
        case LineStyle::Solid:
            return Qt::SolidLine;
        case LineStyle::Dash:
            return Qt::DashLine;
        case LineStyle::Dot:
            return Qt::DotLine;
        case LineStyle::DashDot:
            return Qt::DashDotLine;
        }
        return Qt::SolidLine;
    }

    Qt::Alignment alignment(const PageItem& item)
    {
        Qt::Alignment a;
        switch (item.hAlign) {
        case HAlign::Left:
            a = Qt::AlignLeft;
            break;
        case HAlign::Center:
            a = Qt::AlignHCenter;
            break;
        case HAlign::Right:
            a = Qt::AlignRight;
            break;
        case HAlign::Justify:
            a = Qt::AlignJustify;
            break;
        }
        switch (item.vAlign) {
        case VAlign::Top:
            return a | Qt::AlignTop;
        case VAlign::Center:
            return a | Qt::AlignVCenter;
        case VAlign::Bottom:
            return a | Qt::AlignBottom;
        }
        return a;
    }

} // namespace

void PagePainter::drawText(QPainter& painter, const PageItem& item, const QRectF& inner)
{
    QString text = item.text;
    text.replace(u'\n', QChar::LineSeparator);
    QTextOption option(alignment(item) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(item.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextLayout layout(text, font(item.font), painter.device());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();

    QPointF origin = inner.topLeft();
    if (item.vAlign == VAlign::Center)
        origin.ry() += (inner.height() - height) / 2;
    else if (item.vAlign == VAlign::Bottom)
        origin.ry() += inner.height() - height;
    painter.setPen(QColor::fromRgb(item.color));
    // Most texts fit their box, and a clip costs every output something (in PDF, a path each).
    const bool fits
        = height <= item.box.height() - item.gapY && widest <= inner.width() - kWrapSlack + item.gapX;
    if (item.clipped && !fits) {
        painter.save();
        painter.setClipRect(item.box, Qt::IntersectClip);
        layout.draw(&painter, origin);
        painter.restore();
    } else {
        layout.draw(&painter, origin);
    }
}

const QFont& PagePainter::font(const Font& f)
{
    const QString key = f.family + u'|' + QString::number(f.pixelHeight) + u'|' + QChar(u'0' + f.bold)
        + QChar(u'0' + f.italic) + QChar(u'0' + f.underline) + QChar(u'0' + f.strikeOut);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont font = pixelFont(f.family, f.pixelHeight);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        // Line breaks must not depend on the device: the same text wraps alike on screen and paper.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        it = m_fonts.insert(key, font);
    }
    return *it;
}

void PagePainter::paint(QPainter& painter, const PreparedPage& page, const QRectF& target)
{
    if (page.size.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.size.width(), target.height() / page.size.height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Fill:
            painter.fillRect(item.box, QColor::fromRgb(item.color));
            break;
        case PageItem::Kind::Line: {
            QPen pen(QColor::fromRgb(item.color), item.lineWidth, penStyle(item.lineStyle), Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(item.box.topLeft(), item.box.bottomRight());
            break;
        }
        case PageItem::Kind::Text: {
            QRectF inner = item.box.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
            // Our metrics are unhinted, while templates were laid out against hinted Windows
            // metrics that round most glyphs down: a little slack keeps on its line a word that
            // just fitted there.
            switch (item.hAlign) {
            case HAlign::Right:
                inner.setLeft(inner.left() - kWrapSlack);
                break;
            case HAlign::Center:
                inner.adjust(-kWrapSlack / 2, 0, kWrapSlack / 2, 0);
                break;
            default:
                inner.setRight(inner.right() + kWrapSlack);
                break;
            }
            if (inner.width() <= 0 || inner.height() <= 0)
                break;
            drawText(painter, item, inner);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace quelvar::report
