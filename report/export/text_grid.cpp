/*
 * Turns a prepared page into lines of characters for the text exports. characterCell picks the
 * grid cell from the font that prints most of a page's characters. TextGrid::lines then places
 * every text on that grid, one row per printed line and one column per character, and caches line
 * heights by font. pageText encodes those lines as CR LF text, and writeTextPages streams each
 * page's bytes into the target file until the job is cancelled.
 */
#include "text_grid.h"

#include "fonts.h"
#include "target_file.h"
#include "text_encoding.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quelvar::report {

namespace {

    // Keys a font by family, pixel height, bold and italic only, the parts metricsOf uses, so
    // fonts equal in these share one entry.
    QString fontKey(const Font& f)
    {
        return f.family + u'|' + QString::number(f.pixelHeight) + u'|' + QChar(u'0' + f.bold)
            + QChar(u'0' + f.italic);
    }

    // Measured as the painter measures, so that lines fall where the page has them.
    QFontMetricsF metricsOf(const Font& f)
    {
        QFont font = pixelFont(f.family, f.pixelHeight);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        return QFontMetricsF(font);
    }

    // Control characters become blanks and trailing whitespace is cut; leading blanks stay and
    // count toward the text's length on the grid.
    QString printable(QStringView text)
    {
        QString out = text.toString();
        for (QChar& c : out) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        return out;
    }

    struct Placed {
        double middle; // of the text's line, from the page's top
        int column;
        QString text;
    };

} // namespace

CharacterCell characterCell(const PreparedPage& page, double scaleWidth, double scaleHeight)
{
    struct Texts {
        Font font;
        QString text;
    };
    // Each font's texts are joined, so the font that prints the most characters over the whole
    // page wins; on a tie, the first key in map order stays.
    std::map<QString, Texts> byFont;
    for (const PageItem& item : page.items) {
        if (item.kind != PageItem::Kind::Text)
            continue;
        Texts& t = byFont[fontKey(item.font)];
        t.font = item.font;
        t.text += item.text;
    }
    const Texts* most = nullptr;
    for (const auto& [key, t] : byFont) {
        if (!most || t.text.size() > most->text.size())
            most = &t;
    }
    // The width of the characters the page prints, not the font's declared average: that
    // counts every glyph of the font and differs between a font and its metric twin.
    const QFontMetricsF metrics = metricsOf(most ? most->font : Font());
    // Newlines are removed so they do not count as characters; a page without text falls back to
    // the default Font's averageCharWidth.
    const QString text = most ? QString(most->text).remove(u'\n') : QString();
    const double width
        = text.isEmpty() ? metrics.averageCharWidth() : metrics.horizontalAdvance(text) / double(text.size());
    // The scale divides the cell: a scaleWidth of 2 halves the cell width, so twice as many
    // columns fit across.
    return { width / scaleWidth, metrics.height() / scaleHeight };
}

TextGrid::TextGrid(CharacterCell cell)
    : m_cell(cell)
{
}

double TextGrid::lineHeight(const Font& font)
{
    const QString key = fontKey(font);
    auto it = m_lineHeights.find(key);
    if (it == m_lineHeights.end())
        it = m_lineHeights.emplace(key, metricsOf(font).height()).first;
    return it->second;
}

std::vector<GridLine> TextGrid::lines(const PreparedPage& page)
{
    std::vector<Placed> placed;
    for (const PageItem& item : page.items) {
        if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
            continue;
        const QRectF inner = item.box.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
        const QStringList paragraphs = item.text.split(u'\n');
        const double height = lineHeight(item.font);
        // The paragraphs are stacked as one block, the line height times their count, and then
        // placed by vertical alignment: two 12-unit lines centred in a 40-unit box start 8 units
        // down.
        double top = inner.top();
        if (item.vAlign == VAlign::Center)
            top += (inner.height() - height * double(paragraphs.size())) / 2;
        else if (item.vAlign == VAlign::Bottom)
            top = inner.bottom() - height * double(paragraphs.size());
        for (qsizetype k = 0; k < paragraphs.size(); ++k) {
            QString text = printable(paragraphs[k]);
            // A blank paragraph is skipped but still counts in k, so the paragraphs after it keep
            // their own line.
            if (text.trimmed().isEmpty())
                continue;
            const double length = double(text.size());
            // The start column follows the alignment: right-aligned texts end at the box's right
            // edge and centred ones straddle its middle; the result is rounded and clamped at
            // column 0.
            double start = inner.left() / m_cell.width;
            if (item.hAlign == HAlign::Right)
                start = inner.right() / m_cell.width - length;
            else if (item.hAlign == HAlign::Center)
                start = (inner.left() + inner.right()) / 2 / m_cell.width - length / 2;
            placed.push_back(
                { top + (double(k) + 0.5) * height, std::max(0, int(std::lround(start))), std::move(text) });
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.middle < b.middle || (a.middle == b.middle && a.column < b.column);
    });

    std::vector<GridLine> lines;
    double anchor = 0;
    for (Placed& p : placed) {
        // A new line starts when a text's middle lies half a cell or more below the first text of
        // the current line. Its row is the cell its middle falls in, but always after the previous
        // line's row. With a 16-unit cell, middles 8, 12 and 30 give row 0 to the first two and
        // row 1 to the third.
        if (lines.empty() || p.middle - anchor >= m_cell.height / 2) {
            const int row = int(std::floor(p.middle / m_cell.height));
            lines.push_back({ lines.empty() ? std::max(0, row) : std::max(lines.back().row + 1, row), {} });
            anchor = p.middle;
        }
        lines.back().texts.push_back({ p.column, std::move(p.text) });
    }
    for (GridLine& line : lines) {
        std::stable_sort(line.texts.begin(), line.texts.end(),
            [](const GridText& a, const GridText& b) { return a.column < b.column; });
        int end = -1;
        // Each text starts at least one column after the end of the one before: "Total" at column
        // 0 ends at 5, so a text meant for column 3 moves to 6.
        for (GridText& t : line.texts) {
            t.column = std::max(t.column, end + 1);
            end = t.column + int(t.text.size());
        }
    }
    return lines;
}

QByteArray pageText(const std::vector<GridLine>& lines, bool emptyLines, bool oem,
    const std::function<QString(const GridLine&)>& text)
{
    QByteArray out;
    int next = 0; // the row after the last one written
    for (const GridLine& line : lines) {
        // With emptyLines, rows 0 and 3 give a line, two empty lines, then a line; without it,
        // only the lines are written.
        if (emptyLines) {
            for (; next < line.row; ++next)
                out += "\r\n";
        }
        out += encodeText(text(line), oem);
        out += "\r\n";
        next = line.row + 1;
    }
    return out;
}

bool writeTextPages(const ExportJob& job, const std::function<QByteArray(const PreparedPage&)>& page,
    const QByteArray& between)
{
    TargetFile target(job.fileName);
    QIODevice& out = target.device();
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // A false step means cancelled: the function returns before commit is reached.
        if (!job.step(i))
            return false;
        QByteArray bytes = i > 0 ? between : QByteArray();
        bytes += page(job.report->page(job.pages[i]));
        // Qt's text for a failed write is often "Unknown error"; the system's reason stays in errno.
        errno = 0;
        if (out.write(bytes) != bytes.size())
            target.fail(errno != 0 ? qt_error_string(errno) : out.errorString());
    }
    target.commit();
    return true;
}

} // namespace quelvar::report
