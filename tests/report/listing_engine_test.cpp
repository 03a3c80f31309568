// The listing's edge cases, checked on prepared pages.
#include "engine.h"
#include "error.h"
#include "file_faults.h"
#include "listing.h"
#include "painter.h"
#include "sales_fixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// The default locale for prepareListing; its dates print as "6/1/2011".
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);
// Used where the tests check Spanish separators, '.' for thousands and ',' for decimals.
const QLocale kEsCo(QLocale::Spanish, QLocale::Colombia);

// The start time is fixed so the footer's "6/1/2011,14:05" stamp is predictable. memoryBudget
// defaults to 8 << 20 bytes; 0 sends the pages to the page file, as the tests that compare with
// memory show.
PrepareResult prepareListing(const Dataset& sales, const QLocale& locale = kEnUs,
    const ReportDefinition& definition = salesListing(), std::size_t memoryBudget = 8 << 20)
{
    PrepareOptions options;
    options.locale = locale;
    options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
    options.memoryBudget = memoryBudget;
    return prepareReport(definition, { { "frxDBDataset1", &sales } }, options);
}

// The texts whose left edge is at `left` mm, top to bottom.
QStringList column(const std::vector<Placed>& texts, double left)
{
    // Pointers into texts, so the caller's vector must outlive this function's use of them.
    std::vector<const Placed*> hits;
    for (const Placed& p : texts) {
        if (std::abs(p.left - left) < 0.05)
            hits.push_back(&p);
    }
    // stable_sort keeps texts that share a top in their original order.
    std::stable_sort(hits.begin(), hits.end(), [](auto a, auto b) { return a->top < b->top; });
    QStringList out;
    for (const Placed* p : hits)
        out << p->text;
    return out;
}

// Page positions: margin 10 mm plus the object's left in its band.
constexpr double kCode = 10, kSubtotal = 170, kGroupSubtotal = 169, kTotal = 226, kGroupTotal = 225;

TEST(Listing, GroupsAreAdjacentRunsWithTheirOwnTotalsAndOneGrandTotal)
{
    // Channel order 1, 2, 2, 1 gives three runs; the two Norte runs stay separate groups.
    const auto sales = salesDataset({
        { 1, "Norte", "Ana", "100.00", "19.00", "119.00" },
        { 2, "Sur", "Beto", "200.00", "38.00", "238.00" },
        { 2, "Sur", "Caro", "0.50", "0.10", "0.60" },
        { 1, "Norte", "Dora", "1234.50", "234.56", "1469.06" },
    });
    const PrepareResult r = prepareListing(*sales);
    EXPECT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
    ASSERT_EQ(r.report.pageCount(), 1);
    const auto texts = textsOf(r.report.page(0));

    // Each run has its header and its footer, showing the channel that begins and that ends.
    EXPECT_EQ(column(texts, kCode),
        QStringList({ "Canal", "Pref.", "1", "FV", "1", "2", "FV", "FV", "2", "1", "FV", "1", "QUELvar",
            "Impreso por:" }));
    // Norte is printed four times, in the header and footer of each of its two runs; Sur twice,
    // for its single run.
    EXPECT_EQ(countText(texts, "Norte"), 4);
    EXPECT_EQ(countText(texts, "Sur"), 2);
    // Single-row groups total their row; the amounts print their display text, totals "%2.2n".
    EXPECT_EQ(column(texts, kGroupSubtotal), QStringList({ "100.00", "200.50", "1,234.50" }));
    EXPECT_EQ(column(texts, kGroupTotal), QStringList({ "119.00", "238.60", "1,469.06" }));
    // The last entry is the grand total: 100 + 200 + 0.50 + 1,234.50 = 1,535.00. Row amounts such
    // as ".50" keep their display format.
    EXPECT_EQ(column(texts, kSubtotal),
        QStringList({ "Subtotal", "100.00", "200.00", ".50", "1,234.50", "1,535.00" }));
    EXPECT_EQ(
        column(texts, kTotal), QStringList({ "Total", "119.00", "238.00", ".60", "1,469.06", "1,826.66" }));
    // Left 198 is the I.V.A. column: 19 + 38 + 0.10 + 234.56 = 291.66.
    EXPECT_EQ(column(texts, 198), QStringList({ "I.V.A.", "19.00", "38.00", ".10", "234.56", "291.66" }));
    // The quantity is the integer field in its display format; it has no total.
    EXPECT_EQ(column(texts, 155), QStringList({ "Cant.", "1.00", "1.00", "1.00", "1.00" }));
}

