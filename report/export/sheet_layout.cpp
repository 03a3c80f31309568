#include "sheet_layout.h"

#include "error.h"
#include "export_format.h"
#include "prepared_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace quelvar::report {

namespace {

    // Edges nearer than this make one column boundary: the listing's totals stand 1 mm left of
    // the amounts they add up, and should fall in their column.
    constexpr double kEdgeTolerance = 2.5 * kUnitsPerMm;
    // Texts whose tops are this near share a row; a row begun by a text lower than twice this
    // takes in only texts within half its height.
    constexpr double kRowTolerance = 2 * kUnitsPerMm;
    constexpr double kEpsilon = 0.01;

    QString digitsOf(const QString& text)
    {
        QString digits;
        for (QChar c : text) {
            if (c.isDigit())
                digits += c;
        }
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        return digits;
    }

    // The decimals and the grouping with which `text` prints `number`. Three digits after the last
    // separator are decimals or a thousands group: the value tells which, and a group has a digit
    // other than 0 before it.
    void readNumberLook(const QString& text, double number, SheetStyle& style)
    {
        style.decimals = 0;
        const qsizetype separator = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
        if (separator >= 0) {
            qsizetype end = separator + 1;
            while (end < text.size() && text[end].isDigit())
                ++end;
            const int trailing = int(end - separator - 1);
            const bool group = trailing == 3 && digitsOf(text.left(separator)) != u"0"
                && digitsOf(QString::number(std::abs(number), 'f', 0)) == digitsOf(text);
            if (trailing > 0 && !group) {
                style.decimals = trailing;
                style.decimalSeparator = text[separator];
            }
        }
        const QString whole = style.decimals > 0 ? text.left(separator) : text;
        style.grouped = whole.contains(u'.') || whole.contains(u',') || whole.contains(u' ')
            || whole.contains(QChar(0x00A0)) || whole.contains(QChar(0x202F));
    }

} // namespace

struct SheetLayout::Text {
    QRectF box;
    SheetStyle style;
    const PageItem* item = nullptr;
};

size_t qHash(const SheetStyle& s, size_t seed)
{
    return qHashMulti(seed, s.font.family, s.font.pixelHeight, s.font.bold, s.font.italic, s.font.underline,
        s.font.strikeOut, int(s.font.charset), s.color, int(s.hAlign), int(s.vAlign), s.wordWrap,
        s.background.has_value(), s.background.value_or(0), s.decimals, s.grouped, s.decimalSeparator);
}

int pointSize(const Font& font) { return std::max(1, int(std::lround(font.pixelHeight * 72.0 / 96.0))); }

QString excelNumberFormat(const SheetStyle& style)
{
    QString format = style.grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (style.decimals > 0)
        format += u'.' + QString(style.decimals, u'0');
    return format;
}

QString plainNumber(double number, const SheetStyle& style)
{
    QString text = QString::number(number, 'f', std::max(0, style.decimals));
    if (style.decimals > 0)
        text.replace(u'.', style.decimalSeparator);
    return text;
}

QString sheetName(const QString& title, int number)
{
    static const QString refused = QStringLiteral("[]:*?/\\");
    QString name;
    for (QChar c : title) {
        if (c.isPrint() && !refused.contains(c))
            name += c;
    }
    // Excel also refuses an apostrophe at either end.
    while (name.startsWith(u'\'') || name.startsWith(u' '))
        name.remove(0, 1);
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    qsizetype length = std::min(name.size(), 31 - suffix.size());
    if (length > 0 && length < name.size() && name[length].isLowSurrogate())
        --length;
    name.truncate(length);
    while (name.endsWith(u'\'') || name.endsWith(u' '))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("Hoja") : name) + suffix;
}

std::vector<ExportOption> sheetExportOptions()
{
    using K = ExportOption::Kind;
    return {
        { QStringLiteral("EmptyLines"), QStringLiteral("Filas vacías donde el informe deja espacio"), K::Flag,
            true, {} },
        { QStringLiteral("Background"), QStringLiteral("Colores de fondo"), K::Flag, true, {} },
        { QStringLiteral("SuppressPageHeadersFooters"), QStringLiteral("Sin encabezados ni pies de página"),
            K::Flag, false, {} },
        { QStringLiteral("RowsCount"), QStringLiteral("Filas por hoja (0: las que quepan)"), K::Text,
            QStringLiteral("0"), {} },
    };
}

SheetOptions sheetOptions(const ExportJob& job)
{
    SheetOptions options;
    options.emptyLines = job.flag(QStringLiteral("EmptyLines"));
    options.backgrounds = job.flag(QStringLiteral("Background"));
    options.pageHeadersFooters = !job.flag(QStringLiteral("SuppressPageHeadersFooters"));
    const QString rows = job.text(QStringLiteral("RowsCount")).trimmed();
    bool ok = rows.isEmpty();
    const int count = ok ? 0 : rows.toInt(&ok);
    if (!ok || count < 0 || count > kSheetRowLimit)
        throw Error(QStringLiteral("Las filas por hoja \"%1\" no son válidas: escriba un número entero "
                                   "desde 0 (todas las que quepan en una hoja) hasta %2")
                        .arg(rows)
                        .arg(kSheetRowLimit));
    options.rowsPerSheet = count == 0 ? kSheetRowLimit : count;
    return options;
}

