// The sheet that the spreadsheet exports share: columns from the texts' edges, rows from their
// tops, numbers kept, one page at a time.
#include "barcode.h"
#include "export_fixture.h"
#include "prepared_report.h"
#include "sheet_layout.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// Stands in for resolved pages and counts each resolve of a page in `resolved`, so a test can
// check how many times each pass asked for a page. The counter is mutable because `page()` is
// const.
class Pages final : public ResolvedPages {
public:
    explicit Pages(std::vector<PreparedPage> pages)
        : m_pages(std::move(pages))
    {
    }
    int count() const override { return int(m_pages.size()); }
    // Reading a page's size goes straight to the stored page and does not touch `resolved`; only
    // `page()` counts.
    QSizeF size(int index) const override { return m_pages[std::size_t(index)].size; }
    PreparedPage page(int index) const override
    {
        // The map's `operator[]` starts an absent index at zero, so after one resolve page 0 shows
        // as `{0, 1}`.
        ++resolved[index];
        return m_pages[std::size_t(index)];
    }
    mutable std::map<int, int> resolved;

private:
    std::vector<PreparedPage> m_pages;
};

// Converts millimetres to report units, so `mm(5)` is five times `kUnitsPerMm`; every box in these
// tests is written in millimetres through this.
double mm(double value) { return value * kUnitsPerMm; }

// Builds a text item 5 mm high at the given left, top and width. `number` is the value the sheet
// should keep as a number apart from the printed text; without it the cell holds only text. The
// band defaults to master data.
PageItem text(const char* s, double left, double top, double width, HAlign align = HAlign::Left,
    std::optional<double> number = {}, BandKind band = BandKind::MasterData)
{
    PageItem item;
    item.text = QString::fromUtf8(s);
    item.box = QRectF(mm(left), mm(top), mm(width), mm(5));
    item.hAlign = align;
    item.number = number;
    item.band = band;
    return item;
}

// Every page here is 200 × 100 mm.
PreparedPage pageOf(std::vector<PageItem> items) { return { QSizeF(mm(200), mm(100)), std::move(items) }; }

// A whole layout laid flat: column widths rounded to a tenth of a millimetre, the style table the
// cells index into, and the rows of every exported page in order.
struct Sheet {
    std::vector<double> widths; // mm
    std::vector<SheetStyle> styles;
    std::vector<SheetRow> rows;
};

