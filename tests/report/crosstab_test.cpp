// Cross-tab objects: the aggregates of the table, and how it spreads over pages.
#include "engine.h"
#include "listing.h"
#include "sales_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// The locale every cross-tab here is prepared with; the figures expected below use its "." decimal
// point, and its "," thousands separator is stripped before reading totals back as numbers.
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);

// Column key: the day of the month of FECDOC as two digits, so the day titles read "02", "03",
// "05".
const QString kDay = QStringLiteral("FormatDateTime('dd', <frxDBDataset1.\"FECDOC\">)");

// A cross-tab over frxDBDataset1 with channel code and name as row keys, the day as column key and
// TOTAL aggregated by `function`; the tests change single fields of it afterwards.
CrossTab salesTable(CrossFunction function, const QString& format)
{
    CrossTab x;
    x.dataset = QStringLiteral("frxDBDataset1");
    x.rowKeys = QStringList { QStringLiteral("<frxDBDataset1.\"CODCAN\">"),
        QStringLiteral("<frxDBDataset1.\"NOMCAN\">") };
    x.columnKeys = QStringList { kDay };
    DisplayFormat display;
    // An empty format leaves the default display, so Count prints "2" where the numeric format
    // prints "2.00".
    if (!format.isEmpty())
        display = { DisplayFormat::Kind::Numeric, format };
    x.values = { { QStringLiteral("<frxDBDataset1.\"TOTAL\">"), function, display } };
    x.rowHeight = 5 * kUnitsPerMm;
    x.cellWidth = 20 * kUnitsPerMm;
    // One width per row key, 10 + 20 = 30 mm, which the large-table test takes as the space left
    // of the day columns.
    x.columnWidths = { 10 * kUnitsPerMm, 20 * kUnitsPerMm };
    // grid() finds columns only from vertical grid lines, so a table without its left and right
    // lines would read back as no columns.
    x.grid.left = x.grid.top = x.grid.right = x.grid.bottom = true;
    return x;
}

// Heights are given in millimetres and stored in report units.
Band band(BandKind kind, const QString& name, double heightMm, std::vector<ReportObject> objects = {})
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.height = heightMm * kUnitsPerMm;
    b.objects = std::move(objects);
    return b;
}

ReportObject label(const QString& text)
{
    ReportObject o;
    o.name = QStringLiteral("Etiqueta");
    o.width = 40 * kUnitsPerMm;
    o.height = 5 * kUnitsPerMm;
    o.lines = QStringList { text };
    return o;
}

// A page `widthMm` × `heightMm` with 10 mm margins: a 10 mm title holding the cross-tab 2 mm below
// its top, a summary that says "Fin" and a 10 mm page footer.
ReportDefinition tableReport(const CrossTab& x, double widthMm = 279.4, double heightMm = 215.9)
{
    ReportObject table;
    table.kind = ObjectKind::CrossTab;
    table.name = QStringLiteral("Tabla");
    // The table sits 2 mm below the title's top, which the large-table test counts when it works
    // out how many lines fit on the first page.
    table.top = 2 * kUnitsPerMm;
    table.width = 100 * kUnitsPerMm;
    table.height = 6 * kUnitsPerMm;
    table.crossTab = x;
    ReportPage page;
    page.paperWidth = widthMm;
    page.paperHeight = heightMm;
    page.bands = { band(BandKind::ReportTitle, "Titulo", 10, { table }),
        band(BandKind::ReportSummary, "Resumen", 6, { label("Fin") }),
        band(BandKind::PageFooter, "Pie", 10, { label("Pie") }) };
    ReportDefinition d;
    d.datasets = QStringList { "frxDBDataset1" };
    d.pages = { page };
    return d;
}

// Binds the sales under frxDBDataset1, the name both the table and the definition refer to.
PrepareResult prepare(const ReportDefinition& d, const Dataset& sales)
{
    PrepareOptions options;
    options.locale = kEnUs;
    return prepareReport(d, { { "frxDBDataset1", &sales } }, options);
}

// The title band holds nothing but the table, so its items are the cross-tab's, and the summary
// and footer labels are left out.
bool isTableItem(const PageItem& item) { return item.band == BandKind::ReportTitle; }