std::vector<SheetLayout::Text> SheetLayout::textsOf(const PreparedPage& page, const SheetOptions& options)
{
    std::vector<Text> texts;
    std::vector<const PageItem*> fills;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Fill && options.backgrounds && qAlpha(item.color) != 0)
            fills.push_back(&item);
        if (item.kind != PageItem::Kind::Text || item.text.trimmed().isEmpty())
            continue;
        if (!options.pageHeadersFooters
            && (item.band == BandKind::PageHeader || item.band == BandKind::PageFooter))
            continue;
        Text t;
        t.box = item.box.normalized();
        t.item = &item;
        SheetStyle& s = t.style;
        s.font = item.font;
        s.font.color = Color();
        s.color = item.color;
        s.hAlign = item.hAlign;
        s.vAlign = item.vAlign;
        // Wrapping a cell stops its text from running over the empty cells beside it, which is
        // how a spreadsheet shows a text wider than its column.
        s.wordWrap = item.wordWrap && item.text.contains(u'\n');
        // The last fill drawn before the text, under its middle.
        const auto under = std::find_if(fills.rbegin(), fills.rend(),
            [&](const PageItem* fill) { return fill->box.normalized().contains(t.box.center()); });
        if (under != fills.rend())
            s.background = (*under)->color;
        if (item.number && std::isfinite(*item.number))
            readNumberLook(item.text, *item.number, s);
        texts.push_back(std::move(t));
    }
    return texts;
}

std::optional<SheetLayout> SheetLayout::measure(const ExportJob& job, const SheetOptions& options)
{
    SheetLayout layout;
    layout.m_options = options;
    layout.m_options.rowsPerSheet = std::clamp(options.rowsPerSheet, 1, kSheetRowLimit);
    std::map<double, int> edges; // how many texts have an edge there
    std::map<std::pair<double, double>, int> extents; // how many texts span from first to second
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    const int total = int(2 * job.pages.size());
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        if (job.progress && !job.progress(int(i), total))
            return std::nullopt;
        const PreparedPage page = job.report->page(job.pages[i]);
        for (const Text& t : textsOf(page, options)) {
            if (!layout.m_styleIndex.contains(t.style)) {
                layout.m_styleIndex.insert(t.style, int(layout.m_styles.size()));
                layout.m_styles.push_back(t.style);
            }
            ++extents[{ t.box.left(), t.box.right() }];
            left = std::min(left, t.box.left());
            right = std::max(right, t.box.right());
            // A centred text tells where its middle is, not where a column begins or ends.
            if (t.style.hAlign != HAlign::Center) {
                ++edges[t.box.left()];
                ++edges[t.box.right()];
            }
        }
    }

    std::vector<int> weights;
    for (const auto& [x, count] : edges) {
        if (layout.m_clusters.empty() || x - layout.m_clusters.back().high >= kEdgeTolerance) {
            layout.m_clusters.push_back({ x, x, x, false });
            weights.push_back(0);
        }
        layout.m_clusters.back().high = x;
        weights.back() += count;
    }
    // An edge becomes a boundary unless more texts run across it than end or begin there, so that
    // a page footer's date does not split the column of the amounts printed above it.
    for (std::size_t k = 0; k < layout.m_clusters.size(); ++k) {
        Cluster& c = layout.m_clusters[k];
        int across = 0;
        for (const auto& [extent, count] : extents) {
            if (extent.first < c.low - kEpsilon && extent.second > c.high + kEpsilon)
                across += count;
        }
        const bool last = k + 1 == layout.m_clusters.size();
        c.position = last ? c.high : c.low;
        c.boundary = k == 0 || last || weights[k] >= across;
    }
    layout.collectBounds();
    // A column where no text begins, such as the gap after a text's right edge, joins the column
    // on its left.
    std::vector<bool> used(layout.m_bounds.size());
    for (const auto& [extent, count] : extents)
        used[std::size_t(layout.columnAt(layout.snapped(extent.first)))] = true;
    for (Cluster& c : layout.m_clusters) {
        const auto at = std::find(layout.m_bounds.begin(), layout.m_bounds.end(), c.position);
        const std::size_t k = std::size_t(at - layout.m_bounds.begin());
        if (c.boundary && k > 0 && k + 1 < layout.m_bounds.size() && !used[k])
            c.boundary = false;
    }
    layout.collectBounds();
    // Centred texts alone, or texts too narrow to have two edges apart: one column holds them.
    if (layout.m_bounds.size() < 2 && left <= right)
        layout.m_bounds = { left, std::max(right, left + kEdgeTolerance) };
    for (std::size_t k = 1; k < layout.m_bounds.size(); ++k)
        layout.m_widths.push_back(layout.m_bounds[k] - layout.m_bounds[k - 1]);
    return layout;
}

