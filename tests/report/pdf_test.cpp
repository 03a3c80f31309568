// The listing as PDF, read back by poppler's tools.
#include "engine.h"
#include "listing.h"
#include "pdf.h"
#include "sales_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// Runs a tool, waiting at most 60 seconds, and returns everything it wrote to standard output,
// decoded as UTF-8; the checks below read that output as text.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Pdf, TheListingReadsBackWithItsTextsAndEmbeddedFonts)
{
    // Without pdftotext or pdffonts on the path, the test is skipped rather than failed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()
        || QStandardPaths::findExecutable("pdffonts").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    const auto sales = generatedSales(60, "(n - 1) / 25 + 1");
    PrepareOptions options;
    options.locale = QLocale(QLocale::Spanish, QLocale::Colombia);
    options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
    ReportDefinition listing = salesListing();
    setText(*findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    // Sixty rows under this listing give exactly three pages, which the footers "Pág: n / 3" below
    // depend on.
    const PrepareResult r = prepareReport(listing, { { "frxDBDataset1", sales.get() } }, options);
    ASSERT_EQ(r.report.pageCount(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath("listado.pdf");
    std::vector<int> progress;
    PdfOptions pdf;
    // Records each reported count of pages done; returning true lets the writer go on.
    pdf.progress = [&](qint64 done, qint64) {
        progress.push_back(int(done));
        return true;
    };
    ASSERT_TRUE(writePdf(r.report, path, pdf));
    // One report per page of the three-page report, counting pages done so far from zero.
    EXPECT_EQ(progress, std::vector<int>({ 0, 1, 2 }));

    const QString text = run("pdftotext", { "-layout", path, "-" });
    // pdftotext ends each page with a form feed, so splitting on '\f' gives one string per page,
    // with pages[0] as the first.
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 3);
    // The number and date follow the Spanish (Colombia) locale: "1.206,00" groups with a dot and
    // uses a decimal comma, and the start date prints as "1/06/2011,".
    for (const char* expected : { "Compañía Comercializadora Andina S.A.S.", "Listado de ventas por canal",
             "Número", "Cliente 1 ", "1.206,00", "Pág: 1 / 3", "1/06/2011," })
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                    << pages[0].toStdString();
    // The listing's title appears on the first page only.
    EXPECT_FALSE(pages[1].contains("Listado de ventas"));
    EXPECT_TRUE(pages[1].contains("Pág: 2 / 3"));
    EXPECT_TRUE(pages[2].contains("Pág: 3 / 3"));
    EXPECT_TRUE(pages[2].contains("Cliente 60"));

    // Every font is embedded, so the page looks the same on any machine.
    const QStringList fonts = run("pdffonts", { path }).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    // In each row of pdffonts' table, the columns after the encoding are emb, sub, uni, object and
    // generation; the pattern requires "yes" under emb.
    for (const QString& line : fonts)
        EXPECT_TRUE(line.contains(QRegularExpression(" yes +(yes|no) +(yes|no) +\\d+ +\\d+$")))
            << line.toStdString();
    // 792 × 612 points is a letter page turned on its side.
    EXPECT_TRUE(
        run("pdfinfo", { path }).contains(QRegularExpression("Page size: +792 x 612 pts \\(letter\\)")));

    // Cancelled: no file is left.
    const QString cancelled = dir.filePath("cancelado.pdf");
    // Refuses once one page is done: done = 0 returns true, done = 1 returns false, so writing
    // stops after the first page.
    pdf.progress = [](qint64 done, qint64) { return done < 1; };
    EXPECT_FALSE(writePdf(r.report, cancelled, pdf));
    EXPECT_FALSE(QFile::exists(cancelled));
}

} // namespace