// Runs both passes. `measure` runs over the chosen pages, or over every page of the report when
// the list is empty. Then `page(job, i)` runs for each position in `job.pages`, so `i` is a
// position in that list and not a page number.
Sheet layOut(const PreparedReport& report, const SheetOptions& options = {}, std::vector<int> pages = {})
{
    ExportJob job;
    job.report = &report;
    job.pages = pages;
    if (pages.empty()) {
        for (int p = 0; p < report.pageCount(); ++p)
            job.pages.push_back(p);
    }
    std::optional<SheetLayout> layout = SheetLayout::measure(job, options);
    Sheet sheet;
    for (double w : layout->columnWidths())
        sheet.widths.push_back(std::round(w / kUnitsPerMm * 10) / 10);
    sheet.styles = layout->styles();
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        std::optional<std::vector<SheetRow>> rows = layout->page(job, i);
        for (SheetRow& row : *rows)
            sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

// "1:Cliente 3:#1234.5 0-4:Ventas": column, the last column when it spans, # for a number.
QString describe(const SheetRow& row)
{
    QStringList cells;
    for (const SheetCell& c : row.cells) {
        QString place = QString::number(c.column);
        // A cell covering more than one column shows its last one: column 0 with span 2 gives
        // "0-1".
        if (c.span > 1)
            place += u'-' + QString::number(c.column + c.span - 1);
        // `QString::number` writes the shortest form, so 1234.5 shows as "#1234.5" and 10 as
        // "#10".
        cells << place + u':' + (c.number ? u'#' + QString::number(*c.number) : c.text);
    }
    return cells.join(u' ');
}

TEST(SheetLayout, ColumnsComeFromTheTextsEdgesAndRowsFromTheirTops)
{
    // A centred title over all of it, taller than its row, headings, two rows, a group total 1 mm
    // left of its column, and a page footer whose page number begins inside the amounts' column.
    PageItem title = text("Ventas", 0, 0, 150, HAlign::Center);
    // At 9 mm the title is taller than the 7 mm step to the headings; its row keeps that 9 mm
    // height.
    title.box.setHeight(mm(9));
    auto pages = std::make_shared<Pages>(std::vector<PreparedPage> { pageOf({
        title,
        text("Cliente", 10, 7, 50),
        text("Total", 100, 7, 30, HAlign::Right),
        text("Ana", 10, 14, 50),
        text("1.234,50", 100, 14, 30, HAlign::Right, 1234.5),
        text("Muñoz Peña Ñ", 10, 21, 50),
        text("10,00", 100, 21, 30, HAlign::Right, 10),
        text("1.244,50", 99, 28, 30, HAlign::Right, 1244.5, BandKind::GroupFooter),
        text("Impreso por: ANA", 10, 45, 70, HAlign::Left, {}, BandKind::PageFooter),
        text("Pág: 1", 105, 45, 35, HAlign::Left, {}, BandKind::PageFooter),
    }) });
    const PreparedReport report = PreparedReport::fromResolved(pages);

    // With no page list and no options, this lays out every page with empty lines and page headers
    // and footers kept.
    const Sheet sheet = layOut(report);
    // The gaps after "Cliente" and after the amounts, where no text begins, join the columns on
    // their left; the page number's left edge cuts no column.
    EXPECT_EQ(sheet.widths, (std::vector<double> { 89, 41 }));
    QStringList rows;
    std::vector<double> heights;
    for (const SheetRow& row : sheet.rows) {
        rows << describe(row);
        // Heights get the same tenth-of-a-millimetre rounding as the widths.
        heights.push_back(std::round(row.height / kUnitsPerMm * 10) / 10);
    }
    // The title spans both columns. The group total, 1 mm left of the amounts, still lands in
    // column 1. The empty entry between it and the footer is the empty line.
    EXPECT_EQ(rows.join(u'|').toStdString(),
        "0-1:Ventas|0:Cliente 1:Total|0:Ana 1:#1234.5|0:Muñoz Peña Ñ 1:#10|1:#1244.5||"
        "0:Impreso por: ANA 1:Pág: 1");
    // The gap before the footer is higher than the row above it: an empty line.
    EXPECT_EQ(heights, (std::vector<double> { 9, 7, 7, 7, 5, 12, 5 }));
    // The report has one page, so only the first row starts a page.
    EXPECT_TRUE(sheet.rows.front().pageStart);
    EXPECT_EQ(
        std::count_if(sheet.rows.begin(), sheet.rows.end(), [](const SheetRow& r) { return r.pageStart; }),
        1);
    // One page at a time: each pass resolves it once and keeps nothing of it.
    EXPECT_EQ(pages->resolved, (std::map<int, int> { { 0, 2 } }));

    // Without empty lines and page headers and footers, only the title, headings, two data rows
    // and the group total remain.
    SheetOptions plain;
    plain.emptyLines = false;
    plain.pageHeadersFooters = false;
    const Sheet without = layOut(report, plain);
    ASSERT_EQ(without.rows.size(), 5u);
    EXPECT_EQ(describe(without.rows.back()).toStdString(), "1:#1244.5");
    // With nothing below it, the last row falls back to its own 5 mm text height.
    EXPECT_EQ(std::round(without.rows.back().height / kUnitsPerMm), 5);
}

TEST(SheetLayout, CellsKeepTheLookOfTheirText)
{
    // The fill spans 0–60 mm, under "Canal" (0–30) and "Norte" (32–60) but not under "A" at 70 mm.
    PageItem fill;
    fill.kind = PageItem::Kind::Fill;
    fill.box = QRectF(mm(0), mm(0), mm(60), mm(6));
    fill.color = qRgb(0xCC, 0xE5, 0xFF);
    PageItem bold = text("Canal", 0, 0, 30);
    bold.font.bold = true;
    bold.color = qRgb(0x80, 0, 0);
    // Each entry pairs a printed amount and its value with the style the sheet should read from
    // the print. "1.234" reads as grouped with no decimals when the value is 1234, but as three
    // decimals with a '.' separator when the value is 1.234.
    const struct {
        const char* text;
        double number;
        int decimals;
        bool grouped;
        char separator;
    } numbers[] = {
        { "1.234.567,89", 1234567.89, 2, true, ',' },
        { "1,234,567.89", 1234567.89, 2, true, '.' },
        { "1.234", 1234, 0, true, '.' },
        { "1.234", 1.234, 3, false, '.' },
        { "12,500", 12.5, 3, false, ',' },
        { "0,000", 0, 3, false, ',' },
        { "-1000,5", -1000.5, 1, false, ',' },
        { "7", 7, 0, false, '.' },
        { "1 234,50", 1234.5, 2, true, ',' },
    };
    // "A" at 70 mm and "B" at 71 mm begin in the same column and end up sharing one cell.
    std::vector<PageItem> items { fill, bold, text("Norte", 32, 0, 28), text("A", 70, 0, 20),
        text("B", 71, 0, 20) };
    // `top` grows before each use, so the amounts sit at 17, 24, 31 mm and so on. The gap after
    // the first row, which ends at 5 mm, produces an empty line.
    double top = 10;
    for (const auto& n : numbers)
        items.push_back(text(n.text, 0, top += 7, 30, HAlign::Right, n.number));
    // No spreadsheet holds an infinite amount: it stays the text the page printed.
    items.push_back(text("∞", 0, top += 7, 30, HAlign::Right, std::numeric_limits<double>::infinity()));
    const Sheet sheet
        = layOut(PreparedReport::fromResolved(std::make_shared<Pages>(std::vector { pageOf(items) })));

    // Two texts in one cell share it.
    ASSERT_EQ(describe(sheet.rows[0]).toStdString(), "0:Canal 1:Norte 2:A B");
    const SheetStyle& canal = sheet.styles[std::size_t(sheet.rows[0].cells[0].style)];
    EXPECT_TRUE(canal.font.bold);
    EXPECT_EQ(canal.color, qRgb(0x80, 0, 0));
    EXPECT_EQ(canal.background, fill.color);
    // "A B" lies outside the fill, so its style has no background.
    EXPECT_EQ(sheet.styles[std::size_t(sheet.rows[0].cells[2].style)].background, std::nullopt);

    std::size_t row = 1;
    for (const auto& n : numbers) {
        // Skips the empty-line rows, which hold no cells, so each amount is matched to the next
        // row that has one.
        while (sheet.rows[row].cells.empty())
            ++row;
        const SheetCell& cell = sheet.rows[row++].cells.at(0);
        ASSERT_EQ(cell.number, n.number) << n.text;
        const SheetStyle& s = sheet.styles[std::size_t(cell.style)];
        EXPECT_EQ(s.decimals, n.decimals) << n.text;
        EXPECT_EQ(s.grouped, n.grouped) << n.text;
        // The separator is checked only when decimals are shown. For "1.234" read as 1234, the '.'
        // is grouping, not a decimal separator.
        if (n.decimals > 0) {
            EXPECT_EQ(s.decimalSeparator, QChar(n.separator)) << n.text;
        }
        EXPECT_EQ(s.hAlign, HAlign::Right);
    }
    const SheetCell& infinite = sheet.rows.back().cells.at(0);
    EXPECT_EQ(infinite.text, QStringLiteral("∞"));
    EXPECT_EQ(infinite.number, std::nullopt);
    // A cell kept as text carries a style with `decimals` at -1.
    EXPECT_EQ(sheet.styles[std::size_t(infinite.style)].decimals, -1);
}

TEST(SheetLayout, NumberFormatsAndSheetNames)
{
    const struct {
        int decimals;
        bool grouped;
        char separator;
        double number;
        const char* format;
        const char* plain;
    } formats[] = {
        { 2, true, ',', -1234567.891, "#,##0.00", "-1234567,89" },
        { 0, true, '.', 1234, "#,##0", "1234" },
        { 3, false, '.', 0.5, "0.000", "0.500" },
        { 0, false, '.', 7, "0", "7" },
    };
    for (const auto& f : formats) {
        SheetStyle s;
        s.decimals = f.decimals;
        s.grouped = f.grouped;
        s.decimalSeparator = QChar(f.separator);
        // The sheet format uses ',' for grouping and '.' for decimals whatever the printed
        // separator, so ',' with 2 decimals gives "#,##0.00". `plainNumber` uses the printed
        // separator without grouping and rounds -1234567.891 to "-1234567,89".
        EXPECT_EQ(excelNumberFormat(s), QString::fromUtf8(f.format));
        EXPECT_EQ(plainNumber(f.number, s), QString::fromUtf8(f.plain));
    }

    const struct {
        const char* title;
        int number;
        const char* name;
    } names[] = {
        { "Ventas por canal", 1, "Ventas por canal" },
        { "Ventas por canal", 2, "Ventas por canal (2)" },
        { "Mayo [1/2]: ¿total*?", 1, "Mayo 12 ¿total" },
        { "", 3, "Hoja (3)" },
        { "'Año'", 1, "Año" },
        { "Resumen de las ventas por canal de mayo", 1, "Resumen de las ventas por canal" },
        { "Resumen de las ventas por canal de mayo", 12, "Resumen de las ventas por (12)" },
    };
    // A sheet number above 1 appends " (n)". Brackets, '/', ':', '*' and '?' are dropped, outer
    // apostrophes go, and an empty title becomes "Hoja (n)". Names stop at 31 characters: "Resumen
    // de las ventas por canal" is exactly 31, and with " (12)" the title is cut to 26 characters,
    // loses its trailing blank and takes the suffix, giving 30.
    for (const auto& n : names)
        EXPECT_EQ(sheetName(QString::fromUtf8(n.title), n.number), QString::fromUtf8(n.name)) << n.title;
}

TEST(SheetLayout, APageGoesOnANewSheetRatherThanCrossTheRowLimit)
{
    const auto threeRows = [](const char* first) {
        return pageOf({ text(first, 0, 0, 30), text("b", 0, 7, 30), text("c", 0, 14, 30) });
    };
    // Three pages of three rows each, then a fourth page of six rows.
    auto pages = std::make_shared<Pages>(std::vector { threeRows("p1"), threeRows("p2"), threeRows("p3"),
        pageOf({ text("p4", 0, 0, 30), text("b", 0, 7, 30), text("c", 0, 14, 30), text("d", 0, 21, 30),
            text("e", 0, 28, 30), text("f", 0, 35, 30) }) });
    const PreparedReport report = PreparedReport::fromResolved(pages);
    SheetOptions options;
    // With 4 rows a sheet, p1 fills 3 of them, and p2 and p3 each start a new sheet because adding
    // them would reach 6. p4's 6 rows start a sheet and are cut after "d", the fourth row, so "e"
    // starts another. The first sheet's first row is never marked.
    options.rowsPerSheet = 4;
    QStringList starts;
    for (const SheetRow& row : layOut(report, options).rows) {
        if (row.sheetStart)
            starts << row.cells.at(0).text;
    }
    // A page longer than a sheet is cut where the sheet is full.
    EXPECT_EQ(starts.join(u' ').toStdString(), "p2 p3 p4 e");

    // With 7 rows a sheet over pages 1 to 3, p2 and p3 share 6 rows. p4 would bring the count to
    // 12, so it starts a new sheet, and its 6 rows fit without a cut.
    options.rowsPerSheet = 7;
    starts.clear();
    for (const SheetRow& row : layOut(report, options, { 1, 2, 3 }).rows) {
        if (row.sheetStart)
            starts << row.cells.at(0).text;
    }
    EXPECT_EQ(starts.join(u' ').toStdString(), "p4");
}

TEST(SheetLayout, CancelStopsEitherPass)
{
    const PreparedReport report = PreparedReport::fromResolved(std::make_shared<Pages>(
        std::vector { pageOf({ text("a", 0, 0, 30) }), pageOf({ text("b", 0, 0, 30) }) }));
    ExportJob job;
    job.report = &report;
    job.pages = { 0, 1 };
    std::vector<std::pair<int, int>> calls;
    // Progress reports the steps of both passes together: two pages measured and two laid out make
    // the total 4. Returning false when `done` is 3 refuses the last step.
    job.progress = [&](int done, int total) {
        calls.emplace_back(done, total);
        return done != 3;
    };
    std::optional<SheetLayout> layout = SheetLayout::measure(job, {});
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->page(job, 0));
    // The last step is laying out page 1, so that call comes back empty while `measure` and page 0
    // went through.
    EXPECT_FALSE(layout->page(job, 1));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>> { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } }));

    job.progress = [](int, int) { return false; };
    // A callback that refuses from the first step makes `measure` itself return nothing.
    EXPECT_FALSE(SheetLayout::measure(job, {}));
}