void SheetLayout::collectBounds()
{
    m_bounds.clear();
    for (const Cluster& c : m_clusters) {
        if (c.boundary)
            m_bounds.push_back(c.position);
    }
}

double SheetLayout::snapped(double x) const
{
    const auto c = std::lower_bound(m_clusters.begin(), m_clusters.end(), x,
        [](const Cluster& cluster, double value) { return cluster.high < value; });
    return c != m_clusters.end() && c->low <= x && c->boundary ? c->position : x;
}

int SheetLayout::columnAt(double x) const
{
    const auto after = std::upper_bound(m_bounds.begin(), m_bounds.end(), x + kEpsilon);
    return std::clamp(int(after - m_bounds.begin()) - 1, 0, std::max(0, int(m_bounds.size()) - 2));
}

int SheetLayout::lastColumnBefore(double x) const
{
    const auto at = std::lower_bound(m_bounds.begin(), m_bounds.end(), x - kEpsilon);
    return std::clamp(int(at - m_bounds.begin()) - 1, 0, std::max(0, int(m_bounds.size()) - 2));
}

std::vector<SheetCell> SheetLayout::cellsOf(const std::vector<const Text*>& line) const
{
    std::vector<std::pair<double, SheetCell>> placed; // by the text's left edge
    for (const Text* t : line) {
        SheetCell cell;
        cell.column = columnAt(snapped(t->box.left()));
        cell.span = std::max(cell.column, lastColumnBefore(snapped(t->box.right()))) - cell.column + 1;
        // The first pass met every style.
        cell.style = m_styleIndex.value(t->style);
        cell.text = t->item->text;
        if (t->style.decimals >= 0)
            cell.number = t->item->number;
        placed.emplace_back(t->box.left(), std::move(cell));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.second.column != b.second.column ? a.second.column < b.second.column : a.first < b.first;
    });
    std::vector<SheetCell> cells;
    for (auto& [x, cell] : placed) {
        // Texts that fall in one cell share it rather than one hiding the other.
        if (!cells.empty() && cells.back().column == cell.column) {
            SheetCell& shared = cells.back();
            shared.text += u' ' + cell.text;
            shared.number.reset();
            shared.span = std::max(shared.span, cell.span);
            continue;
        }
        cells.push_back(std::move(cell));
    }
    for (std::size_t k = 0; k + 1 < cells.size(); ++k)
        cells[k].span = std::min(cells[k].span, cells[k + 1].column - cells[k].column);
    return cells;
}

std::optional<std::vector<SheetRow>> SheetLayout::page(const ExportJob& job, std::size_t index)
{
    const std::size_t count = job.pages.size();
    if (job.progress && !job.progress(int(count + index), int(2 * count)))
        return std::nullopt;
    const PreparedPage page = job.report->page(job.pages[index]);
    std::vector<Text> texts = textsOf(page, m_options);
    std::stable_sort(
        texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.box.top() < b.box.top(); });

    struct Line {
        double top = 0;
        double bottom = 0;
        double tolerance = 0;
        std::vector<const Text*> texts;
    };
    std::vector<Line> lines;
    for (const Text& t : texts) {
        if (lines.empty() || t.box.top() - lines.back().top > lines.back().tolerance)
            lines.push_back({ t.box.top(), t.box.bottom(), std::min(kRowTolerance, t.box.height() / 2), {} });
        lines.back().bottom = std::max(lines.back().bottom, t.box.bottom());
        lines.back().texts.push_back(&t);
    }

    std::vector<SheetRow> rows;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SheetRow row;
        row.pageStart = k == 0;
        row.height = lines[k].bottom - lines[k].top;
        double gap = 0;
        if (k + 1 < lines.size()) {
            gap = lines[k + 1].top - lines[k].bottom;
            if (!m_options.emptyLines || gap < std::max(row.height, kRowTolerance)) {
                // Down to the next row, but never less than the texts need.
                row.height = std::max(row.height, lines[k + 1].top - lines[k].top);
                gap = 0;
            }
        }
        row.cells = cellsOf(lines[k].texts);
        rows.push_back(std::move(row));
        if (gap > 0)
            rows.push_back({ gap, false, false, {} });
    }

    // A page starts a new sheet rather than be cut, unless it is longer than a sheet.
    if (!rows.empty() && m_sheetRows > 0 && m_sheetRows + std::ssize(rows) > m_options.rowsPerSheet) {
        rows.front().sheetStart = true;
        m_sheetRows = 0;
    }
    for (SheetRow& row : rows) {
        if (m_sheetRows == m_options.rowsPerSheet) {
            row.sheetStart = true;
            m_sheetRows = 0;
        }
        ++m_sheetRows;
    }
    return rows;
}

} // namespace quelvar::report
