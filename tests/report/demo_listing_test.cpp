// Both listings over a demo company's rep_ventas_canal, as the program prints them, down to PDF.
#include "company_database.h"
#include "engine.h"
#include "formats.h"
#include "listing.h"
#include "pdf.h"
#include "report_component.h"
#include "sales_fixture.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// Spanish (Colombia) locale shared by the preparation and the expected strings, so the totals
// built here with formatTwoDecimals use the same separators as the printed ones.
const QLocale kEsCo(QLocale::Spanish, QLocale::Colombia);

// One demo company database serves the whole suite; each test opens the sales query into m_sales
// and then prepares a listing bound to it.
class DemoListing : public ::testing::Test {
protected:
    // Runs once before the suite's tests. The database file is created inside s_dir, and open()
    // later requires at least options.rows rows from it.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        demo::CompanyOptions options;
        options.rows = 150;
        options.companyName = QStringLiteral("Compañía Comercializadora Andina S.A.S.");
        options.today = QDate(2011, 5, 15);
        demo::createCompanyDatabase(s_dir->filePath("quelvar.fdb"), options);
    }
    // Deleting the QTemporaryDir removes its folder and the database file in it; s_dir goes back
    // to null so nothing points at the removed directory.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // The database path must be set before m_sales.open. The dataset is closed first so a new
    // command text can be set on it. With detail set, the command text includes what the detail
    // listing needs.
    void open(bool detail)
    {
        m_fdm.Quelvar.params().setValue("Database", s_dir->filePath("quelvar.fdb"));
        m_sales.close();
        m_sales.setCommandText(
            salesCommandText("0", "99", QDate(2011, 3, 1), QDate(2011, 5, 31), detail, kEsCo));
        m_sales.open(m_fdm.Quelvar);
        // An ASSERT inside a void helper only returns from open(); the calling test keeps running
        // after a failure here.
        ASSERT_GE(m_sales.rowCount(), 150);
    }

    // Binds m_sales under the name "frxDBDataset1", the name the listing definitions use to reach
    // the dataset.
    PrepareResult prepare(const ReportDefinition& listing)
    {
        PrepareOptions options;
        options.locale = kEsCo;
        return prepareReport(listing, { { "frxDBDataset1", &m_sales } }, options);
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static QTemporaryDir* s_dir;
    Tfdm m_fdm;
    // Built with the sales record's fields so that fieldIndex can find CODCAN, NOMCAN, TOTAL and
    // FECDOC.
    Dataset m_sales { salesRecordFields() };
};

QTemporaryDir* DemoListing::s_dir = nullptr;

TEST_F(DemoListing, TotalsAddUpTheRowsOnceAndPagesCountThemselves)
{
    open(false);
    const PrepareResult r = prepare(salesListing());
    ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
    const int pages = r.report.pageCount();
    // At least five pages, so the page numbering and the channel runs are checked across page
    // breaks.
    ASSERT_GE(pages, 5);

    // The expected totals straight from the rows: per adjacent run of a channel, and in all.
    const int codcan = m_sales.fieldIndex(u"CODCAN"), total = m_sales.fieldIndex(u"TOTAL");
    // One entry per adjacent run of a channel, not per channel. CODCAN 1,1,2,1 gives three
    // entries: the first two rows, the third row, and the fourth row.
    QStringList groups;
    qint64 run = 0, all = 0;
    for (qsizetype row = 0; row < m_sales.rowCount(); ++row) {
        // Amounts are summed as qint64 and only formatted at the end, so no floating-point
        // rounding reaches the expected text.
        run += m_sales.decimal(row, total);
        all += m_sales.decimal(row, total);
        // A run closes at the last row or where the next row's CODCAN differs.
        if (row + 1 == m_sales.rowCount()
            || m_sales.integer(row + 1, codcan) != m_sales.integer(row, codcan)) {
            groups << formatTwoDecimals(run, 2, true, kEsCo);
            run = 0;
        }
    }
    QStringList printedGroups;
    QString printedAll;
    int rows = 0;
    // Texts are matched by their left edge within 0.05 mm, because positions are doubles.
    for (int p = 0; p < pages; ++p) {
        for (const Placed& t : textsOf(r.report.page(p))) {
            if (std::abs(t.left - 225) < 0.05) // the group footer's total
                printedGroups << t.text;
            // Assignment rather than append: when more than one text sits at 226, the one kept is
            // the last found.
            if (std::abs(t.left - 226) < 0.05)
                printedAll = t.text; // the summary prints last in the Total column
            // One text per detail row starts at left 21, so counting them counts the printed rows.
            if (std::abs(t.left - 21) < 0.05)
                ++rows;
            // Every footer must show its own page number and the final page count, including the
            // footers of pages laid out before the count was known.
            if (t.text.startsWith("Pág:")) {
                EXPECT_EQ(t.text, QString("Pág: %1 / %2").arg(p + 1).arg(pages));
            }
        }
    }
    EXPECT_EQ(printedGroups, groups);
    EXPECT_EQ(printedAll, formatTwoDecimals(all, 2, true, kEsCo));
    // The count must match exactly, so no row may be dropped or printed twice across page breaks.
    EXPECT_EQ(rows, m_sales.rowCount());
}

