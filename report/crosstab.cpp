// Cross-tab tables: one pass over the data set adds up every cell exactly, then the keys are sorted
// and the totals are made from the cells, so a table costs one evaluation of its expressions per row.
#include "crosstab.h"

#include "compiled_report.h"
#include "dataset.h"
#include "prepared_report.h"

#include <QCollator>
#include <algorithm>
#include <map>
#include <numeric>

namespace quelvar::report {

namespace {

    // Title printed for the total row and the total column.
    const QString kTotal = QStringLiteral("Total");

    // Any colour kind other than RGB gives 0xFF000000.
    QRgb paperColor(const Color& c) { return c.kind == Color::Kind::Rgb ? c.rgb : 0xFF000000; }

    // The row goes in the high 32 bits and the column in the low 32: row 2, column 5 gives
    // 0x0000000200000005.
    quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

    // Any values of a key in one total order, so that equal keys meet: null first, then numbers by
    // amount, then the other kinds each by itself; texts here in code order.
    int typeRank(const Value& v)
    {
        switch (v.type) {
        case Value::Type::Null:
            return 0;
        case Value::Type::Number:
        case Value::Type::Real:
            return 1;
        case Value::Type::Text:
            return 2;
        case Value::Type::Date:
            return 3;
        case Value::Type::Time:
            return 4;
        case Value::Type::Boolean:
            return 5;
        }
        // Reached only by a type not listed above, which then sorts after all the others.
        return 6;
    }

    int keyCompare(const Value& a, const Value& b)
    {
        const int ra = typeRank(a), rb = typeRank(b);
        if (ra != rb)
            return ra < rb ? -1 : 1;
        // A pair that compare cannot order counts as equal.
        return compare(a, b).value_or(0);
    }

    // Compares keys part by part. Every key of one KeySet comes from the same fixed-size vector in
    // buildTable, so both keys have the same length.
    struct KeyLess {
        bool operator()(const std::vector<Value>& a, const std::vector<Value>& b) const
        {
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (const int c = keyCompare(a[i], b[i]))
                    return c < 0;
            }
            return false;
        }
    };

