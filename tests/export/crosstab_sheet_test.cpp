// The channels-by-day table in the sheet that the spreadsheet exports share: one sheet cell per
// table cell, amounts as numbers under their day.
#include "engine.h"
#include "export_format.h"
#include "listing.h"
#include "sales_fixture.h"
#include "sheet_layout.h"

#include <gtest/gtest.h>
#include <map>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// Channel 1 sells on April 2 and May 2, so its "02" column sums 100.25 + 1000000.00 = 1000100.25;
// channel 2 has two May 3 rows, 7.50 + 2.50 = 10.
TEST(CrossTabSheet, EveryCellOfTheTableIsASheetCellUnderItsDayAndChannel)
{
    // Three channels on five days of two months, with gaps; days 02 of both months share a column.
    std::vector<Sale> sales;
    const struct {
        int channel;
        const char* name;
        const char* total;
        QDate day;
    } rows[] = {
        { 1, "Almacén", "100.25", QDate(2011, 4, 2) },
        { 1, "Almacén", "1000000.00", QDate(2011, 5, 2) },
        { 2, "Tienda", "7.50", QDate(2011, 5, 3) },
        { 3, "Web", "0.05", QDate(2011, 5, 30) },
        { 2, "Tienda", "2.50", QDate(2011, 5, 3) },
        { 3, "Web", "12.00", QDate(2011, 4, 11) },
    };
    for (const auto& r : rows) {
        Sale s;
        s.codcan = r.channel;
        s.nomcan = QString::fromUtf8(r.name);
        // Totals are given as decimal text; the checks later read the numeric value of each sheet
        // cell.
        s.total = QString::fromLatin1(r.total);
        s.fecdoc = r.day;
        sales.push_back(s);
    }
    const auto dataset = salesDataset(sales);
    PrepareOptions options;
    // Colombian Spanish locale for preparation; the checks depend on numeric cell values, not on
    // how text is formatted.
    options.locale = QLocale(QLocale::Spanish, QLocale::Colombia);
    const PrepareResult prepared
        = prepareReport(salesByChannelAndDay(), { { "frxDBDataset1", dataset.get() } }, options);
    ASSERT_TRUE(prepared.problems.isEmpty()) << prepared.message().toStdString();

    ExportJob job;
    job.report = &prepared.report;
    // Every prepared page goes into the job, so a table split over pages is still read whole.
    for (int p = 0; p < prepared.report.pageCount(); ++p)
        job.pages.push_back(p);
    SheetOptions sheetOptions;
    sheetOptions.pageHeadersFooters = false;
    std::optional<SheetLayout> layout = SheetLayout::measure(job, sheetOptions);
    ASSERT_TRUE(layout);
    std::vector<std::map<int, SheetCell>> sheet;
    // Flattens the rows of all pages into one list of column-to-cell maps; a later cell in the
    // same column replaces an earlier one.
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        const std::optional<std::vector<SheetRow>> pageRows = layout->page(job, i);
        ASSERT_TRUE(pageRows);
        for (const SheetRow& row : *pageRows) {
            std::map<int, SheetCell> cells;
            for (const SheetCell& c : row.cells)
                cells[c.column] = c;
            sheet.push_back(cells);
        }
    }

    // The titles' line, by column, then each channel's line: day (or "Total") → amount.
    std::map<int, QString> titles;
    std::map<QString, std::map<QString, double>> amounts;
    for (const auto& line : sheet) {
        bool numbers = false, days = false;
        for (const auto& [column, cell] : line) {
            numbers = numbers || cell.number;
            // Two-digit texts such as "02" mark day titles.
            days = days || (cell.text.size() == 2 && cell.text[0].isDigit() && cell.text[1].isDigit());
        }
        // A line with day titles and no numbers is a header; it replaces the previous titles, so
        // each page's table uses its own header.
        if (days && !numbers) {
            titles.clear();
            for (const auto& [column, cell] : line)
                titles[column] = cell.text;
            continue;
        }
        const auto first = line.find(0);
        // Amount lines need a cell in column 0 holding the channel code or "Total", and a header
        // seen before them.
        if (titles.empty() || first == line.end() || !numbers)
            continue;
        const QString channel = first->second.text;
        for (const auto& [column, cell] : line) {
            if (!cell.number)
                continue;
            ASSERT_TRUE(titles.count(column)) << channel.toStdString() << " " << column;
            // Each amount takes one sheet column, never spanning days.
            EXPECT_EQ(cell.span, 1);
            amounts[channel][titles[column]] = *cell.number;
        }
    }
    // Channel 3 totals 12.00 + 0.05 = 12.05, and the grand total is 1000100.25 + 10 + 12.05 =
    // 1000122.3.
    const std::map<QString, std::map<QString, double>> expected {
        { "1", { { "02", 1000100.25 }, { "Total", 1000100.25 } } },
        { "2", { { "03", 10.0 }, { "Total", 10.0 } } },
        { "3", { { "11", 12.0 }, { "30", 0.05 }, { "Total", 12.05 } } },
        { "Total",
            { { "02", 1000100.25 }, { "03", 10.0 }, { "11", 12.0 }, { "30", 0.05 },
                { "Total", 1000122.3 } } },
    };
    EXPECT_EQ(amounts, expected);
}

} // namespace
