// The formats that keep the look of the page (OpenDocument text, RTF, HTML), read back by
// LibreOffice: every page where the preview has it, each text where the PDF of the same listing
// puts it, and a target that a cancelled or failed export leaves as it was.
#include "error.h"
#include "export_fixture.h"
#include "file_faults.h"
#include "html_format.h"
#include "odt_format.h"
#include "pdf_format.h"
#include "rtf_format.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

const OdtFormat kOdt;
const RtfFormat kRtf;
const HtmlFormat kHtml;
// writtenSample compares the address it receives with &kOdt, so ODT output gets unzipped only when
// this global instance is passed, not some other OdtFormat.
const ExportFormat* const kFormats[] = { &kOdt, &kRtf, &kHtml };

int pdfPages(const QString& pdf)
{
    // Takes the number from pdfinfo's "Pages:" line, and gives -1 when the tool does not run or
    // prints no such line.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages: +(\\d+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    // Setting -f and -l to the same number limits the output to that one page, -layout keeps the
    // columns in place, and "-" sends the text to standard output.
    return runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
            QStringLiteral("-") });
}

// The top-left corners, in points, of the words on a page that read `word`, left to right.
std::vector<QPointF> wordCorners(const QString& pdf, int page, const QString& word)
{
    const QString n = QString::number(page);
    // With -bbox, pdftotext prints XHTML in which each word element carries its box in points; the
    // pattern reads only xMin, yMin and the word's text.
    const QString xhtml = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
            QStringLiteral("-") });
    static const QRegularExpression words(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<QPointF> corners;
    for (const QRegularExpressionMatch& m : words.globalMatch(xhtml)) {
        if (m.captured(3) == word)
            corners.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    // Sorting by x lets the reference PDF and the converted PDF be paired index by index when a
    // word occurs several times on a page.
    std::sort(corners.begin(), corners.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    return corners;
}

// Exports the 60-row listing to "ventas.<extension>" in dir, so the PDF reference and each other
// format can share one directory. A failed write is only recorded as a test failure, and the path
// is returned anyway.
QString exported(const ExportFormat& format, const QTemporaryDir& dir, const std::vector<int>& pages = {})
{
    const QString path = dir.filePath(QStringLiteral("ventas.") + format.extension());
    ExportJob job = exportJob(format, path);
    if (!pages.empty())
        job.pages = pages;
    EXPECT_TRUE(format.write(job)) << format.id().toStdString();
    return path;
}

TEST(LayoutFormats, LibreOfficeShowsEveryPageWithItsTextsWhereThePdfHasThem)
{
    if (!haveTool(QStringLiteral("soffice")) || !haveTool(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice or poppler-utils are not installed";
    QTemporaryDir dir;
    // The reference comes from the project's own PDF writer, and gives the positions that the
    // LibreOffice conversions must match.
    const QString reference = exported(PdfFormat(), dir);
    const QString client = QString::fromUtf8(ExportListing::kClient);
    const QString total = QString::fromUtf8(ExportListing::kGrandTotalText);

    // Only ODT and RTF go through LibreOffice to PDF here; HTML is checked in its own test.
    for (const ExportFormat* format : { kFormats[0], kFormats[1] }) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir out;
        const QString pdf = convertWithLibreOffice(exported(*format, dir), QStringLiteral("pdf"), out.path());
        ASSERT_FALSE(pdf.isEmpty());
        ASSERT_EQ(pdfPages(pdf), 3);
        // 792 x 612 points is 11 x 8.5 inches at 72 points per inch, which is letter paper on its
        // side.
        EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), { pdf }).contains(QStringLiteral("792 x 612 pts")))
            << "the listing's landscape letter paper";

        const QString first = pdfPageText(pdf, 1), last = pdfPageText(pdf, 3);
        EXPECT_TRUE(first.contains(QString::fromUtf8(ExportListing::kChannels[0]))) << first.toStdString();
        EXPECT_TRUE(first.contains(client)) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("Compañía Comercializadora Andina S.A.S.")));
        EXPECT_TRUE(first.contains(QStringLiteral("Pág: 1 / 3")));
        // The grand total belongs on the last page only, so finding it on page 1 would mean the
        // pages were split differently.
        EXPECT_FALSE(first.contains(total));
        EXPECT_TRUE(last.contains(QString::fromUtf8(ExportListing::kChannels[1]))) << last.toStdString();
        EXPECT_TRUE(last.contains(total)) << last.toStdString();

        // Placed as the preview places them: the amounts of the grand total, the client, and the
        // footer's page number, within a millimetre of where the PDF puts them.
        const struct {
            int page;
            QString word;
        } placed[] = { { 3, total }, { 1, QStringLiteral("Muñoz") }, { 1, QStringLiteral("Compañía") },
            { 3, QStringLiteral("Pág:") } };
        // The tolerance of 2.5 points is about 0.88 mm, since 1 mm is about 2.83 points.
        for (const auto& p : placed) {
            const std::vector<QPointF> expected = wordCorners(reference, p.page, p.word);
            const std::vector<QPointF> actual = wordCorners(pdf, p.page, p.word);
            ASSERT_FALSE(expected.empty()) << p.word.toStdString();
            // The counts must match before pairing, or an extra or missing occurrence would shift
            // every comparison after it.
            ASSERT_EQ(actual.size(), expected.size()) << p.word.toStdString();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NEAR(actual[i].x(), expected[i].x(), 2.5) << p.word.toStdString();
                EXPECT_NEAR(actual[i].y(), expected[i].y(), 2.5) << p.word.toStdString();
            }
        }
    }
}