TEST(Listing, PagesContinueGroupsWithoutHeadingsAndCountThemselves)
{
    // Sixty rows that all share one channel, so one group runs across all three pages.
    const auto sales = generatedSales(60, "1");
    const PrepareResult r = prepareListing(*sales);
    ASSERT_EQ(r.report.pageCount(), 3);
    int rows = 0;
    for (int p = 0; p < 3; ++p) {
        const auto texts = textsOf(r.report.page(p));
        const QString pages = QString("Pág: %1 / 3").arg(p + 1);
        EXPECT_EQ(countText(texts, pages), 1) << p;
        // The print stamp comes from options.start in the US locale and appears once per page.
        EXPECT_EQ(countText(texts, "6/1/2011,14:05"), 1) << p;
        ASSERT_NE(findText(texts, "QUELvar"), nullptr);
        // The footer texts sit 1 mm and 5 mm below the point 215.9 − 10 − 11, the same bound the
        // band check at the end holds the rows above.
        EXPECT_NEAR(findText(texts, "QUELvar")->top, 215.9 - 10 - 11 + 1, 0.01);
        EXPECT_NEAR(findText(texts, "Impreso por:")->top, 215.9 - 10 - 11 + 5, 0.01);
        EXPECT_EQ(countText(texts, "Listado de ventas por canal"), p == 0 ? 1 : 0) << p;
        EXPECT_EQ(countText(texts, "Cliente"), p == 0 ? 1 : 0) << p;
        // The group header (bold channel code) prints once, on the first page only.
        const int bold
            = std::count_if(texts.begin(), texts.end(), [](const Placed& t) { return t.item.font.bold; });
        EXPECT_EQ(bold, p == 0 ? 2 : (p == 2 ? 2 : 0)) << p; // page 3 ends the group with its footer
        const QStringList numbers = column(texts, 21);
        rows += numbers.size();
        if (p > 0) {
            // The rows go on directly below the top margin.
            double top = 1000;
            for (const Placed& t : texts)
                top = std::min(top, t.top);
            EXPECT_NEAR(top, 10 + 1, 0.01) << p;
            // Row numbers print as six zero-padded digits; page 2 must begin with 000020 and page
            // 3 with 000045.
            EXPECT_EQ(numbers.first(), QString("%1").arg(p == 1 ? 20 : 45, 6, 10, QChar('0')));
        }
    }
    EXPECT_EQ(rows, 60);
    // No band crosses into the footer: the last row of a page ends above it.
    const auto page2 = textsOf(r.report.page(1));
    // The lowest bottom edge of the row-number texts on page 2, compared below with the footer's
    // top.
    double lowest = 0;
    for (const Placed& t : page2) {
        if (std::abs(t.left - 21) < 0.05)
            lowest = std::max(lowest, t.top + t.height);
    }
    EXPECT_LE(lowest, 215.9 - 10 - 11);
}

TEST(Engine, BandsSetToDoSoStartAPageOrPrintAgainOnTheNext)
{
    // Integer division gives channels of thirty consecutive values of n, so the first channel's
    // run crosses a page break.
    const auto sales = generatedSales(60, "(n - 1) / 30 + 1");
    ReportDefinition d = salesListing();
    findObject(d, u"GroupHeader1").band->reprintOnNewPage = true;
    findObject(d, u"ReportSummary1").band->startNewPage = true;
    const PrepareResult r = prepareListing(*sales, kEnUs, d);
    // Four pages, the last of them taken by the summary that starts a new page.
    ASSERT_EQ(r.report.pageCount(), 4);
    // Channel 1 runs from page 1 onto page 2, where its header prints again above its rows.
    const QStringList codes = column(textsOf(r.report.page(1)), kCode);
    EXPECT_EQ(codes.mid(0, 2), QStringList({ "1", "FV" }));
    // "Canal 1" twice on page 2: once in the reprinted header and once in the group footer.
    EXPECT_EQ(countText(textsOf(r.report.page(1)), "Canal 1"), 2); // header, then the footer
    // The summary starts a page of its own.
    const auto last = textsOf(r.report.page(3));
    EXPECT_EQ(column(last, kSubtotal), QStringList({ "183,915.00" }));
}

