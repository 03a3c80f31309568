#include "painter.h"

#include "fonts.h"

#include <QPainter>
#include <cmath>

namespace quelvar::report {

namespace {

    // Our metrics are unhinted, while templates were laid out against hinted Windows metrics
    // that round most glyphs down: a little slack keeps on its line a word that just fitted there.
    constexpr double kWrapSlack = 1;

    struct Line {
        QString text;
        double width;
        bool lastOfParagraph;
    };

} // namespace

PagePainter::Face& PagePainter::face(const Font& f)
{
    // Texts come in runs of one font: the last one answers most calls without a lookup.
    if (m_last && m_lastFont == f)
        return *m_last;
    const QString key = f.family + u'|' + QString::number(f.pixelHeight) + u'|' + QChar(u'0' + f.bold)
        + QChar(u'0' + f.italic) + QChar(u'0' + f.underline) + QChar(u'0' + f.strikeOut);
    auto it = m_faces.find(key);
    if (it == m_faces.end()) {
        QFont font = pixelFont(f.family, f.pixelHeight);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        // Lines must break alike on screen and on paper, so no hinting and no device's metrics.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        // Latin text needs no shaping; without it every text is measured and drawn much faster.
        font.setStyleStrategy(QFont::PreferNoShaping);
        it = m_faces.emplace(key, Face { font, QFontMetricsF(font) }).first;
    }
    m_lastFont = f;
    m_last = &it->second;
    return it->second;
}

// Lines break at spaces only. A word wider than the line keeps its line whole rather than being
// cut into pieces: an amount broken after its first separator would read as another figure.
static std::vector<Line> breakLines(
    const QString& text, const QFontMetricsF& metrics, double width, bool wrap)
{
    std::vector<Line> lines;
    for (const QString& paragraph : text.split(u'\n')) {
        if (!wrap) {
            lines.push_back({ paragraph, metrics.horizontalAdvance(paragraph), true });
            continue;
        }
        QString line;
        double lineWidth = 0;
        qsizetype i = 0;
        const qsizetype n = paragraph.size();
        // Leading spaces of a paragraph belong to its first word.
        while (i < n) {
            qsizetype start = i;
            while (i < n && paragraph[i] == u' ')
                ++i;
            const qsizetype spaces = i - start;
            while (i < n && paragraph[i] != u' ')
                ++i;
            const QStringView word = QStringView(paragraph).mid(start + spaces, i - start - spaces);
            if (word.isEmpty()) { // spaces at the end of the paragraph take no room
                line += QStringView(paragraph).mid(start, spaces);
                continue;
            }
            QString candidate;
            if (line.isEmpty())
                candidate = start == 0 ? paragraph.left(i) : word.toString();
            else
                candidate = line + paragraph.mid(start, i - start);
            const double candidateWidth = metrics.horizontalAdvance(candidate);
            if (!line.isEmpty() && candidateWidth > width) {
                lines.push_back({ line, lineWidth, false });
                line = word.toString();
                lineWidth = metrics.horizontalAdvance(line);
            } else {
                line = candidate;
                lineWidth = candidateWidth;
            }
        }
        lines.push_back({ line, lineWidth, true });
    }
    return lines;
}

void PagePainter::drawText(QPainter& painter, const PageItem& item, const QRectF& inner)
{
    const Face& f = face(item.font);
    const std::vector<Line> lines = breakLines(item.text, f.metrics, inner.width(), item.wordWrap);
    const double lineHeight = f.metrics.height();
    const double height = lineHeight * double(lines.size());

    double top = inner.top();
    if (item.vAlign == VAlign::Center)
        top += (inner.height() - height) / 2;
    else if (item.vAlign == VAlign::Bottom)
        top += inner.height() - height;

    // Clip only what needs it, since a clip costs every output something (in PDF, a path each).
    // Below the box text is cut; a single word wider than the box runs on past its side.
    bool tooLow = top + height > item.box.bottom() || top < item.box.top();
    bool tooWide = false;
    for (const Line& line : lines)
        tooWide = tooWide || (line.width > inner.width() && line.text.contains(u' '));
    const bool clip = item.clipped && (tooLow || tooWide);
    if (clip) {
        painter.save();
        QRectF area = item.box;
        if (!tooWide)
            area.adjust(-1e6, 0, 1e6, 0);
        painter.setClipRect(area, Qt::IntersectClip);
    }
    if (m_painterFace != &f) {
        painter.setFont(f.font);
        m_painterFace = &f;
    }
    if (m_painterColor != item.color) {
        painter.setPen(QColor::fromRgb(item.color));
        m_painterColor = item.color;
    }
    double y = top + f.metrics.ascent();
    for (const Line& line : lines) {
        if (clip && y - f.metrics.ascent() > item.box.bottom())
            break;
        const double spare = inner.width() - line.width;
        if (item.hAlign == HAlign::Justify && !line.lastOfParagraph && spare > 0
            && line.text.count(u' ') > 0) {
            // Extra room shared among the spaces, word by word.
            const QStringList words = line.text.split(u' ');
            const double gap = spare / double(words.size() - 1) + f.metrics.horizontalAdvance(u' ');
            double x = inner.left();
            for (const QString& word : words) {
                painter.drawText(QPointF(x, y), word);
                x += f.metrics.horizontalAdvance(word) + gap;
            }
        } else {
            double x = inner.left();
            if (item.hAlign == HAlign::Right)
                x += spare;
            else if (item.hAlign == HAlign::Center)
                x += spare / 2;
            painter.drawText(QPointF(x, y), line.text);
        }
        y += lineHeight;
    }
    if (clip)
        painter.restore();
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
    m_painterFace = nullptr;
    m_painterColor = 0;
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Fill:
            painter.fillRect(item.box, QColor::fromRgb(item.color));
            break;
        case PageItem::Kind::Line: {
            // Only a damaged file or template gives a width below zero or none at all; dashed, such
            // a pen keeps Qt's dash stroker busy for ever. It is drawn as the thinnest line.
            const double width = std::isfinite(item.lineWidth) && item.lineWidth >= 0 ? item.lineWidth : 0;
            painter.setPen(QPen(QColor::fromRgb(item.color), width, penStyle(item.lineStyle), Qt::FlatCap));
            m_painterColor = 0; // the pen is no longer a text's
            painter.drawLine(item.box.topLeft(), item.box.bottomRight());
            break;
        }
        case PageItem::Kind::Text: {
            QRectF inner = item.box.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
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
            if (inner.width() > 0 && inner.height() > 0)
                drawText(painter, item, inner);
            break;
        }
        }
    }
    painter.restore();
}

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

} // namespace quelvar::report