// The cross-tab's texts of one page as lines of cells, empty cells included.
std::vector<QStringList> grid(const PreparedPage& page)
{
    // Positions are kept as hundredths of a unit, rounded, so that a small floating-point
    // difference cannot split one row or column in two.
    std::set<double> tops, lefts;
    std::map<std::pair<double, double>, QString> texts;
    for (const PageItem& item : page.items) {
        if (!isTableItem(item))
            continue;
        // Every cell has its grid lines around it, so the vertical lines give every column.
        if (item.kind == PageItem::Kind::Line && item.box.left() == item.box.right())
            lefts.insert(std::round(item.box.left() * 100));
        if (item.kind != PageItem::Kind::Text)
            continue;
        const double top = std::round(item.box.top() * 100), left = std::round(item.box.left() * 100);
        tops.insert(top);
        // A cell's text is found later by the rounded left of a vertical line, so this expects
        // each text to start at its column's line.
        texts[{ top, left }] = item.text;
    }
    // The last vertical line is the table's right edge and starts no column; the empty check keeps
    // std::prev off an empty set.
    if (!lefts.empty())
        lefts.erase(std::prev(lefts.end())); // the right edge
    std::vector<QStringList> out;
    // One line per distinct text top, top to bottom; a column with no text at that top becomes an
    // empty string, so every line has one entry per column.
    for (const double top : tops) {
        QStringList line;
        for (const double left : lefts) {
            const auto it = texts.find({ top, left });
            line << (it == texts.end() ? QString() : it->second);
        }
        out.push_back(line);
    }
    return out;
}

TEST(CrossTab, CellsAndTotalsAggregateOnlyTheRowsTheyHave)
{
    // Channels arrive unsorted, channel 10 sorts after 2 as a number, Este has one row on day 3
    // whose amount is null, Sur has no sales on day 2.
    const auto sales = salesDataset({
        { 2, "Sur", "A", "0", "0", "200.00", 1, "1", QDate(2011, 5, 3) },
        { 10, "Oeste", "B", "0", "0", "1.00", 1, "2", QDate(2011, 5, 5) },
        { 1, "Norte", "C", "0", "0", "100.00", 1, "3", QDate(2011, 5, 2) },
        { 2, "Sur", "D", "0", "0", "null", 1, "4", QDate(2011, 5, 3) },
        { 3, "Este", "E", "0", "0", "null", 1, "5", QDate(2011, 5, 3) },
        { 1, "Norte", "F", "0", "0", "10.00", 1, "6", QDate(2011, 5, 5) },
        { 2, "Sur", "G", "0", "0", "-5.50", 1, "7", QDate(2011, 5, 5) },
        { 1, "Norte", "H", "0", "0", "50.00", 1, "8", QDate(2011, 5, 2) },
    });
    // Two blank headers over the key columns, then only the days that have rows (no sale falls on
    // day 4), then Total.
    const QStringList titles { "", "", "02", "03", "05", "Total" };
    const struct {
        CrossFunction function;
        const char* format;
        std::vector<QStringList> expected; // below the titles, the channels then the total line
    } cases[] = {
        { CrossFunction::Sum, "%2.2n",
            { { "1", "Norte", "150.00", "", "10.00", "160.00" },
                { "2", "Sur", "", "200.00", "-5.50", "194.50" }, { "3", "Este", "", "", "", "" },
                { "10", "Oeste", "", "", "1.00", "1.00" },
                { "Total", "", "150.00", "200.00", "5.50", "355.50" } } },
        // Count counts rows, null amounts included; a cell without rows stays empty, not 0.
        { CrossFunction::Count, "",
            { { "1", "Norte", "2", "", "1", "3" }, { "2", "Sur", "", "2", "1", "3" },
                { "3", "Este", "", "1", "", "1" }, { "10", "Oeste", "", "", "1", "1" },
                { "Total", "", "2", "3", "3", "8" } } },
        // Averages leave null amounts out, and a cell without amounts prints nothing.
        { CrossFunction::Average, "%2.2n",
            { { "1", "Norte", "75.00", "", "10.00", "53.33" }, { "2", "Sur", "", "200.00", "-5.50", "97.25" },
                { "3", "Este", "", "", "", "" }, { "10", "Oeste", "", "", "1.00", "1.00" },
                { "Total", "", "75.00", "200.00", "1.83", "59.25" } } },
        { CrossFunction::Minimum, "%2.2n",
            { { "1", "Norte", "50.00", "", "10.00", "10.00" }, { "2", "Sur", "", "200.00", "-5.50", "-5.50" },
                { "3", "Este", "", "", "", "" }, { "10", "Oeste", "", "", "1.00", "1.00" },
                { "Total", "", "50.00", "200.00", "-5.50", "-5.50" } } },
        { CrossFunction::Maximum, "%2.2n",
            { { "1", "Norte", "100.00", "", "10.00", "100.00" },
                { "2", "Sur", "", "200.00", "-5.50", "200.00" }, { "3", "Este", "", "", "", "" },
                { "10", "Oeste", "", "", "1.00", "1.00" },
                { "Total", "", "100.00", "200.00", "10.00", "200.00" } } },
    };
    // Only the function and the format change between cases; a failing case is named by its
    // function's number.
    for (const auto& c : cases) {
        const PrepareResult r = prepare(tableReport(salesTable(c.function, c.format)), *sales);
        ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
        ASSERT_EQ(r.report.pageCount(), 1);
        // The titles line is expected first, above the channels.
        std::vector<QStringList> expected { titles };
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(grid(r.report.page(0)), expected) << int(c.function);
    }

    // Amounts reach the spreadsheets as numbers; keys stay texts.
    const PrepareResult r = prepare(tableReport(salesTable(CrossFunction::Sum, "%2.2n")), *sales);
    const auto texts = textsOf(r.report.page(0));
    ASSERT_NE(findText(texts, "355.50"), nullptr);
    // Worked total: Norte 160.00 + Sur 194.50 + Oeste 1.00 = 355.50, and Este's only amount is
    // null.
    EXPECT_EQ(findText(texts, "355.50")->item.number, std::optional<double>(355.5));
    EXPECT_EQ(findText(texts, "Oeste")->item.number, std::nullopt);
    // "10" looks numeric but is a row key, so it carries no number.
    EXPECT_EQ(findText(texts, "10")->item.number, std::nullopt);
}

