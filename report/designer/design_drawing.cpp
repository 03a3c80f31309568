#include "design_drawing.h"

#include "design_objects.h"
#include "fonts.h"
#include "painter.h"
#include "rich_text.h"

#include <QPainter>

namespace quelvar::report {

namespace {

    const QColor kTagInk(0x5a, 0x64, 0x72);
    const QColor kGuide(0xc0, 0xc6, 0xce);

    // The two-dimensional symbologies; every other symbology is drawn as a row of bars.
    bool isMatrix(Symbology s)
    {
        return s == Symbology::QrCode || s == Symbology::DataMatrix || s == Symbology::Pdf417;
    }

    // A fixed pattern of the data, so that different data look different; the printed bars come
    // from the encoder.
    std::vector<bool> modules(const QString& data, int count)
    {
        std::vector<bool> on(static_cast<std::size_t>(count));
        // Seeds from the data's hash with the low bit forced on, because a zero state would stay
        // zero through the shifts and give an empty pattern. Each pass shifts and xors the state
        // and keeps its lowest bit as one module, so equal data always gives an equal pattern.
        quint32 state = qHash(data) | 1;
        for (auto&& m : on) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            m = state & 1;
        }
        return on;
    }

    void drawLinear(QPainter& p, const QRectF& box, const QString& data, const QColor& ink)
    {
        // Sixty data modules; with the guards the width is cut into 66 equal slots, for example 2
        // units each in a box 132 units wide.
        const auto on = modules(data, 60);
        // Guard bars at both ends, the data between; a module is a thin bar or a gap.
        const int count = int(on.size()) + 6;
        const double module = box.width() / count;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        auto bar
            = [&](int i) { p.drawRect(QRectF(box.left() + i * module, box.top(), module, box.height())); };
        // Guard bars fill slots 0, 2, 63 and 65, which leaves slots 1 and 64 as gaps. Data module
        // i lands in slot i + 3, so the data spans slots 3 to 62.
        for (int i : { 0, 2, count - 3, count - 1 })
            bar(i);
        for (int i = 0; i < int(on.size()); ++i)
            if (on[std::size_t(i)])
                bar(i + 3);
    }

    void drawMatrix(QPainter& p, const QRectF& area, Symbology s, const QString& data, const QColor& ink)
    {
        // PDF417 is a wide stack of rows; the others are square.
        const int columns = s == Symbology::Pdf417 ? 34 : 21;
        const int rows = s == Symbology::Pdf417 ? 10 : 21;
        // Square modules as large as both directions allow, with the symbol centred in the area.
        // For PDF417 in a 100 × 50 area, 100/34 ≈ 2.94 is smaller than 50/10 = 5, so the symbol is
        // 100 wide and about 29.4 tall, centred vertically.
        const double module = std::min(area.width() / columns, area.height() / rows);
        const QRectF box(area.center() - QPointF(module * columns, module * rows) / 2,
            QSizeF(module * columns, module * rows));
        const auto on = modules(data, columns * rows);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // A QR finder with (c, r) as its top-left module: a 7 × 7 inked square, a white 5 × 5
        // square inside it and an inked 3 × 3 centre.
        auto finder = [&](int c, int r) {
            p.drawRect(QRectF(box.left() + c * module, box.top() + r * module, 7 * module, 7 * module));
            p.fillRect(
                QRectF(box.left() + (c + 1) * module, box.top() + (r + 1) * module, 5 * module, 5 * module),
                Qt::white);
            p.drawRect(
                QRectF(box.left() + (c + 2) * module, box.top() + (r + 2) * module, 3 * module, 3 * module));
        };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                bool dark = on[std::size_t(r * columns + c)];
                // DataMatrix forces a solid left column and bottom row, and alternating modules
                // along the top and right edges, over the random pattern.
                if (s == Symbology::DataMatrix)
                    dark = c == 0 || r == rows - 1 || (r == 0 && c % 2 == 0)
                        || (c == columns - 1 && r % 2 == 1) || dark;
                // PDF417 forces solid start and stop columns: the two outer columns on each side,
                // plus column 3 and column columns - 4.
                if (s == Symbology::Pdf417)
                    dark = c < 2 || c > columns - 3 || (c == 3 || c == columns - 4) || dark;
                // The three 8 × 8 QR corners are left empty here, so the finders drawn after the
                // loop sit on a clear margin.
                if (s == Symbology::QrCode
                    && ((r < 8 && c < 8) || (r < 8 && c >= columns - 8) || (r >= rows - 8 && c < 8)))
                    continue;
                if (dark)
                    p.drawRect(QRectF(box.left() + c * module, box.top() + r * module, module, module));
            }
        }
        if (s == Symbology::QrCode) {
            finder(0, 0);
            finder(columns - 7, 0);
            finder(0, rows - 7);
        }
    }

    // Justify has no single-line meaning in a cell, so it is drawn left-aligned like Left.
    int alignmentFlags(HAlign align)
    {
        switch (align) {
        case HAlign::Center:
            return Qt::AlignHCenter;
        case HAlign::Right:
            return Qt::AlignRight;
        case HAlign::Left:
        case HAlign::Justify:
            break;
        }
        return Qt::AlignLeft;
    }

} // namespace