TEST(Engine, AHiddenBandStillGroupsAndTotalsButPrintsNothingAndTakesNoRoom)
{
    const auto sales = salesDataset({
        { 1, "Norte", "Ana", "100.00", "19.00", "119.00" },
        { 2, "Sur", "Beto", "200.00", "38.00", "238.00" },
        { 2, "Sur", "Caro", "0.50", "0.10", "0.60" },
    });
    ReportDefinition hidden = salesListing();
    // Every group header is hidden; grouping still has to follow the channel breaks.
    for (Band& b : hidden.pages.front().bands) {
        if (b.kind == BandKind::GroupHeader)
            b.visible = false;
    }
    const auto shown = textsOf(prepareListing(*sales).report.page(0));
    const auto texts = textsOf(prepareListing(*sales, kEnUs, hidden).report.page(0));
    // The header's channel names are gone; the footers still close each channel with its totals.
    EXPECT_EQ(countText(shown, "Sur"), 2);
    // Sur remains once, in its footer; the header's occurrence is gone.
    EXPECT_EQ(countText(texts, "Sur"), 1);
    // The footers still total: Norte 119.00, and Sur 238.00 + 0.60 = 238.60.
    EXPECT_EQ(column(texts, kGroupTotal), QStringList({ "119.00", "238.60" }));
    // The first row moves up by the header's height.
    const Placed* before = findText(shown, "Ana");
    const Placed* after = findText(texts, "Ana");
    ASSERT_TRUE(before && after);
    // The header's height in report units, divided by kUnitsPerMm to compare in millimetres.
    EXPECT_NEAR(before->top - after->top, 22.67718 / kUnitsPerMm, 0.01);
}

TEST(Listing, TotalsUseTheLocaleWhileAmountsKeepTheirDisplayFormat)
{
    // Two rows of one channel with negative and fractional amounts, so the signs and missing
    // leading zeros show up in both locales.
    const auto sales = salesDataset({
        { 7, "Centro", "Ana", "1234567.80", "0.25", "-0.75" },
        { 7, "Centro", "Beto", "0.20", "-1.30", "-1000.00" },
    });
    const struct {
        QLocale locale;
        QStringList subtotals, ivas, totals;
    } cases[] = {
        { kEnUs, { "1,234,567.80", ".20", "1,234,568.00", "1,234,568.00" },
            { ".25", "-1.30", "-1.05", "-1.05" }, { "-.75", "-1,000.00", "-1,000.75", "-1,000.75" } },
        { kEsCo, { "1.234.567,80", ",20", "1.234.568,00", "1.234.568,00" },
            { ",25", "-1,30", "-1,05", "-1,05" }, { "-,75", "-1.000,00", "-1.000,75", "-1.000,75" } },
    };
    for (const auto& c : cases) {
        const PrepareResult r = prepareListing(*sales, c.locale);
        const auto texts = textsOf(r.report.page(0));
        QStringList subtotals = column(texts, kSubtotal).mid(1), ivas = column(texts, 198).mid(1),
                    totals = column(texts, kTotal).mid(1);
        // The group's figure is inserted at index 2, between the two rows and the grand total,
        // because it prints in the column 1 mm to the left. For example 1,234,567.80 + 0.20 =
        // 1,234,568.00, and -0.75 + -1,000.00 = -1,000.75.
        subtotals.insert(2, column(texts, kGroupSubtotal).value(0));
        ivas.insert(2, column(texts, 197).value(0));
        totals.insert(2, column(texts, kGroupTotal).value(0));
        EXPECT_EQ(subtotals, c.subtotals) << c.locale.name().toStdString();
        EXPECT_EQ(ivas, c.ivas) << c.locale.name().toStdString();
        EXPECT_EQ(totals, c.totals) << c.locale.name().toStdString();
    }
}