TEST(LayoutFormats, HtmlHoldsEveryPageAsASheetThatLibreOfficeReads)
{
    QTemporaryDir dir;
    const QString path = exported(kHtml, dir);
    const QString html = QString::fromUtf8(fileBytes(path));
    // Each page opens with this div, so three pages split the text into four pieces, the first
    // being everything before page one.
    const QStringList pages = html.split(QStringLiteral("<div class=\"pagina\""));
    ASSERT_EQ(pages.size(), 4) << "a head and three pages";
    // At 96 CSS pixels per inch, 8.5 x 11 inches is 816 x 1056 pixels, so a height of 816 and a
    // width of 1056 is landscape letter.
    EXPECT_TRUE(pages[1].startsWith(QStringLiteral(" style=\"height:816px;width:1056px\"")))
        << pages[1].left(80).toStdString();
    EXPECT_TRUE(pages[1].contains(QString::fromUtf8(ExportListing::kClient)));
    EXPECT_FALSE(pages[1].contains(QString::fromUtf8(ExportListing::kGrandTotalText)));
    EXPECT_TRUE(pages[3].contains(QString::fromUtf8(ExportListing::kGrandTotalText)));
    // 279.4 mm by 215.9 mm is 11 by 8.5 inches, the same landscape letter sheet given to the print
    // engine.
    EXPECT_TRUE(html.contains(QStringLiteral("@page{size:279.4mm 215.9mm;margin:0}")));

    if (!haveTool(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir out;
    const QString text = QString::fromUtf8(
        fileBytes(convertWithLibreOffice(path, QStringLiteral("txt:Text (encoded):UTF8"), out.path())));
    for (const char* expected : { ExportListing::kChannels[0], ExportListing::kChannels[1],
             ExportListing::kClient, ExportListing::kGrandTotalText, "Pág: 3 / 3" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST(LayoutFormats, OnlyTheChosenPagesAreWritten)
{
    QTemporaryDir dir;
    // Page indices are zero-based, so { 1 } writes the second page alone, and its footer still
    // counts pages of the whole listing.
    const QString html = QString::fromUtf8(fileBytes(exported(kHtml, dir, { 1 })));
    EXPECT_EQ(html.count(QStringLiteral("<div class=\"pagina\"")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("Pág: 2 / 3")));

    if (!haveTool(QStringLiteral("soffice")) || !haveTool(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice or poppler-utils are not installed";
    for (const ExportFormat* format : { kFormats[0], kFormats[1] }) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir out;
        const QString pdf
            = convertWithLibreOffice(exported(*format, dir, { 0, 2 }), QStringLiteral("pdf"), out.path());
        ASSERT_EQ(pdfPages(pdf), 2);
        EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("Pág: 1 / 3")));
        EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("Pág: 3 / 3")));
    }
}

TEST(LayoutFormats, OdtIsAPackageWhoseKindReadersFindInItsFirstBytes)
{
    QTemporaryDir dir;
    const QString path = exported(kOdt, dir);
    const QByteArray bytes = fileBytes(path);
    // In a ZIP local file header, offset 26 holds the name length and offset 28 the extra-field
    // length, two bytes each. Here they must be 8 ("mimetype") and 0.
    EXPECT_EQ(bytes.mid(26, 4), QByteArray("\x08\x00\x00\x00", 4));
    // The name starts at offset 30. An uncompressed mimetype entry is followed straight away by
    // its 39-byte content, which is how readers recognise the package from its first bytes.
    EXPECT_EQ(bytes.mid(30, 8 + 39), "mimetypeapplication/vnd.oasis.opendocument.text");
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening, and zip_discard
    // closes the archive without writing anything back.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
    ASSERT_NE(archive, nullptr) << code;
    for (const char* part : { "content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml" })
        EXPECT_GE(zip_name_locate(archive, part, 0), 0) << part;
    zip_discard(archive);
}

TEST(LayoutFormats, ACancelledExportLeavesTheExistingFileAsItWas)
{
    for (const ExportFormat* format : kFormats) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir dir;
        const QString path = existingTarget(dir.path(), *format);
        ASSERT_FALSE(path.isEmpty());
        ExportJob job = exportJob(*format, path);
        std::vector<int> asked;
        // Agrees for done = 0 and 1, and refuses at done = 2. The expected { 0, 1, 2 } means the
        // writer must stop asking after the first refusal.
        job.progress = [&](int done, int) {
            asked.push_back(done);
            return done < 2;
        };
        EXPECT_FALSE(format->write(job));
        EXPECT_EQ(asked, (std::vector<int> { 0, 1, 2 }));
        EXPECT_EQ(fileBytes(path), "lo que había");
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { path.section(u'/', -1) });
    }
}

