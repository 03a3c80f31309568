// Cross-tab objects: the table computed from every row of a data set, how it splits into parts that
// fit a page, and the primitives of one part.
#pragma once

#include "expression.h"
#include "formatting.h"
#include "model.h"

#include <QStringList>
#include <optional>
#include <unordered_map>

namespace quelvar::report {

struct CompiledReport;
struct PreparedPage;

/// One cross-tab of a compiled report with its whole table. Row and column indexes run over the
/// distinct keys in ascending order; the total row and the total column, when shown, come last.
struct CrossTable {
    const ReportObject* object = nullptr;
    int hostBand = -1;
    double left = 0; ///< from the page's left margin
    double top = 0; ///< within its band
    double room = 0; ///< from the object's left to the page's right margin
    int source = -1; ///< the data source; -1 when it has none and the table stays empty
    std::vector<int> rowKeys, columnKeys, values; ///< expression roots
    std::vector<std::optional<NumberFormat>> numberFormats; ///< per value
    int keyColumns = 0; ///< row-key columns at the left
    int headerLines = 1; ///< column-title lines at the top

    std::vector<QStringList> rowTitles; ///< per distinct row key, one text per row-key expression
    std::vector<QStringList> columnTitles; ///< per distinct column key, one text per column-key expression
    /// The printed values: per (row, column), the values of `values` in order; a cell that no row
    /// reached is absent and prints empty.
    std::unordered_map<quint64, std::vector<Value>> cells;

    /// Column indexes where each part of the width begins: the data columns that fit beside the
    /// row-key columns from the object's left to the right margin, at least one each.
    std::vector<int> blocks;

    int rowCount() const; ///< distinct row keys, plus the total row
    int columnCount() const; ///< distinct column keys, plus the total column
    double lineHeight() const { return object->crossTab.rowHeight; }
    double headerHeight() const { return headerLines * lineHeight(); }
    /// Width of the row-key column `k`, or of the `v`-th value column.
    double keyWidth(int k) const;
    double valueWidth(int v) const;
    /// The value texts of cell (row, column), or nullptr when it is empty.
    const std::vector<Value>* cell(int row, int column) const;
};

/// Compiles the cross-tab objects of band `band` (expressions in `scope`, which must allow no
/// aggregate) into `report.crossTabs`, naming each problem; `width` is the room from the band's
/// left to the page's right margin.
void compileCrossTabs(CompiledReport& report, int band, const Scope& scope, double width);

/// Fills every compiled cross-tab's table from all rows of its data set.
void buildCrossTables(CompiledReport& report);

/// Adds the primitives of rows [firstRow, firstRow + rows) of column block `block` of cross-tab
/// `table`, with the column titles above them, drawn from `origin` (the part's top-left corner).
void addCrossTabPart(PreparedPage& page, const CompiledReport& report, const CrossTable& table,
    QPointF origin, int firstRow, int rows, int block);

} // namespace quelvar::report