TEST(Listing, TotalsAreExactBeyondWhatFloatingPointHolds)
{
    // Ten rows of 9,999,999,999,999.99 sum to 99,999,999,999,999.90. These are 17 significant
    // digits, more than a double holds exactly, so only an exact sum prints them right.
    std::vector<Sale> rows(10, Sale { 1, "Norte", "Ana", "9999999999999.99", "0.01", "0.10" });
    const auto sales = salesDataset(rows);
    const PrepareResult r = prepareListing(*sales);
    const auto texts = textsOf(r.report.page(0));
    EXPECT_EQ(column(texts, kGroupSubtotal), QStringList({ "99,999,999,999,999.90" }));
    EXPECT_EQ(column(texts, kSubtotal).last(), "99,999,999,999,999.90");
    // The I.V.A. side adds 10 × 0.10 = 1.00 in the group total column.
    EXPECT_EQ(column(texts, kGroupTotal), QStringList({ "1.00" }));
}

TEST(Listing, AmountsAndTotalsCarryTheirNumbersWhileOtherTextsDoNot)
{
    const auto sales = salesDataset({
        { 7, "Centro", "Ana", "1234567.80", "0.25", "-0.75" },
        { 7, "Centro", "Beto", "0.20", "-1.30", "-1000.00" },
    });
    const PrepareResult r = prepareListing(*sales, kEsCo);
    // Keyed by printed text, so a text printed twice keeps the number of the last item read.
    std::map<QString, std::optional<double>> numbers;
    for (const PageItem& item : r.report.page(0).items) {
        if (item.kind == PageItem::Kind::Text)
            numbers[item.text] = item.number;
    }
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        { "1.234.567,80", 1234567.8 }, // a field with its display format
        { "-1.000,75", -1000.75 }, // a group total
        { "Centro", std::nullopt },
        { "Subtotal", std::nullopt },
    };
    for (const auto& c : cases) {
        // ASSERT stops the test at the first missing text, before numbers[c.text] would insert an
        // empty entry.
        ASSERT_TRUE(numbers.count(c.text)) << c.text;
        EXPECT_EQ(numbers[c.text], c.number) << c.text;
    }
}

// Paints the page at 96 dpi, one pixel per report unit.
QImage render(const PreparedPage& page)
{
    // The page size in report units becomes the image size, one pixel per unit.
    QImage image(page.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // PagePainter draws into the whole image, with the same clipping and wrapping the print path
    // would use.
    PagePainter().paint(painter, page, QRectF(QPointF(0, 0), page.size));
    return image;
}

// Counts pixels darker than gray level 160 inside area, after cutting area to the image bounds.
int inkIn(const QImage& image, QRect area)
{
    int ink = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return ink;
}

TEST(Listing, ALongClientNameWrapsInsideItsCellAndIsCutAtItsHeight)
{
    const QString name = "Distribuidora Internacional de Alimentos y Bebidas Caribe";
    // The first name cannot fit the 88 mm cell on one line; Beto follows in the next row.
    const auto sales = salesDataset({ { 1, "Norte", name }, { 1, "Norte", "Beto" } });
    const PrepareResult r = prepareListing(*sales);
    PreparedPage page = r.report.page(0);
    const auto texts = textsOf(page);
    const Placed* cell = findText(texts, name);
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->left, 62, 0.01);
    EXPECT_NEAR(cell->width, 88, 0.01);
    EXPECT_NEAR(cell->height, 5, 0.01);
    EXPECT_TRUE(cell->item.wordWrap && cell->item.clipped);

    // Nothing of the wrapped lines shows between the cell and the next row's cells.
    const QRect box = cell->item.box.toAlignedRect();
    // A strip 3 pixels high directly below the cell's box, where a second wrapped line would show.
    const QRect below(box.left(), box.bottom() + 1, box.width(), 3);
    const QImage clipped = render(page);
    // Ink in the cell's upper half proves the name was drawn at all.
    EXPECT_GT(inkIn(clipped, QRect(box.left(), box.top(), box.width(), box.height() / 2)), 0);
    EXPECT_EQ(inkIn(clipped, below), 0);
    // The same row unclipped does draw there, so the check above can see a fault.
    for (PageItem& item : page.items)
        item.clipped = false;
    // Unclipped, the same page does leave ink in the strip, so a clipping failure would make the
    // earlier check fail.
    EXPECT_GT(inkIn(render(page), below), 0);
    // The row does not grow: the next row follows at the band's height.
    EXPECT_NEAR(findText(texts, "Beto")->top - cell->top, 7.158, 0.01);
}