TEST(LayoutFormats, AFullDiskKeepsTheExistingFileWithTheSystemsReason)
{
    for (const ExportFormat* format : kFormats) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir dir;
        const QString path = existingTarget(dir.path(), *format);
        ASSERT_FALSE(path.isEmpty());
        const ExportJob job = exportJob(*format, path);
        try {
            // The limit lives only inside the try block. The checks after the catch therefore read
            // the file with the limit's scope already ended, and EFBIG is the reason the message
            // must carry.
            FileSizeLimit limit(4096);
            format->write(job);
            ADD_FAILURE() << "wrote past the limit";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo escribir el archivo \"%1\": ")
                                                   .arg(QDir::toNativeSeparators(path))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(qt_error_string(EFBIG))) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path), "lo que había");
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { path.section(u'/', -1) });
    }
}

// One page with what the listing lacks: a fill, a dashed diagonal, a text centred from top to
// bottom and texts that must not be read as markup.
class Sampler final : public ResolvedPages {
public:
    int count() const override { return 1; }
    // 794 x 1123 pixels is A4 at 96 pixels per inch (210 mm and 297 mm give 793.7 and 1122.5).
    QSizeF size(int) const override { return { 794, 1123 }; }
    PreparedPage page(int) const override
    {
        PreparedPage p { size(0), {} };
        PageItem fill;
        fill.kind = PageItem::Kind::Fill;
        fill.box = QRectF(100, 100, 300, 40);
        // Written as alpha followed by red, green and blue, so the formats are expected to show
        // the colour as cceeff.
        fill.color = 0xFFCCEEFF;
        p.items.push_back(fill);
        PageItem text;
        text.box = QRectF(100, 100, 300, 40);
        // Markup characters, an ampersand, quotes and the control character \x01 must come out
        // escaped as text, or be dropped in the case of \x01.
        text.text = QStringLiteral("<b>Ventas & \"más\"</b>\x01");
        text.vAlign = VAlign::Center;
        text.font.bold = true;
        text.color = 0xFF0000AA;
        p.items.push_back(text);
        // The footer copies the centred text item. Moving it into the page-footer band makes it
        // subject to omitPageBands, and its font family carries characters that could close a
        // style block.
        PageItem footer = text;
        footer.band = BandKind::PageFooter;
        footer.box = QRectF(100, 1000, 300, 20);
        footer.text = QStringLiteral("Impreso por: ANA");
        footer.font.family = QStringLiteral("Arial;'</style><b>");
        p.items.push_back(footer);
        PageItem line;
        line.kind = PageItem::Kind::Line;
        // The box runs from right to left, so the diagonal goes from upper right to lower left;
        // the RTF case expects fFlipH for it.
        line.box = QRectF(QPointF(400, 200), QPointF(100, 500));
        line.lineStyle = LineStyle::Dash;
        // A width of 2 appears in HTML as "border-top:2px dashed".
        line.lineWidth = 2;
        p.items.push_back(line);
        return p;
    }
};

QByteArray writtenSample(const ExportFormat& format, const QVariantMap& options, const QTemporaryDir& dir)
{
    // The report is local, so job.report is valid only until this function returns.
    const PreparedReport report = PreparedReport::fromResolved(std::make_shared<Sampler>());
    ExportJob job;
    job.report = &report;
    job.pages = { 0 };
    job.fileName = dir.filePath(QStringLiteral("muestra.") + format.extension());
    job.title = QStringLiteral("Muestra");
    job.options = withDefaults(format, options);
    EXPECT_TRUE(format.write(job));
    if (&format != &kOdt)
        return fileBytes(job.fileName);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(job.fileName).constData(), ZIP_RDONLY, &code);
    zip_stat_t st;
    QByteArray content;
    // A missing archive or a missing content.xml gives empty bytes, which makes every "present"
    // check of the case fail.
    if (archive && zip_stat(archive, "content.xml", 0, &st) == 0) {
        // st.size is the uncompressed size, so the buffer holds the whole entry as zip_fread
        // inflates it.
        content.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(archive, "content.xml", 0);
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
    }
    if (archive)
        zip_discard(archive);
    return content;
}