TEST(SheetLayout, TheListingsColumnsBecomeSheetColumns)
{
    const ExportListing& listing = exportListing();
    const Sheet sheet = layOut(listing.report);
    std::map<QString, int> columnOf;
    std::map<int, double> sums;
    int grandTotalColumn = -1;
    for (const SheetRow& row : sheet.rows) {
        for (const SheetCell& c : row.cells) {
            // `emplace` keeps the first column seen for each text, so a repeated text does not
            // move its entry.
            columnOf.emplace(c.text, c.column);
            if (c.number)
                sums[c.column] += *c.number;
            // Records the column of the cell whose value is exactly the fixture's grand total.
            if (c.number == ExportListing::kGrandTotal)
                grandTotalColumn = c.column;
        }
    }
    const QStringList headings { "Pref.", "Número", "Fecha", "Cliente", "Cant.", "Subtotal", "I.V.A.",
        "Total" };
    // Each heading must be found, and each must sit in a column right of the heading before it.
    for (qsizetype k = 0; k < headings.size(); ++k) {
        ASSERT_TRUE(columnOf.count(headings[k])) << headings[k].toStdString();
        if (k > 0) {
            EXPECT_LT(columnOf[headings[k - 1]], columnOf[headings[k]]) << headings[k].toStdString();
        }
    }
    // Texts printed above or below a heading, such as "Canal" over "Pref.", must land in that
    // heading's column.
    EXPECT_EQ(columnOf["Canal"], columnOf["Pref."]);
    EXPECT_EQ(columnOf["Nombre"], columnOf["Número"]);
    EXPECT_EQ(columnOf[QString::fromUtf8(ExportListing::kClient)], columnOf["Cliente"]);
    EXPECT_EQ(columnOf[QString::fromUtf8(ExportListing::kChannels[1])], columnOf["Número"]);
    // The rows, the group totals and the grand total of TOTAL in one column: three times the total.
    EXPECT_EQ(grandTotalColumn, columnOf["Total"]);
    EXPECT_NEAR(sums[columnOf["Total"]], 3 * ExportListing::kGrandTotal, 0.005);
    // Wide enough for the amounts, whose texts are 25 mm wide on the page.
    for (const char* amount : { "Subtotal", "I.V.A.", "Total" }) {
        // 24 mm rather than 25 allows for the widths rounded to a tenth of a millimetre.
        EXPECT_GE(sheet.widths.at(std::size_t(columnOf[amount])), 24.0) << amount;
    }
    // One page-start row for each page of the listing.
    EXPECT_EQ(
        std::count_if(sheet.rows.begin(), sheet.rows.end(), [](const SheetRow& r) { return r.pageStart; }),
        listing.report.pageCount());
}