TEST(CrossTab, TextKeysSortByTheLocaleAndTotalsCanBeLeftOut)
{
    const auto sales = salesDataset({
        { 1, "Zona", "A", "0", "0", "1.00" },
        { 2, "Álamo", "B", "0", "0", "2.00" },
        { 3, "bodega", "C", "0", "0", "4.00" },
    });
    // Only the channel name as row key, with no totals, so the order of names is all the grid
    // shows; all three rows fall on day "02".
    CrossTab x = salesTable(CrossFunction::Sum, "%2.2n");
    x.rowKeys = QStringList { QStringLiteral("<frxDBDataset1.\"NOMCAN\">") };
    x.columnWidths.clear();
    x.totalColumn = false;
    x.totalRow = false;
    const PrepareResult r = prepare(tableReport(x), *sales);
    ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
    // By code points "Zona" would come before "bodega" and "Álamo" last; the locale's order puts
    // Álamo, bodega, Zona.
    EXPECT_EQ(grid(r.report.page(0)),
        (std::vector<QStringList> {
            { "", "02" }, { "Álamo", "2.00" }, { "bodega", "4.00" }, { "Zona", "1.00" } }));
}

TEST(CrossTab, ExpressionsThatCannotBeUsedAreNamedAndPrintNoFigures)
{
    const auto sales = salesDataset({ { 1, "Norte" } });
    const struct {
        const char* dataset;
        const char* value;
        const char* problem;
    } cases[] = {
        { "frxDBDataset1", "<frxDBDataset1.\"NOEXISTE\">", "NOEXISTE" },
        { "otro", "<frxDBDataset1.\"TOTAL\">", "«otro» no existe" },
        { "frxDBDataset1", "SUM(<frxDBDataset1.\"TOTAL\">)", "SUM" },
    };
    // Each case expects exactly one problem, named after the object "Tabla", no table text, and
    // the summary still printed.
    for (const auto& c : cases) {
        CrossTab x = salesTable(CrossFunction::Sum, "%2.2n");
        x.dataset = QString::fromUtf8(c.dataset);
        x.values.front().expression = QString::fromUtf8(c.value);
        const PrepareResult r = prepare(tableReport(x), *sales);
        ASSERT_EQ(r.problems.size(), 1) << c.value;
        EXPECT_TRUE(r.problems.front().startsWith("Tabla: ")) << r.problems.front().toStdString();
        EXPECT_TRUE(r.problems.front().contains(QString::fromUtf8(c.problem)))
            << r.problems.front().toStdString();
        // No text at all in the title band: neither titles nor figures.
        EXPECT_TRUE(grid(r.report.page(0)).empty());
        EXPECT_NE(findText(textsOf(r.report.page(0)), "Fin"), nullptr);
    }
    // Sizes no template file holds, from a definition made in code.
    for (const auto& [height, width] : { std::pair { 0.0, 80.0 }, std::pair { 18.0, -1.0 } }) {
        CrossTab x = salesTable(CrossFunction::Sum, "%2.2n");
        x.rowHeight = height;
        x.cellWidth = width;
        // With the key widths cleared the bad cell width applies to every column.
        x.columnWidths.clear();
        const PrepareResult r = prepare(tableReport(x), *sales);
        ASSERT_EQ(r.problems.size(), 1) << height;
        EXPECT_TRUE(r.problems.front().contains("alto mayor que cero")) << r.problems.front().toStdString();
        EXPECT_TRUE(grid(r.report.page(0)).empty());
    }
}