TEST(LayoutFormats, OptionsDecideOnFillsAndPageFootersAndMarkupStaysText)
{
    // The RTF fill colour is the integer with blue in the high byte: 0xFF * 65536 + 0xEE * 256 +
    // 0xCC = 16772812. In the HTML fixedWidth=false case, 100 / 794 = 12.59% and 300 / 794 =
    // 37.78%.
    const struct {
        const ExportFormat* format;
        QVariantMap options;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        { &kOdt, {},
            { "<draw:rect ", "draw:fill-color=\"#cceeff\"", "Impreso por: ANA", "draw:stroke-dash=\"Guion\"",
                "textarea-vertical-align=\"middle\"", "&lt;b&gt;Ventas &amp; &quot;más&quot;&lt;/b&gt;<" },
            { "\x01" } },
        { &kOdt, { { QStringLiteral("fills"), false }, { QStringLiteral("omitPageBands"), true } }, {},
            { "<draw:rect ", "Impreso por" } },
        { &kRtf, {},
            { "{\\sp{\\sn fillColor}{\\sv 16772812}}", "Impreso por: ANA", "{\\sp{\\sn lineDashing}{\\sv 1}}",
                "{\\sp{\\sn fFlipH}{\\sv 1}}", "<b>Ventas & \"m\\u225\\'e1s\"</b>\\par" },
            { "\x01", "Arial;'" } },
        { &kRtf, { { QStringLiteral("omitPageBands"), true } }, { "fillColor" }, { "Impreso por" } },
        { &kHtml, {},
            { "Impreso por: ANA", "justify-content:center", "border-top:2px dashed #000000",
                "&lt;b&gt;Ventas &amp; &quot;más&quot;&lt;/b&gt;</div>" },
            { "class=\"r\"", "\x01", "onload", "</style><b>" } },
        { &kHtml,
            { { QStringLiteral("fills"), true }, { QStringLiteral("printOnOpen"), true },
                { QStringLiteral("centered"), true } },
            { "class=\"r\" style=\"left:100px;top:100px;width:300px;height:40px;background:#cceeff\"",
                "onload=\"window.print()\"", "margin-left:auto;margin-right:auto" },
            {} },
        { &kHtml, { { QStringLiteral("fixedWidth"), false }, { QStringLiteral("fills"), true } },
            { "left:12.59%;top:100px;width:37.78%;height:40px" }, { "width:794px" } },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QByteArray written = writtenSample(*c.format, c.options, dir);
        for (const char* s : c.present)
            EXPECT_TRUE(written.contains(s)) << c.format->id().toStdString() << " lacks " << s;
        for (const char* s : c.absent)
            EXPECT_FALSE(written.contains(s)) << c.format->id().toStdString() << " has " << s;
    }

    // Readers of RTF leave a text box's text at its top: the centred line's box starts where the
    // line does, half the spare height down (40 units high, one line of about 14.5 units).
    QTemporaryDir dir;
    // RTF positions are in twips, at 15 per pixel. Bottom 2100 = (100 + 40) * 15 picks out the
    // centred text's box, not the footer's, whose bottom is 15300.
    const QRegularExpressionMatch top
        = QRegularExpression(QStringLiteral("\\\\shptop(\\d+)\\\\shpright\\d+\\\\shpbottom2100[^{]*\\{"
                                            "\\\\sp\\{\\\\sn shapeType\\}\\{\\\\sv 202\\}"))
              .match(QString::fromLatin1(writtenSample(kRtf, {}, dir)));
    ASSERT_TRUE(top.hasMatch());
    // (100 + 12.75) * 15 = 1691.25 twips, with a tolerance of one pixel.
    EXPECT_NEAR(top.captured(1).toInt(), (100 + (40 - 14.5) / 2) * 15, 15);
}

TEST(RtfText, UnicodeEscapesCarryTheCodePageByteForOlderReaders)
{
    const struct {
        const char16_t* text;
        const char* rtf;
    } cases[] = {
        { u"Muñoz Peña Ñ", "Mu\\u241\\'f1oz Pe\\u241\\'f1a \\u209\\'d1" },
        { u"a{b}c\\d", "a\\{b\\}c\\\\d" },
        { u"10 €", "10 \\u8364\\'80" },
        { u"Ω", "\\u937?" },
        { u"\xd83d\xde00", "\\u-10179?\\u-8704?" },
        { u"uno\ndos\r\ntres\tcuatro\x01", "uno\\line dos\\line tres\\tab cuatro" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtfText(QStringView(c.text)), QByteArray(c.rtf))
            << QString::fromUtf16(c.text).toStdString();
}

} // namespace