// A barcode's bars are fills, hundreds of them: the sheet gets its printed text as one cell, as for
// any text, and neither columns nor backgrounds from the bars.
TEST(SheetLayout, BarcodesGiveTheirTextAndNoCellsFromTheirBars)
{
    PreparedPage page = pageOf({ text("Factura", 10, 10, 40) });
    ReportObject code;
    code.kind = ObjectKind::Barcode;
    code.font.pixelHeight = 16;
    // The linear barcode's box lies right of "Factura", and the QR code's box follows at 130 mm.
    addBarcode(page.items, code, QRectF(mm(60), mm(5), mm(60), mm(20)), QStringLiteral("FAC-000123"));
    code.barcode.symbology = Symbology::QrCode;
    addBarcode(page.items, code, QRectF(mm(130), mm(5), mm(30), mm(30)), QStringLiteral("FAC-000123"));
    // More than a hundred fills must be on the page, so the check below covers many bars.
    ASSERT_GT(std::count_if(page.items.begin(), page.items.end(),
                  [](const PageItem& item) { return item.kind == PageItem::Kind::Fill; }),
        100);

    const Sheet sheet = layOut(PreparedReport::fromResolved(std::make_shared<Pages>(std::vector { page })));
    QStringList rows;
    for (const SheetRow& row : sheet.rows)
        rows << describe(row);
    // Exactly these two rows, in a single column, with no style carrying a background.
    EXPECT_EQ(rows, QStringList({ "0:Factura", "0:FAC-000123" }));
    EXPECT_EQ(sheet.widths.size(), 1u);
    for (const SheetStyle& style : sheet.styles)
        EXPECT_FALSE(style.background.has_value());
}

} // namespace