QColor paperColor(const Color& c)
{
    // Any colour kind other than an explicit RGB value is shown as black.
    return c.kind == Color::Kind::Rgb ? QColor::fromRgb(c.rgb) : QColor(Qt::black);
}

QFont designFont(const Font& f)
{
    // Builds the font at the definition's pixel height, then copies each style flag onto it.
    QFont font = pixelFont(f.family, f.pixelHeight);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

void drawBarcode(QPainter& p, const ReportObject& o, QSizeF size)
{
    const BarcodeSettings& b = o.barcode;
    // The readable data is the object's lines joined by spaces. When that is empty but a field is
    // bound, a bracketed dataset-and-field reference stands in for it.
    QString data = o.lines.join(QLatin1Char(' '));
    if (data.isEmpty() && !o.field.isEmpty())
        data = QStringLiteral("[%1.\"%2\"]").arg(o.dataset, o.field);
    p.save();
    // Clipping to the unrotated box keeps the bars, text and tag inside the object whatever the
    // rotation.
    p.setClipRect(QRectF(QPointF(0, 0), size));
    // Turned counter-clockwise about the box's centre; on its side the picture runs along the height.
    const bool sideways = b.rotation == 90 || b.rotation == 270;
    // The origin moves to the centre, the painter turns, then the origin steps back by half of the
    // turned size, so the turned box starts at the new origin. For example, a 40 × 100 box at 90
    // gives a 100 × 40 picture centred on the same point. Angles other than 90 and 270 keep the
    // size as it is.
    const QSizeF turned = sideways ? size.transposed() : size;
    p.translate(size.width() / 2, size.height() / 2);
    p.rotate(-b.rotation);
    p.translate(-turned.width() / 2, -turned.height() / 2);
    QRectF area(QPointF(0, 0), turned);
    // A two-unit margin on every side.
    area.adjust(2, 2, -2, -2);

    const QColor ink = paperColor(b.color);
    QFont font = designFont(o.font);
    if (b.showText) {
        // The readable text takes at most a third of the height, so the bars always keep the rest;
        // the bar area then ends one unit above the text.
        const double textHeight = std::min(area.height() / 3, QFontMetricsF(font).height());
        const QRectF textBox(area.left(), area.bottom() - textHeight, area.width(), textHeight);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(font).elidedText(data, Qt::ElideRight, textBox.width()));
        area.setBottom(textBox.top() - 1);
    }
    if (isMatrix(b.symbology))
        drawMatrix(p, area, b.symbology, data, ink);
    else
        drawLinear(p, area, data, ink);

    // The symbology's name as a tag over the corner; without the readable text, the data too.
    QString tag = symbologyName(b.symbology);
    if (!b.showText)
        tag += QStringLiteral(": ") + data;
    QFont small = pixelFont(QStringLiteral("Arial"), 9);
    const QFontMetricsF metrics(small);
    // The tag is elided to the turned width less its 4 units of padding. Its box at (1, 1) is a
    // near-opaque white patch, so the tag stays readable over the bars.
    tag = metrics.elidedText(tag, Qt::ElideRight, turned.width() - 4);
    const QRectF tagBox(1, 1, metrics.horizontalAdvance(tag) + 4, metrics.height());
    p.fillRect(tagBox, QColor(255, 255, 255, 220));
    p.setFont(small);
    p.setPen(kTagInk);
    p.drawText(tagBox, Qt::AlignCenter, tag);
    // Undoes the clip and the rotation together.
    p.restore();
}