    // The same equality that KeyLess gives, used for the cheap check against the previous key.
    bool sameKey(const std::vector<Value>& a, const std::vector<Value>& b)
    {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (keyCompare(a[i], b[i]) != 0)
                return false;
        }
        return true;
    }

    // The caller counts rows itself, so a row counts even when its value is null; add counts only
    // non-null values.
    struct Accumulator {
        qint64 rows = 0;
        qint64 values = 0; // rows whose value is not null
        Value sum = Value::number(0, 0);
        Value min, max;

        void add(const Value& v)
        {
            if (v.isNull())
                return;
            ++values;
            if (v.isNumeric()) {
                qint64 total;
                // Fast path: two scaled numbers of the same scale add their raw integers. Adding
                // 1.25 and 2.50 at scale 2 gives 125 + 250 = 375. A scale mismatch or an overflow
                // goes to the general add.
                if (sum.type == Value::Type::Number && v.type == Value::Type::Number && sum.scale == v.scale
                    && !qAddOverflow(sum.scaled, v.scaled, &total))
                    sum.scaled = total;
                else
                    sum = report::add(sum, v);
            }
            // Min and max take every non-null value, texts and dates included. A value that cannot
            // be compared with the current one keeps the current one.
            if (min.isNull() || compare(v, min).value_or(0) < 0)
                min = v;
            if (max.isNull() || compare(v, max).value_or(0) > 0)
                max = v;
        }

        void merge(const Accumulator& other)
        {
            rows += other.rows;
            values += other.values;
            // Sums of cells go through the general add, because their scales may differ.
            sum = report::add(sum, other.sum);
            if (!other.min.isNull() && (min.isNull() || compare(other.min, min).value_or(0) < 0))
                min = other.min;
            if (!other.max.isNull() && (max.isNull() || compare(other.max, max).value_or(0) > 0))
                max = other.max;
        }

        // A cell that rows reached but whose values are all null prints empty, as one without rows.
        Value result(CrossFunction function) const
        {
            // With the values 10, null and 20, Count gives 3, Sum gives 30, and Average gives 30 /
            // 2 = 15, because it divides by the non-null values only.
            switch (function) {
            case CrossFunction::Count:
                return Value::number(rows, 0);
            case CrossFunction::Sum:
                return values > 0 ? sum : Value();
            case CrossFunction::Average:
                return values > 0 ? divide(sum, Value::number(values, 0)) : Value();
            case CrossFunction::Minimum:
                return min;
            case CrossFunction::Maximum:
                return max;
            }
            // Reached only by a function not listed above.
            return {};
        }
    };

    // The distinct keys of one side in the order they were met, and their display order: texts by
    // the report locale's collation, code order breaking its ties, everything else by value.
    class KeySet {
    public:
        // Consecutive rows often repeat their key, so the last key is checked before the map. A
        // new key gets the next index in the order met.
        int indexOf(const std::vector<Value>& key)
        {
            if (!m_keys.empty() && sameKey(key, m_keys[std::size_t(m_last)]))
                return m_last;
            const auto [it, inserted] = m_index.try_emplace(key, int(m_keys.size()));
            if (inserted)
                m_keys.push_back(key);
            m_last = it->second;
            return m_last;
        }

        int size() const { return int(m_keys.size()); }

        // For each key as met, its place in display order; `titles` receives the texts in that order.
        std::vector<int> order(const QLocale& locale, std::vector<QStringList>& titles) const
        {
            QCollator collator(locale);
            std::vector<int> sorted(m_keys.size());
            std::iota(sorted.begin(), sorted.end(), 0);
            // When two texts differ, the collator decides between them. Only when it calls them
            // equal does code order from keyCompare stand.
            std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                const std::vector<Value>& x = m_keys[std::size_t(a)];
                const std::vector<Value>& y = m_keys[std::size_t(b)];
                for (std::size_t i = 0; i < x.size(); ++i) {
                    int c = keyCompare(x[i], y[i]);
                    if (c != 0 && x[i].type == Value::Type::Text && y[i].type == Value::Type::Text) {
                        if (const int byLocale = collator.compare(x[i].text, y[i].text))
                            c = byLocale;
                    }
                    if (c != 0)
                        return c < 0;
                }
                return false;
            });
            // Inverts the sorted order. Keys met as [B, A] sort to [1, 0], so place[1] = 0 and
            // place[0] = 1.
            std::vector<int> place(m_keys.size());
            titles.clear();
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                place[std::size_t(sorted[i])] = int(i);
                QStringList texts;
                for (const Value& v : m_keys[std::size_t(sorted[i])])
                    texts.append(toText(v, locale));
                titles.push_back(std::move(texts));
            }
            return place;
        }

    private:
        std::vector<std::vector<Value>> m_keys;
        std::map<std::vector<Value>, int, KeyLess> m_index;
        // Read only once m_keys is non-empty, as the guard in indexOf makes sure.
        int m_last = 0;
    };

    void buildTable(const CompiledReport& r, CrossTable& t)
    {
        const Dataset& ds = *r.sources[std::size_t(t.source)].dataset;
        // Only the table's own source gets a current row; all the others stay at -1 for the whole
        // pass.
        std::vector<qsizetype> rows(r.sources.size(), -1);
        EvalContext context = evalContext(r, rows.data());

        const std::size_t valueCount = t.values.size();
        KeySet rowKeys, columnKeys;
        // During the pass, cells are keyed by the order in which keys were met. They are
        // renumbered to display positions once both sides are sorted.
        std::unordered_map<quint64, std::vector<Accumulator>> cells;
        std::vector<Value> rowKey(t.rowKeys.size()), columnKey(t.columnKeys.size());
        std::vector<Accumulator>* last = nullptr;
        quint64 lastKey = 0;
        for (qsizetype row = 0; row < ds.rowCount(); ++row) {
            rows[std::size_t(t.source)] = row;
            for (std::size_t k = 0; k < rowKey.size(); ++k)
                rowKey[k] = r.program.evaluate(t.rowKeys[k], context);
            for (std::size_t k = 0; k < columnKey.size(); ++k)
                columnKey[k] = r.program.evaluate(t.columnKeys[k], context);
            const quint64 key = cellKey(rowKeys.indexOf(rowKey), columnKeys.indexOf(columnKey));
            // Consecutive rows in the same cell reuse the pointer and skip the hash lookup.
            // Pointers to unordered_map elements stay valid when the map rehashes.
            if (!last || key != lastKey) {
                last = &cells.try_emplace(key, valueCount).first->second;
                lastKey = key;
            }
            for (std::size_t v = 0; v < valueCount; ++v) {
                Accumulator& a = (*last)[v];
                // Counted before add, so rows with a null value still count for Count.
                ++a.rows;
                a.add(r.program.evaluate(t.values[v], context));
            }
        }

        const std::vector<int> rowPlace = rowKeys.order(r.locale, t.rowTitles);
        const std::vector<int> columnPlace = columnKeys.order(r.locale, t.columnTitles);
        const CrossTab& x = t.object->crossTab;
        // The number of keys on each side, which is also the index of the total row and of the
        // total column, one past the last key.
        const int totalRow = rowKeys.size(), totalColumn = columnKeys.size();
        const std::vector<Accumulator> none(valueCount);
        std::vector<std::vector<Accumulator>> rowTotals(std::size_t(totalRow), none);
        std::vector<std::vector<Accumulator>> columnTotals(std::size_t(totalColumn), none);
        std::vector<Accumulator> grand(valueCount);
        const auto results = [&](const std::vector<Accumulator>& accumulators) {
            std::vector<Value> out;
            out.reserve(valueCount);
            for (std::size_t v = 0; v < valueCount; ++v)
                out.push_back(accumulators[v].result(x.values[v].function));
            return out;
        };
        t.cells.clear();
        t.cells.reserve(cells.size());
        // Totals merge the cells' accumulators, not their results, so the average of a total is
        // over all its rows, not an average of averages.
        for (const auto& [key, accumulators] : cells) {
            const int row = rowPlace[std::size_t(key >> 32)];
            const int column = columnPlace[std::size_t(key & 0xFFFFFFFFu)];
            for (std::size_t v = 0; v < valueCount; ++v) {
                rowTotals[std::size_t(row)][v].merge(accumulators[v]);
                columnTotals[std::size_t(column)][v].merge(accumulators[v]);
                grand[v].merge(accumulators[v]);
            }
            // Stored under display positions, the keys that cell() and the printing code look up.
            t.cells.emplace(cellKey(row, column), results(accumulators));
        }
        if (x.totalColumn) {
            for (int row = 0; row < totalRow; ++row)
                t.cells.emplace(cellKey(row, totalColumn), results(rowTotals[std::size_t(row)]));
        }
        if (x.totalRow) {
            for (int column = 0; column < totalColumn; ++column)
                t.cells.emplace(cellKey(totalRow, column), results(columnTotals[std::size_t(column)]));
        }
        // The grand total needs both totals and at least one row key.
        if (x.totalRow && x.totalColumn && totalRow > 0)
            t.cells.emplace(cellKey(totalRow, totalColumn), results(grand));
    }

    void splitColumns(CrossTable& t)
    {
        // Width of the row-key columns, repeated at the start of every block.
        double keys = 0;
        for (int k = 0; k < t.keyColumns; ++k)
            keys += t.keyWidth(k);
        double column = 0;
        // Width of one data column: the sum of its value columns.
        for (std::size_t v = 0; v < t.values.size(); ++v)
            column += t.valueWidth(int(v));
        t.blocks.clear();
        double used = 0;
        for (int c = 0; c < t.columnCount(); ++c) {
            // A block holds at least one column, however narrow the room.
            if (t.blocks.empty() || used + column > t.room + 1e-6) {
                t.blocks.push_back(c);
                used = keys;
            }
            used += column;
        }
    }

    // One printed cell; number goes to the page item so that spreadsheets get the amount.
    struct Cell {
        QRectF box;
        const CellStyle* style;
        QString text;
        std::optional<double> number;
    };

    void addCell(PreparedPage& page, BandKind band, const Cell& c)
    {
        // The fill goes in first, so the text lies above it; a cell with empty text still gets its
        // fill.
        if (!c.style->fill.isNone()) {
            PageItem fill;
            fill.kind = PageItem::Kind::Fill;
            fill.band = band;
            fill.box = c.box;
            fill.color = paperColor(c.style->fill);
            page.items.push_back(std::move(fill));
        }
        if (c.text.isEmpty())
            return;
        PageItem text;
        text.band = band;
        text.box = c.box;
        text.text = c.text;
        text.font = c.style->font;
        text.color = paperColor(c.style->font.color);
        text.hAlign = c.style->hAlign;
        // Table text is always centred vertically, never wrapped, and has fixed small gaps.
        text.vAlign = VAlign::Center;
        text.wordWrap = false;
        text.gapX = 2;
        text.gapY = 1;
        text.number = c.number;
        page.items.push_back(std::move(text));
    }

    void addLine(PreparedPage& page, BandKind band, const Frame& grid, QPointF from, QPointF to)
    {
        PageItem line;
        line.kind = PageItem::Kind::Line;
        line.band = band;
        // For a horizontal or vertical line, the box from one end to the other has zero height or
        // zero width.
        line.box = QRectF(from, to);
        line.color = paperColor(grid.color);
        line.lineWidth = grid.width;
        line.lineStyle = grid.style;
        page.items.push_back(std::move(line));
    }

    // A number format applies to numeric values and a date format to dates and times; any other
    // value uses the plain conversion.
    QString valueText(const CompiledReport& r, const CrossTable& t, std::size_t v, const Value& value)
    {
        const std::optional<NumberFormat>& number = t.numberFormats[v];
        const DisplayFormat& format = t.object->crossTab.values[v].format;
        if (number && value.isNumeric())
            return applyNumberFormat(*number, value, r.locale);
        if (format.kind == DisplayFormat::Kind::DateTime
            && (value.type == Value::Type::Date || value.type == Value::Type::Time))
            return formatDateTime(format.format, value.date, value.time, r.locale);
        return toText(value, r.locale);
    }

    // Same lookup as in compile.cpp: case-insensitive, first match, skipping sources without a
    // dataset.
    int sourceIndex(const CompiledReport& r, const QString& name)
    {
        for (std::size_t i = 0; i < r.sources.size(); ++i) {
            if (r.sources[i].dataset && r.sources[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

} // namespace

int CrossTable::rowCount() const
{
    const int keys = int(rowTitles.size());
    // Without any row key there are no rows at all, not even a total row; the same holds for
    // columns below.
    return keys == 0 ? 0 : keys + (object->crossTab.totalRow ? 1 : 0);
}

int CrossTable::columnCount() const
{
    const int keys = int(columnTitles.size());
    return keys == 0 ? 0 : keys + (object->crossTab.totalColumn ? 1 : 0);
}

double CrossTable::keyWidth(int k) const
{
    const CrossTab& x = object->crossTab;
    // columnWidths lists the key columns first, then the value columns. A missing entry falls back
    // to cellWidth.
    return std::size_t(k) < x.columnWidths.size() ? x.columnWidths[std::size_t(k)] : x.cellWidth;
}

double CrossTable::valueWidth(int v) const
{
    const CrossTab& x = object->crossTab;
    // Value widths follow the key widths: with two key columns, value 1 reads columnWidths[3].
    const std::size_t i = std::size_t(keyColumns + v);
    return i < x.columnWidths.size() ? x.columnWidths[i] : x.cellWidth;
}

// Takes display positions. It gives null where no row reached the cell, and for a total that was
// not built.
const std::vector<Value>* CrossTable::cell(int row, int column) const
{
    const auto it = cells.find(cellKey(row, column));
    return it == cells.end() ? nullptr : &it->second;
}

void compileCrossTabs(CompiledReport& r, int band, const Scope& scope, double width)
{
    const Band& b = *r.bands[std::size_t(band)].band;
    // A hidden band registers no tables.
    if (!b.visible)
        return;
    Scope noTotals = scope;
    // Table expressions are evaluated row by row over their own data set, so they get no host
    // band.
    noTotals.hostBand = -1;
    for (const ReportObject& o : b.objects) {
        if (o.kind != ObjectKind::CrossTab)
            continue;
        // Those bands print at fixed places on every page, where a table cannot grow.
        if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) {
            r.problems.append(
                QStringLiteral("%1: una tabla cruzada no se imprime en el encabezado ni en el pie de página")
                    .arg(o.name));
            continue;
        }
        const CrossTab& x = o.crossTab;
        CrossTable t;
        t.object = &o;
        t.hostBand = band;
        t.left = b.left + o.left;
        t.top = o.top;
        t.keyColumns = int(x.rowKeys.size());
        // At least one title line, so a table without column keys still has its header row.
        t.headerLines = std::max(1, int(x.columnKeys.size()));
        t.source = sourceIndex(r, x.dataset);
        bool usable = t.source >= 0;
        if (!usable)
            r.problems.append(
                QStringLiteral("%1: el conjunto de datos «%2» no existe").arg(o.name, x.dataset));
        // The root is pushed even when it is -1, keeping the roots aligned with the definition. A
        // failure marks the whole table unusable.
        const auto compile = [&](const QString& expression, std::vector<int>& roots) {
            QString error;
            const int root = r.program.compile(expression, noTotals, error);
            if (root < 0) {
                r.problems.append(QStringLiteral("%1: «%2»: %3").arg(o.name, expression, error));
                usable = false;
            }
            roots.push_back(root);
        };
        for (const QString& key : x.rowKeys)
            compile(key, t.rowKeys);
        for (const QString& key : x.columnKeys)
            compile(key, t.columnKeys);
        for (const CrossValue& v : x.values) {
            compile(v.expression, t.values);
            std::optional<NumberFormat> format;
            if (v.format.kind == DisplayFormat::Kind::Numeric) {
                format = parseNumberFormat(v.format.format);
                if (!format)
                    r.problems.append(
                        QStringLiteral("%1: formato numérico «%2» no válido").arg(o.name, v.format.format));
            }
            // One entry per value, empty when the value has no numeric format or its format is
            // invalid.
            t.numberFormats.push_back(format);
        }
        // Sizes that a template file cannot hold, but a definition built in code can.
        if (!(x.rowHeight > 0) || !(x.cellWidth >= 0)) {
            r.problems.append(QStringLiteral(
                "%1: la tabla cruzada necesita filas de alto mayor que cero y anchos no negativos")
                                  .arg(o.name));
            usable = false;
        }
        if (x.values.empty()) {
            r.problems.append(QStringLiteral("%1: la tabla cruzada no tiene valores").arg(o.name));
            usable = false;
        }
        // An unusable table prints nothing rather than figures that leave rows out.
        if (!usable)
            t.source = -1;
        // Room left for the table after its own offset inside the band.
        t.room = width - o.left;
        // An unusable table is still registered, so the band's index list and r.crossTabs stay in
        // step.
        r.bands[std::size_t(band)].crossTabs.push_back(int(r.crossTabs.size()));
        r.crossTabs.push_back(std::move(t));
    }
}

void buildCrossTables(CompiledReport& r)
{
    for (CrossTable& t : r.crossTabs) {
        if (t.source >= 0)
            buildTable(r, t);
        // Also runs for an unusable table, where columnCount 0 leaves no blocks.
        splitColumns(t);
    }
}

void addCrossTabPart(PreparedPage& page, const CompiledReport& r, const CrossTable& t, QPointF origin,
    int firstRow, int rows, int block)
{
    const int rowTotal = int(t.rowTitles.size()), columnTotal = int(t.columnTitles.size());
    // A part must lie inside the table: with rowCount 5, firstRow 3 and rows 3, the check 3 > 5 -
    // 3 fails, and nothing is added.
    if (block < 0 || std::size_t(block) >= t.blocks.size() || firstRow < 0 || rows <= 0
        || firstRow > t.rowCount() - rows)
        return;
    const int firstColumn = t.blocks[std::size_t(block)];
    const int endColumn
        = std::size_t(block) + 1 < t.blocks.size() ? t.blocks[std::size_t(block) + 1] : t.columnCount();
    const CrossTab& x = t.object->crossTab;
    const BandKind band = r.bands[std::size_t(t.hostBand)].band->kind;
    const double h = t.lineHeight();
    const std::size_t valueCount = t.values.size();

    // Column edges: the row-key columns, then each data column's value columns.
    std::vector<double> edges { origin.x() };
    for (int k = 0; k < t.keyColumns; ++k)
        edges.push_back(edges.back() + t.keyWidth(k));
    // Index of the edge where value columns begin, which is also the right edge of the key
    // columns.
    const std::size_t firstValueEdge = edges.size() - 1;
    for (int c = firstColumn; c < endColumn; ++c) {
        for (std::size_t v = 0; v < valueCount; ++v)
            edges.push_back(edges.back() + t.valueWidth(int(v)));
    }
    const double right = edges.back();
    const double bodyTop = origin.y() + t.headerHeight();
    const double bottom = bodyTop + rows * h;

    // Column titles; the row-key columns keep their header style but no text.
    if (t.keyColumns > 0)
        addCell(page, band,
            { QRectF(QPointF(origin.x(), origin.y()), QPointF(edges[firstValueEdge], bodyTop)), &x.header,
                QString(), std::nullopt });
    for (int c = firstColumn; c < endColumn; ++c) {
        // Each data column spans valueCount edges. For block columns [2, 3] with two values,
        // column 3 starts at firstValueEdge + 2.
        const std::size_t from = firstValueEdge + std::size_t(c - firstColumn) * valueCount;
        const double l = edges[from], rgt = edges[from + valueCount];
        // The total column's title is one cell over the whole header height.
        if (c == columnTotal) {
            addCell(page, band,
                { QRectF(QPointF(l, origin.y()), QPointF(rgt, bodyTop)), &x.total, kTotal, std::nullopt });
            continue;
        }
        for (int line = 0; line < t.headerLines; ++line) {
            // A column has one title per column key; lines beyond them stay empty.
            const QStringList& titles = t.columnTitles[std::size_t(c)];
            const QRectF box(l, origin.y() + line * h, rgt - l, h);
            addCell(page, band,
                { box, &x.header, line < titles.size() ? titles[line] : QString(), std::nullopt });
        }
    }

    for (int i = 0; i < rows; ++i) {
        const int row = firstRow + i;
        const double top = bodyTop + i * h;
        const bool totalLine = row == rowTotal;
        if (totalLine) {
            if (t.keyColumns > 0)
                addCell(page, band,
                    { QRectF(edges[0], top, edges[firstValueEdge] - edges[0], h), &x.total, kTotal,
                        std::nullopt });
        } else {
            for (int k = 0; k < t.keyColumns; ++k)
                addCell(page, band,
                    { QRectF(edges[std::size_t(k)], top, t.keyWidth(k), h), &x.header,
                        t.rowTitles[std::size_t(row)][k], std::nullopt });
        }
        for (int c = firstColumn; c < endColumn; ++c) {
            // Where there is no cell, or a null value, the cell is still drawn with its style's
            // fill and no text.
            const std::vector<Value>* values = t.cell(row, c);
            // Both the total row and the total column take the total style.
            const CellStyle& style = totalLine || c == columnTotal ? x.total : x.cell;
            const std::size_t from = firstValueEdge + std::size_t(c - firstColumn) * valueCount;
            for (std::size_t v = 0; v < valueCount; ++v) {
                Cell cell { QRectF(edges[from + v], top, t.valueWidth(int(v)), h), &style, QString(),
                    std::nullopt };
                if (values && !(*values)[v].isNull()) {
                    const Value& value = (*values)[v];
                    cell.text = valueText(r, t, v, value);
                    if (value.isNumeric())
                        cell.number = value.toDouble();
                }
                addCell(page, band, cell);
            }
        }
    }

    const Frame& grid = x.grid;
    // No grid when the frame has no side set or its colour is none.
    if (!grid.any() || grid.color.isNone())
        return;
    for (int line = 0; line <= t.headerLines; ++line) {
        const double y = origin.y() + line * h;
        // Inner title lines only across the data columns, whose titles have one line per key.
        const double from = line == 0 || line == t.headerLines ? origin.x() : edges[firstValueEdge];
        addLine(page, band, grid, QPointF(from, y), QPointF(right, y));
    }
    // One line under each body row.
    for (int i = 1; i <= rows; ++i)
        addLine(page, band, grid, QPointF(origin.x(), bodyTop + i * h), QPointF(right, bodyTop + i * h));
    for (std::size_t e = 0; e < edges.size(); ++e) {
        // Value columns of one data column share its titles.
        const bool titled = e <= firstValueEdge || (e - firstValueEdge) % valueCount == 0;
        addLine(
            page, band, grid, QPointF(edges[e], titled ? origin.y() : bodyTop), QPointF(edges[e], bottom));
    }
}

} // namespace quelvar::report