TEST(Listing, AnAmountWiderThanItsCellPrintsWholeOnItsLine)
{
    // From a thousand million on, a total is wider than its 25 mm cell at 10 pt. Broken into lines
    // it would show "1." alone; cut at the cell it would show another figure.
    const auto sales = salesDataset({ { 1, "Norte", "Ana", "1", "1", "1109759677.50" } });
    const PreparedPage page = prepareListing(*sales, kEsCo).report.page(0);
    const auto texts = textsOf(page);
    const Placed* total = nullptr;
    for (const Placed& t : texts) {
        // Matched both by text and by the group total column, because the row's own amount may
        // print the same text at kTotal.
        if (t.text == "1.109.759.677,50" && std::abs(t.left - kGroupTotal) < 0.05)
            total = &t;
    }
    ASSERT_NE(total, nullptr);
    const QRect box = total->item.box.toAlignedRect();
    const QImage image = render(page);
    // Ink in the 6 pixels right of the box: the figure runs past its cell on one line.
    EXPECT_GT(inkIn(image, QRect(box.right() + 1, box.top(), 6, box.height())), 0);
    // No ink below the box: the figure was not broken onto a second line.
    EXPECT_EQ(inkIn(image, QRect(box.left(), box.bottom() + 1, box.width(), 3)), 0);
}

TEST(Listing, TitleTextsAreCentredInTheBandAndFilledTextsReplaceTheStoredOnes)
{
    ReportDefinition d = salesListing();
    // The stored "\r\n" prints as "\n", as the lookups below expect.
    setText(*findTextObject(d, u"NomCia"), u"Compañía Andina\r\nS.A.S.");
    // An empty filled text still replaces the stored "Titulo", which must not print.
    setText(*findTextObject(d, u"Tit"), u"");
    setText(*findTextObject(d, u"Usuario"), u"Impreso por:ANA");
    const auto sales = salesDataset({ {} });
    const auto texts = textsOf(prepareListing(*sales, kEnUs, d).report.page(0));
    // The title is centred in its band; the two-line company name is centred too, and its left
    // edge lands 4.3 mm left of the 10 mm margin.
    EXPECT_NEAR(findText(texts, "Listado de ventas por canal")->left, 10 + 80.7, 0.01);
    EXPECT_NEAR(findText(texts, "Compañía Andina\nS.A.S.")->left, 10 - 4.3, 0.01);
    EXPECT_NEAR(findText(texts, "Compañía Andina\nS.A.S.")->top, 10 + 3, 0.01);
    EXPECT_EQ(countText(texts, "Titulo"), 0);
    EXPECT_EQ(countText(texts, "Impreso por:ANA"), 1);
}