void drawRichText(QPainter& p, const ReportObject& o, QSizeF size)
{
    const auto document = richTextDocument(o.richText);
    // No document margin: the object's own gaps are the only inset.
    document->setDocumentMargin(0);
    document->setDefaultFont(designFont(o.font));
    // Wraps at the width inside both horizontal gaps. The width is at least 1, so gaps wider than
    // the box never give a zero or negative width.
    document->setTextWidth(std::max(1.0, size.width() - 2 * o.gapX));
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    p.translate(o.gapX, o.gapY);
    // The contents go into the gap-inset frame after the translation, still under the clip of the
    // full box.
    document->drawContents(&p, QRectF(QPointF(0, 0), size - QSizeF(2 * o.gapX, 2 * o.gapY)));
    p.restore();
}

void drawCrossTab(QPainter& p, const ReportObject& o, QSizeF size)
{
    const CrossTab& x = o.crossTab;
    // The schematic fixes the grid: column widths, row heights and keyColumns, which is the index
    // of the one value column. Columns after it are total columns.
    const CrossTabSchematic s = crossTabSchematic(x);
    const int columns = int(s.columnWidths.size());
    const int rows = int(s.rowHeights.size());
    const int valueColumn = s.keyColumns;
    const bool totalRow = x.totalRow;

    // The header row and the key columns use the header style, except key cells in a total row.
    // Columns after the value column and the whole total row use the total style. All other cells
    // use the cell style.
    auto cellStyle = [&](int row, int column) -> const CellStyle& {
        if (row == 0 || column < valueColumn)
            return row == rows - 1 && totalRow ? x.total : x.header;
        if (column > valueColumn || (row == rows - 1 && totalRow))
            return x.total;
        return x.cell;
    };
    // Names value i as function(expression). An index past the values gives a generic label, which
    // is what body rows show when there are no values.
    auto valueName = [&](std::size_t i) {
        if (i >= x.values.size())
            return QObject::tr("Valores");
        const CrossValue& v = x.values[i];
        return QStringLiteral("%1(%2)").arg(crossFunctionName(v.function), shortExpression(v.expression));
    };
    // In the header row, key columns name their row keys, the value column joins the column keys
    // with slashes and later columns read Total. A total row has Total in column 0 and the first
    // value's name from the value column on. In body rows, key columns show an ellipsis in row 1
    // only, and row r names value r - 1.
    auto text = [&](int row, int column) -> QString {
        if (row == 0) {
            if (column < valueColumn)
                return column < x.rowKeys.size() ? shortExpression(x.rowKeys[column]) : QObject::tr("Filas");
            if (column == valueColumn) {
                QStringList keys;
                for (const QString& k : x.columnKeys)
                    keys << shortExpression(k);
                return keys.isEmpty() ? QObject::tr("Columnas") : keys.join(QStringLiteral(" / "));
            }
            return QObject::tr("Total");
        }
        if (row == rows - 1 && totalRow)
            return column == 0 ? QObject::tr("Total") : column >= valueColumn ? valueName(0) : QString();
        if (column < valueColumn)
            return row == 1 ? QStringLiteral("…") : QString();
        return valueName(std::size_t(row - 1));
    };

    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    double y = 0;
    for (int r = 0; r < rows; ++r) {
        double xPos = 0;
        for (int c = 0; c < columns; ++c) {
            // Cells are laid out left to right and top to bottom by adding up widths and heights
            // from the origin.
            const QRectF cell(xPos, y, s.columnWidths[std::size_t(c)], s.rowHeights[std::size_t(r)]);
            const CellStyle& style = cellStyle(r, c);
            if (!style.fill.isNone())
                p.fillRect(cell, paperColor(style.fill));
            p.setFont(designFont(style.font));
            p.setPen(paperColor(style.font.color));
            // Text is padded 2 units on each side and elided to the cell's width less 4, always on
            // one line.
            p.drawText(cell.adjusted(2, 0, -2, 0), alignmentFlags(style.hAlign) | Qt::AlignVCenter,
                QFontMetricsF(p.font()).elidedText(text(r, c), Qt::ElideRight, cell.width() - 4));
            // Each cell strokes its own full rectangle, so inner edges are drawn twice. The
            // width-0 guide pen is cosmetic and stays one pixel at any zoom.
            if (x.grid.any())
                p.setPen(QPen(paperColor(x.grid.color), x.grid.width, penStyle(x.grid.style)));
            else
                p.setPen(QPen(kGuide, 0, Qt::DotLine)); // no lines print; these show the cells
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            xPos += cell.width();
        }
        y += s.rowHeights[std::size_t(r)];
    }
    p.restore();
}

} // namespace quelvar::report