TEST(CrossTab, ALargeTableGoesOverPagesWithItsTitlesAndEveryCellOnce)
{
    // 40 channels × 28 days on a 150 × 100 mm page: 12 lines fit below the title, 13 on a page of
    // their own, and 5 days beside the channel's 30 mm.
    const int rows = 1120;
    const auto sales = generatedSales(rows, "mod(n, 40)");
    // 150 mm less 20 mm of margins leaves 130 mm, 100 of them past the 30 mm of keys: five 20 mm
    // days; 80 mm of height less the 10 mm footer leaves 70 mm, fourteen 5 mm lines with the
    // titles, or 68 mm and thirteen on the first page.
    const PrepareResult r = prepare(tableReport(salesTable(CrossFunction::Sum, "%2.2n"), 150, 100), *sales);
    ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();

    // The expected figures straight from the rows.
    const int codcan = sales->fieldIndex(u"CODCAN"), fecdoc = sales->fieldIndex(u"FECDOC"),
              total = sales->fieldIndex(u"TOTAL");
    // Keyed by (channel, day title) in hundredths, with "Total" standing for the row and column
    // totals just as the printed titles do.
    std::map<std::pair<QString, QString>, qint64> expected;
    for (qsizetype row = 0; row < sales->rowCount(); ++row) {
        const QString channel = QString::number(sales->integer(row, codcan));
        const QString day = sales->date(row, fecdoc).toString("dd");
        const qint64 amount = sales->decimal(row, total);
        for (const auto& key : { std::pair { channel, day }, std::pair { channel, QString("Total") },
                 std::pair { QString("Total"), day }, std::pair { QString("Total"), QString("Total") } })
            expected[key] += amount;
    }
    // n mod 40 and n mod 28 agree mod 4, so only a quarter of the cells have sales.
    ASSERT_EQ(expected.size(), std::size_t(40 * 28 / 4 + 40 + 28 + 1));

    // What each key printed and how many times, so that a cell repeated on two pages is caught as
    // well as a wrong figure.
    std::map<std::pair<QString, QString>, qint64> printed;
    std::map<std::pair<QString, QString>, int> times;
    const int pages = r.report.pageCount();
    // 41 lines take 4 pages in each of the 6 blocks of days (12 + 13 + 13 + 3, then 13 + 13 + 13 + 2).
    EXPECT_EQ(pages, 24);
    for (int p = 0; p < pages; ++p) {
        const std::vector<QStringList> lines = grid(r.report.page(p));
        ASSERT_GE(lines.size(), 2u) << p;
        const QStringList& titles = lines.front();
        // The row keys and the day titles on every page.
        EXPECT_EQ(titles.mid(0, 2), QStringList({ "", "" })) << p;
        // 2 key columns + 5 days = 7; the 29 columns (28 days and Total) leave 3 days + Total for
        // the sixth block, pages 20 to 23.
        EXPECT_EQ(titles.size(), p < 20 ? 7 : 6) << p;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const QString channel = lines[i][0];
            // Every page repeats the row keys, the total line showing "Total".
            ASSERT_FALSE(channel.isEmpty()) << p;
            for (qsizetype c = 2; c < lines[i].size(); ++c) {
                const std::pair key { channel, titles[c] };
                // Empty cells are skipped, as cells without sales never enter `expected` either.
                if (lines[i][c].isEmpty())
                    continue;
                ++times[key];
                // Commas are en-US thousands separators; the rest is read and rounded to
                // hundredths to match decimal().
                printed[key] = qRound64(QString(lines[i][c]).remove(',').toDouble() * 100);
            }
        }
        const std::vector<Placed> texts = textsOf(r.report.page(p));
        // The lowest edge of any table text on the page.
        double lastBottom = 0;
        for (const Placed& t : texts) {
            if (isTableItem(t.item))
                lastBottom = std::max(lastBottom, t.top + t.height);
        }
        // The bands after the table continue below its last part.
        if (const Placed* end = findText(texts, "Fin")) {
            // The summary prints only once, on the last page.
            EXPECT_EQ(p, pages - 1);
            EXPECT_GE(end->top, lastBottom - 1e-3);
        }
        // The page footer prints on every page the table runs onto.
        EXPECT_NE(findText(texts, "Pie"), nullptr) << p;
    }
    EXPECT_EQ(printed, expected);
    for (const auto& [key, count] : times)
        EXPECT_EQ(count, 1) << key.first.toStdString() << " " << key.second.toStdString();
}

} // namespace