TEST(Engine, ThePageFileHoldsTheSamePagesAsMemory)
{
    const auto sales = generatedSales(300, "(n - 1) / 7 + 1");
    const PrepareResult inMemory = prepareListing(*sales);
    // A budget of 0 sends the pages to the page file, which must read back the same pages.
    const PrepareResult spilled = prepareListing(*sales, kEnUs, salesListing(), 0);
    ASSERT_GT(inMemory.report.pageCount(), 10);
    ASSERT_EQ(spilled.report.pageCount(), inMemory.report.pageCount());
    EXPECT_EQ(inMemory.report.fileBytes(), 0u);
    EXPECT_GT(spilled.report.fileBytes(), 0u);
    // Spilled pages hold less memory than the in-memory run.
    EXPECT_LT(spilled.report.memoryBytes(), inMemory.report.memoryBytes());
    for (int p = 0; p < inMemory.report.pageCount(); ++p) {
        const auto a = textsOf(inMemory.report.page(p)), b = textsOf(spilled.report.page(p));
        ASSERT_EQ(a.size(), b.size()) << p;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].text == b[i].text && a[i].top == b[i].top) << p;
    }
    // Page numbers out of range, below zero or at pageCount(), give an empty page.
    EXPECT_TRUE(spilled.report.page(-1).items.empty());
    EXPECT_TRUE(spilled.report.page(spilled.report.pageCount()).items.empty());
}

TEST(Engine, ProgressReportsRowsAndCancels)
{
    // Twenty thousand rows, so the preparation runs long enough for progress to be reported more
    // than once.
    const auto sales = generatedSales(20000, "n / 100");
    std::vector<std::pair<qint64, qint64>> calls;
    PrepareOptions options;
    // Returning false cancels the preparation; here that happens on the second call.
    options.progress = [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return calls.size() < 2;
    };
    const PrepareResult r = prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(calls.size(), 2u);
    // The total passed to progress is the dataset's row count.
    EXPECT_EQ(calls[0].second, 20000);
    EXPECT_LT(calls[0].first, calls[1].first);
    // The pages begun are whole: each has its footer.
    ASSERT_GT(r.report.pageCount(), 0);
    const auto last = textsOf(r.report.page(r.report.pageCount() - 1));
    // On the last page begun, the footer's count equals the pages prepared, "Pág: n / n".
    EXPECT_EQ(countText(last, QString("Pág: %1 / %1").arg(r.report.pageCount())), 1);
}

TEST(Engine, PreparationInSlicesGivesTheSamePagesAsAtOnce)
{
    // Groups of seven rows, so that group breaks and their totals fall on page breaks.
    const auto sales = generatedSales(300, "(n - 1) / 7 + 1");
    const PrepareResult whole = prepareListing(*sales);
    const int pages = whole.report.pageCount();
    ASSERT_GT(pages, 10);
    const struct {
        int firstPages;
        int slice; // 0: the rest at once
        std::size_t memoryBudget;
    } cases[] = { { 1, 1, 8 << 20 }, { 2, 3, 8 << 20 }, { 1, 0, 8 << 20 }, { 3, 2, 0 } };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.firstPages) + "/" + std::to_string(c.slice);
        PrepareOptions options;
        options.locale = kEnUs;
        options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
        options.memoryBudget = c.memoryBudget;
        options.firstPages = c.firstPages;
        PrepareResult first = prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
        ASSERT_FALSE(first.report.finished()) << name;
        EXPECT_EQ(first.report.pageCount(), c.firstPages) << name;
        // Until the end, the footers count the pages done so far.
        EXPECT_EQ(countText(textsOf(first.report.page(0)), QString("Pág: 1 / %1").arg(c.firstPages)), 1);
        // The report may move between slices, as the preview's does when it is handed over.
        PreparedReport report = std::move(first.report);
        int slices = 0;
        // continuePreparation returns true once the report is done. Until then each call with a
        // positive slice must add exactly that many pages.
        while (!continuePreparation(report, c.slice)) {
            ++slices;
            if (c.slice > 0) {
                EXPECT_EQ(report.pageCount(), c.firstPages + slices * c.slice) << name;
            }
        }
        EXPECT_TRUE(report.finished());
        ASSERT_EQ(report.pageCount(), pages) << name;
        for (int p = 0; p < pages; ++p) {
            const auto a = textsOf(whole.report.page(p)), b = textsOf(report.page(p));
            ASSERT_EQ(a.size(), b.size()) << name << " " << p;
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(a[i].text == b[i].text && a[i].top == b[i].top) << name << " " << p;
        }
        // A finished report stays as it is.
        EXPECT_TRUE(continuePreparation(report, 1));
        EXPECT_EQ(report.pageCount(), pages);
    }
    // A report of fewer pages than asked for is finished at once.
    PrepareOptions options;
    // Asking for more first pages than the report has gives a finished report straight away.
    options.firstPages = pages + 1;
    EXPECT_TRUE(
        prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options).report.finished());
}