TEST_F(DemoListing, TheDetailListingShowsTheTypeOfEveryRowAndPrintsToPdf)
{
    // The detail command text gives each row the document type that this listing prints.
    open(true);
    ReportDefinition listing = salesListingWithDocumentType();
    // The company name is filled in so the PDF check below can look for it, accents included.
    setText(*findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    const PrepareResult r = prepare(listing);
    ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
    int details = 0, documents = 0;
    for (int p = 0; p < r.report.pageCount(); ++p) {
        for (const Placed& t : textsOf(r.report.page(p))) {
            // Left 62 holds the type column. "Tipo" is its heading; every other text there counts
            // either as an order detail or as another document.
            if (std::abs(t.left - 62) < 0.05 && t.text != "Tipo")
                (t.text == "Detalle de pedido" ? details : documents) += 1;
        }
    }
    EXPECT_GT(details, 0);
    EXPECT_GT(documents, 0);
    // Each row must have exactly one type cell.
    EXPECT_EQ(details + documents, m_sales.rowCount());

    // The skip comes after the in-memory checks, so those still run where pdftotext is not
    // installed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    const QString path = dir.filePath("detalle.pdf");
    ASSERT_TRUE(writePdf(r.report, path));
    QProcess pdftotext;
    // -layout keeps the columns on their lines, -l 1 reads only the first page, and "-" sends the
    // text to standard output.
    pdftotext.start("pdftotext", { "-layout", "-l", "1", path, "-" });
    pdftotext.waitForFinished();
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected :
        { "Compañía Comercializadora Andina S.A.S.", "Tipo", "Cliente", "Detalle de pedido" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(DemoListing, TheChannelsByDayTablePrintsEveryChannelDayAndTotalToPdf)
{
    open(false);
    // As the installation holds it, read back from its file.
    QTemporaryDir dir;
    // The templates are written to disk and read back, so this goes through the .fr3 loading path
    // rather than a definition built in code.
    writeListingTemplates(dir.path());
    ReportComponent component;
    ASSERT_TRUE(component.loadFromFile(dir.filePath("ventascanalxdia.fr3")).problems.isEmpty());
    setText(*findTextObject(component.definition, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    const PrepareResult r = prepare(component.definition);
    ASSERT_TRUE(r.problems.isEmpty()) << r.message().toStdString();

    // Each channel's total and the grand total straight from the rows, wherever they printed.
    const int nomcan = m_sales.fieldIndex(u"NOMCAN"), total = m_sales.fieldIndex(u"TOTAL");
    // Summed per channel name over all rows regardless of their order, because this table groups
    // by channel and not by adjacent runs.
    std::map<QString, qint64> channels;
    qint64 all = 0;
    for (qsizetype row = 0; row < m_sales.rowCount(); ++row) {
        channels[m_sales.text(row, nomcan)] += m_sales.decimal(row, total);
        all += m_sales.decimal(row, total);
    }
    // At least three channels, so amounts shown under the wrong channel would be caught.
    ASSERT_GE(channels.size(), 3u);
    std::map<QString, QString> printed; // channel name: the last amount on its line
    std::set<QString> days;
    bool grandTotal = false;
    for (int p = 0; p < r.report.pageCount(); ++p) {
        const auto texts = textsOf(r.report.page(p));
        for (const Placed& t : texts) {
            // Only texts of the summary band count; the day and channel table prints there.
            if (t.item.band != BandKind::ReportSummary)
                continue;
            // The day headings are two-character texts starting with a digit, matching the "dd"
            // format used for expectedDays below.
            if (t.text.size() == 2 && t.text[0].isDigit())
                days.insert(t.text);
            grandTotal = grandTotal || t.text == formatTwoDecimals(all, 2, true, kEsCo);
            // For a text equal to a channel name, the cells on the same line (top within 0.01) to
            // its right are scanned. The value kept is the last one found, and on a later page it
            // replaces the earlier one; the check expects it to be the channel's total.
            for (const auto& [name, amount] : channels) {
                if (t.text != name)
                    continue;
                for (const Placed& cell : texts) {
                    if (std::abs(cell.top - t.top) < 0.01 && cell.left > t.left)
                        printed[name] = cell.text; // pages end with the total column
                }
            }
        }
        // Every page must carry its own "Pág: p / n" footer.
        EXPECT_NE(findText(texts, QString("Pág: %1 / %2").arg(p + 1).arg(r.report.pageCount())), nullptr);
    }
    EXPECT_TRUE(grandTotal);
    for (const auto& [name, amount] : channels)
        EXPECT_EQ(printed[name], formatTwoDecimals(amount, 2, true, kEsCo)) << name.toStdString();
    std::set<QString> expectedDays;
    for (qsizetype row = 0; row < m_sales.rowCount(); ++row)
        expectedDays.insert(m_sales.date(row, m_sales.fieldIndex(u"FECDOC")).toString("dd"));
    EXPECT_EQ(days, expectedDays);

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // The PDF goes into the folder that already holds the templates.
    const QString path = dir.filePath("canalxdia.pdf");
    ASSERT_TRUE(writePdf(r.report, path));
    QProcess pdftotext;
    pdftotext.start("pdftotext", { "-layout", "-l", "1", path, "-" });
    pdftotext.waitForFinished();
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected :
        { "Compañía Comercializadora Andina S.A.S.", "Ventas por canal y día", "Total" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

} // namespace