TEST(Engine, ASlicedPreparationCancelsOrFailsForGood)
{
    const auto sales = generatedSales(20000, "n / 100");
    int calls = 0;
    PrepareOptions options;
    options.firstPages = 1;
    // The second progress call, made during the continuation, cancels it.
    options.progress = [&](qint64, qint64) { return ++calls < 2; };
    PrepareResult r = prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    ASSERT_FALSE(r.report.finished());
    // A cancel ends the sliced preparation: continuePreparation returns true.
    EXPECT_TRUE(continuePreparation(r.report));
    EXPECT_EQ(calls, 2);
    ASSERT_GT(r.report.pageCount(), 1);
    const auto last = textsOf(r.report.page(r.report.pageCount() - 1));
    EXPECT_EQ(countText(last, QString("Pág: %1 / %1").arg(r.report.pageCount())), 1);

    // Once the page file cannot be written, the preparation cannot go on: an interrupted row would
    // be lost or printed twice.
    // A file where the folder should be stops even a superuser.
    QTemporaryFile notAFolder;
    // The file must exist so that TMPDIR pointing at it names a file rather than a folder.
    ASSERT_TRUE(notAFolder.open());
    const QByteArray tmp = qgetenv("TMPDIR");
    options.progress = {};
    // The small budget forces a page file. It is created during the continuation, after TMPDIR is
    // changed below.
    options.memoryBudget = 4096;
    PrepareResult failing = prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    QStringList messages;
    const auto attempt = [&] {
        try {
            continuePreparation(failing.report);
        } catch (const Error& e) {
            messages << e.message();
        }
    };
    // The first attempt fails to create the page file and throws an Error.
    attempt();
    // Even where a page file could now be written.
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    // With TMPDIR restored, the second attempt must fail with the same message: the failure stays.
    attempt();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("No se pudo crear el archivo temporal de páginas"))
        << messages[0].toStdString();
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_FALSE(failing.report.finished());
}

TEST(Engine, RunningOutOfMemoryStopsPreparationForGoodWithAMessage)
{
    const auto sales = generatedSales(20000, "n / 100");
    // Progress is asked between rows, where any allocation of the preparation could fail alike.
    int calls = 0;
    PrepareOptions options;
    options.firstPages = 1;
    // bad_alloc is thrown from the second progress call, during the continuation. It has to come
    // back as an Error naming the page being prepared, pageCount() + 1.
    options.progress = [&](qint64, qint64) {
        if (++calls == 2)
            throw std::bad_alloc();
        return true;
    };
    PrepareResult r = prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    ASSERT_FALSE(r.report.finished());
    QStringList messages;
    // Both attempts must throw, and with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            continuePreparation(r.report);
        } catch (const Error& e) {
            messages << e.message();
        }
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
        QString("No hay memoria suficiente para preparar el reporte: se detuvo en la página %1")
            .arg(r.report.pageCount() + 1));
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_FALSE(r.report.finished());
}

// Pages past the memory budget go to the page file; a page that cannot be written there must stop
// the preparation, even the last ones, which once waited in a write buffer until they were read
// back and then printed as empty pages.
TEST(Engine, APageFileThatTakesNoMorePagesStopsPreparation)
{
    const auto sales = generatedSales(2000, "n / 100");
    PrepareOptions options;
    options.memoryBudget = 4096;
    const auto prepare = [&] {
        return prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    };
    // The first run, with no limit, gives the full size of the page file.
    const qint64 whole = qint64(prepare().report.fileBytes());
    ASSERT_GT(whole, 4096);
    // EFBIG is the error a write past the process's file size limit returns; the message names the
    // temporary folder and that error.
    const QString expected = "No se pudo escribir el archivo temporal de páginas en la carpeta "
        + QDir::toNativeSeparators(QDir::tempPath()) + ": " + qt_error_string(EFBIG);
    const struct {
        const char* name;
        qint64 limit;
    } cases[]
        = { { "the last page crosses the limit", whole - 100 }, { "half of the pages fit", whole / 2 } };
    for (const auto& c : cases) {
        QString message;
        {
            // The limit holds only inside this block and is lifted before the check below.
            FileSizeLimit limit(rlim_t(c.limit));
            try {
                prepare();
            } catch (const Error& e) {
                message = e.message();
            }
        }
        EXPECT_EQ(message, expected) << c.name;
    }
    // Room for exactly the pages: nothing is lost.
    std::optional<PrepareResult> r;
    {
        // A limit of exactly the full size: every page fits and the run must end normally.
        const FileSizeLimit limit { rlim_t(whole) };
        r = prepare();
    }
    const int last = r->report.pageCount() - 1;
    // The last page is whole, its footer showing its number and the final count.
    EXPECT_EQ(countText(textsOf(r->report.page(last)), QString("Pág: %1 / %1").arg(last + 1)), 1);
}

TEST(Engine, AFullTemporaryDiskIsNamedInTheMessage)
{
    // A small disk mounted for the test; the test is skipped where it cannot be mounted.
    SmallDisk disk(4096);
    if (!disk.mounted())
        GTEST_SKIP() << "no se pudo montar un disco pequeño: " << disk.reason();
    const auto sales = generatedSales(2000, "n / 100");
    PrepareOptions options;
    options.memoryBudget = 4096;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(disk.path()));
    // Read after TMPDIR is set, so QDir::tempPath gives the small disk's folder the message must
    // name.
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    QString message;
    try {
        prepareReport(salesListing(), { { "frxDBDataset1", sales.get() } }, options);
    } catch (const Error& e) {
        message = e.message();
    }
    // TMPDIR is restored before the check, so a failing expectation does not leave it changed.
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    EXPECT_EQ(message,
        "No hay espacio en el disco temporal para las páginas del reporte (carpeta " + folder
            + "); libere espacio en él");
}

TEST(Engine, BadlyMadeDefinitionsStillEnd)
{
    const auto sales = generatedSales(50, "1");
    const struct {
        const char* name;
        std::function<void(ReportDefinition&)> change;
        // The least number of problems each change must produce; 0 only requires that the run
        // ends.
        int minProblems;
    } cases[] = {
        { "band taller than the page", [](ReportDefinition& d) { d.pages[0].bands[1].height = 5000; }, 0 },
        { "band of no height", [](ReportDefinition& d) { d.pages[0].bands[1].height = 0; }, 0 },
        { "footer taller than the page", [](ReportDefinition& d) { d.pages[0].bands[2].height = 5000; }, 0 },
        { "unknown data set", [](ReportDefinition& d) { d.pages[0].bands[1].dataset = "otro"; }, 1 },
        { "footer above its data", [](ReportDefinition& d) { d.pages[0].bands[5].top = 0; }, 1 },
        { "two summaries", [](ReportDefinition& d) { d.pages[0].bands.push_back(d.pages[0].bands[3]); }, 1 },
        { "no pages", [](ReportDefinition& d) { d.pages.clear(); }, 0 },
        { "new page per row", [](ReportDefinition& d) { d.pages[0].bands[1].startNewPage = true; }, 0 },
    };
    // Each broken definition must still prepare to an end, give at least its minimum of problems,
    // and produce no more than 60 pages for the 50 rows.
    for (const auto& c : cases) {
        ReportDefinition d = salesListing();
        c.change(d);
        const PrepareResult r = prepareListing(*sales, kEnUs, d);
        EXPECT_GE(r.problems.size(), c.minProblems) << c.name;
        // The page cap catches runaway page breaking, as a new page per row could otherwise
        // produce.
        EXPECT_LE(r.report.pageCount(), 60) << c.name;
        // Every prepared page is read back, so a page that cannot be read would fail the test.
        for (int p = 0; p < r.report.pageCount(); ++p)
            r.report.page(p);
    }
}

} // namespace
