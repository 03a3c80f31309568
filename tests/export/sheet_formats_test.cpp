// The data-shaped exports: OpenDocument spreadsheet, CSV, Excel's XML table and Excel workbook.
// LibreOffice reads the spreadsheets back with the values as stored, so an amount written as its
// formatted text would show.
#include "ansi.h"
#include "csv_format.h"
#include "error.h"
#include "export_fixture.h"
#include "file_faults.h"
#include "ods_format.h"
#include "prepared_report.h"
#include "xlsx_format.h"
#include "xml_format.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// One instance of each format, shared by every test below.
const OdsFormat kOds;
const XmlFormat kXml;
const XlsxFormat kXlsx;
const CsvFormat kCsv;

// Every format of this file, for the checks they share.
const std::vector<const ExportFormat*>& sheetFormats()
{
    // Built once on first use; the order is the one the shared loops go through.
    static const std::vector<const ExportFormat*> formats { &kOds, &kCsv, &kXml, &kXlsx };
    return formats;
}

// A report of one page holding `items`.
class OnePage final : public ResolvedPages {
public:
    // Every page index gives the same 800 by 600 page with the same items, since count is 1 and
    // the index is ignored.
    explicit OnePage(std::vector<PageItem> items)
        : m_items(std::move(items))
    {
    }
    int count() const override { return 1; }
    QSizeF size(int) const override { return { 800, 600 }; }
    PreparedPage page(int) const override { return { size(0), m_items }; }

private:
    std::vector<PageItem> m_items;
};

// Semicolon-separated fields with double quotes, as LibreOffice writes them.
std::vector<QStringList> parseCsv(const QString& text, QChar separator = u';')
{
    // A small state machine: inside quotes a doubled quote adds one quote and a single quote ends
    // the quoting; outside, the separator ends a field and LF, CR or CR LF ends a row.
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line end; text ending in a line break adds no empty row.
    if (!field.isEmpty() || !row.isEmpty())
        rows.push_back(row << field);
    return rows;
}

// The column of the first field equal to `text`, and its row; -1 when none.
std::pair<int, int> find(const std::vector<QStringList>& rows, const QString& text)
{
    // Searched row by row, so the first match in reading order wins.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const qsizetype c = rows[r].indexOf(text);
        if (c >= 0)
            return { int(r), int(c) };
    }
    return { -1, -1 };
}

// The listing's sheet as read back: its texts in place, and its amounts under their headings as
// numbers, which come out without thousands separators, as `rowAmount` for the client's row.
void expectListing(const std::vector<QStringList>& rows, const QString& rowAmount)
{
    // The row that holds "Total" is the heading row; the other two headings must be on that same
    // row.
    const auto [headingRow, totalColumn] = find(rows, QStringLiteral("Total"));
    ASSERT_GE(headingRow, 0);
    EXPECT_EQ(find(rows, QStringLiteral("Subtotal")).first, headingRow);
    EXPECT_EQ(find(rows, QStringLiteral("I.V.A.")).first, headingRow);
    for (const char* channel : ExportListing::kChannels)
        EXPECT_GE(find(rows, QString::fromUtf8(channel)).first, 0) << channel;
    // The client's row must come after the headings, and its amount is read in the Total column.
    const int clientRow = find(rows, QString::fromUtf8(ExportListing::kClient)).first;
    ASSERT_GT(clientRow, headingRow);
    EXPECT_EQ(rows[std::size_t(clientRow)].value(totalColumn), rowAmount);
    // With the decimal separator of the locale the reader writes in.
    static const QRegularExpression grandTotal(QStringLiteral("^1234567[.,]89$"));
    // At least one row must hold the grand total as a bare number under Total, with a point or a
    // comma for decimals.
    EXPECT_NE(
        std::find_if(rows.begin(), rows.end(),
            [&](const QStringList& row) { return grandTotal.match(row.value(totalColumn)).hasMatch(); }),
        rows.end())
        << "no grand total under Total";
    // The total as printed must not appear as a cell of its own, or it was exported as text.
    EXPECT_EQ(find(rows, QString::fromUtf8(ExportListing::kGrandTotalText)).first, -1) << "a total as text";
    // The footer of each of the three pages is exported as a cell.
    for (int page = 1; page <= 3; ++page)
        EXPECT_GE(find(rows, QStringLiteral("Pág: %1 / 3").arg(page)).first, 0) << page;
}

// The texts of an exported file as they are stored: the sheets' XML inside a workbook.
QString storedText(const ExportFormat& format, const QString& path)
{
    // The workbook's worksheets and the spreadsheet's content.xml are extracted with unzip; the
    // CSV is decoded from the ANSI code page and the XML table is read as UTF-8.
    if (format.id() == u"xlsx")
        return runTool(
            QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/*.xml") });
    if (format.id() == u"ods")
        return runTool(
            QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("content.xml") });
    if (format.id() == u"csv")
        return fromAnsi(fileBytes(path));
    return QString::fromUtf8(fileBytes(path));
}

// Exports the listing as ventas.<extension> in the directory, by default all three pages, with the
// given options laid over the job's own; it reports a failed write but still returns the path.
QString writeListing(const ExportFormat& format, const QTemporaryDir& dir, const QVariantMap& options = {},
    std::vector<int> pages = { 0, 1, 2 })
{
    const QString path = dir.filePath(QStringLiteral("ventas.") + format.extension());
    ExportJob job = exportJob(format, path);
    job.pages = pages;
    for (auto o = options.begin(); o != options.end(); ++o)
        job.options[o.key()] = o.value();
    EXPECT_TRUE(format.write(job));
    return path;
}

TEST(SheetExports, LibreOfficeReadsTheListingWithItsAmountsAsNumbers)
{
    // Skipped where LibreOffice is not installed.
    if (!haveTool(QStringLiteral("soffice")))
        GTEST_SKIP() << "sin LibreOffice";
    // The values as stored, not as shown: 100 for the number that the listing prints 100,00.
    const QString asStored
        = QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false");
    for (const ExportFormat* format : { static_cast<const ExportFormat*>(&kOds),
             static_cast<const ExportFormat*>(&kXml), static_cast<const ExportFormat*>(&kXlsx) }) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir dir;
        const QString path = writeListing(*format, dir);
        // LibreOffice converts the file to CSV in a subdirectory; an empty result means the
        // conversion produced nothing.
        const QString csv = convertWithLibreOffice(path, asStored, dir.filePath(QStringLiteral("leido")));
        ASSERT_FALSE(csv.isEmpty());
        // The client's amount must read back as 100, the stored value, not its printed form.
        expectListing(parseCsv(QString::fromUtf8(fileBytes(csv))), QStringLiteral("100"));
    }
}

TEST(SheetExports, CsvHasOneLinePerRowAndPlainNumbers)
{
    QTemporaryDir dir;
    const QString path = writeListing(kCsv, dir);
    const QByteArray bytes = fileBytes(path);
    // The file is checked in bytes for the client name in Windows-1252, not in UTF-8.
    EXPECT_TRUE(bytes.contains(toAnsi(QString::fromUtf8(ExportListing::kClient)))) << "Windows-1252";
    const std::vector<QStringList> rows = parseCsv(fromAnsi(bytes));
    // The amounts with the decimals and the separator they were printed with, without grouping.
    expectListing(rows, QStringLiteral("100,00"));
    // Every row has as many fields as the first, so the columns line up.
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), rows.front().size()) << row.join(u';').toStdString();
    // Each row ends with CR LF, and no other CR LF appears.
    EXPECT_EQ(bytes.count("\r\n"), qsizetype(rows.size()));
}

TEST(SheetExports, CsvQuotesOnlyWhereNeeded)
{
    auto page = std::make_shared<std::vector<PageItem>>();
    const auto text = [&](const char* s, double left, std::optional<double> number = {}) {
        PageItem item;
        item.text = QString::fromUtf8(s);
        // Each item is 30 mm wide and starts 40 mm after the last, so each one lands in a column
        // of its own.
        item.box = QRectF(left * kUnitsPerMm, 0, 30 * kUnitsPerMm, 5 * kUnitsPerMm);
        item.number = number;
        page->push_back(item);
    };
    text("a;b", 0);
    text("dijo \"sí\"", 40);
    text("dos\nlíneas", 80);
    // Printed with grouping, but carrying the number 1234.5, which the CSV writes as 1234,50.
    text("1.234,50", 120, 1234.5);
    text("Ñandú", 160);
    const PreparedReport report = PreparedReport::fromResolved(std::make_shared<OnePage>(*page));

    const struct {
        QVariantMap options;
        QByteArray line;
    } cases[] = {
        { {}, "\"a;b\";\"dijo \"\"s\xED\"\"\";dos l\xEDneas;1234,50;\xD1\x61nd\xFA\r\n" },
        { { { "ForcedQuotes", true } },
            "\"a;b\";\"dijo \"\"s\xED\"\"\";\"dos l\xEDneas\";\"1234,50\";\"\xD1\x61nd\xFA\"\r\n" },
        { { { "NoSysSymbols", false } },
            "\"a;b\";\"dijo \"\"s\xED\"\"\";\"dos\nl\xEDneas\";1234,50;\xD1\x61nd\xFA\r\n" },
        { { { "Separator", "," } },
            "a;b,\"dijo \"\"s\xED\"\"\",dos l\xEDneas,\"1234,50\",\xD1\x61nd\xFA\r\n" },
        { { { "OEMCodepage", true } },
            "\"a;b\";\"dijo \"\"s\xA1\"\"\";dos l\xA1neas;1234,50;\xA5\x61nd\xA3\r\n" },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ExportJob job;
        job.report = &report;
        job.pages = { 0 };
        job.fileName = dir.filePath(QStringLiteral("celdas.csv"));
        job.options = withDefaults(kCsv, c.options);
        ASSERT_TRUE(kCsv.write(job));
        EXPECT_EQ(fileBytes(job.fileName), c.line) << c.options.keys().join(u',').toStdString();
    }

    // An empty separator, a quote or a newline is refused with an Error, and no file is created.
    for (const char* bad : { "", "\"", "\n" }) {
        ExportJob job;
        job.report = &report;
        job.pages = { 0 };
        QTemporaryDir dir;
        job.fileName = dir.filePath(QStringLiteral("celdas.csv"));
        job.options = withDefaults(kCsv, { { QStringLiteral("Separator"), QString::fromUtf8(bad) } });
        EXPECT_THROW(kCsv.write(job), Error) << bad;
        EXPECT_FALSE(QFile::exists(job.fileName));
    }
}

TEST(SheetExports, XmlCellsAreTyped)
{
    QTemporaryDir dir;
    // The Creator option becomes the document's author.
    const QString xml = storedText(kXml, writeListing(kXml, dir, { { "Creator", "Quelvar" } }));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Data ss:Type=\"Number\">1234567.89</Data>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Author>Quelvar</Author>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Worksheet ss:Name=\"Ventas por canal\">")));
    // xmllint with --noout prints nothing for a well-formed file.
    EXPECT_EQ(runTool(QStringLiteral("xmllint"),
                  { QStringLiteral("--noout"), dir.filePath(QStringLiteral("ventas.xml")) }),
        QString());
}

TEST(SheetExports, OdsCellsAreTypedAndThePackageIsValid)
{
    QTemporaryDir dir;
    const QString path = writeListing(kOds, dir, { { "Creator", "Quelvar" } });
    const QString content = storedText(kOds, path);
    // The cell stores the number with a point and shows the formatted text.
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(
        "office:value-type=\"float\" office:value=\"1234567\\.89\"><text:p>1\\.234\\.567,89<"))));
    // The number keeps its look: two decimals and thousands separators.
    EXPECT_TRUE(content.contains(QStringLiteral("number:decimal-places=\"2\" number:min-decimal-places=\"2\" "
                                                "number:min-integer-digits=\"1\" number:grouping=\"true\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("<table:table table:name=\"Ventas por canal\"")));
    const QString meta
        = runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("meta.xml") });
    EXPECT_TRUE(meta.contains(QStringLiteral("<dc:creator>Quelvar</dc:creator>"))) << meta.toStdString();
    // The mimetype first and stored, as ODF requires.
    EXPECT_EQ(fileBytes(path).mid(30, 8 + 46), "mimetypeapplication/vnd.oasis.opendocument.spreadsheet");
    for (const char* part : { "content.xml", "styles.xml", "meta.xml" }) {
        const QString xml
            = runTool(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QString::fromUtf8(part) });
        // Each part is written to a file of its own so that xmllint can check it.
        QFile file(dir.filePath(QString::fromUtf8(part)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        file.close();
        EXPECT_EQ(
            runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file.fileName() }), QString())
            << part;
    }
}

TEST(SheetExports, XlsxNumbersOrTextsAndPageBreaks)
{
    QTemporaryDir dir;
    const QString path = writeListing(kXlsx, dir);
    const QString sheet = storedText(kXlsx, path);
    // A number cell holds a reference, a style and the value with a point.
    EXPECT_TRUE(sheet.contains(
        QRegularExpression(QStringLiteral("<c r=\"[A-Z]+[0-9]+\" s=\"[0-9]+\"><v>1234567\\.89</v></c>"))));
    // Numbers with a point whatever the user's locale, or Excel finds the file damaged.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("=\"[0-9]+,[0-9]+\"|<v>[^<]*,"))));
    // A break before every page but the first.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<rowBreaks count=\"2\" manualBreakCount=\"2\">")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(
        QRegularExpression(QStringLiteral("<pageSetup paperSize=\"1\"[^>]* orientation=\"landscape\""))));

    const QString asText
        = storedText(kXlsx, writeListing(kXlsx, dir, { { "AsText", true }, { "PageBreaks", false } }));
    EXPECT_FALSE(asText.contains(QStringLiteral("<v>1234567.89</v>")));
    EXPECT_TRUE(asText.contains(QString::fromUtf8(ExportListing::kGrandTotalText)));
    EXPECT_FALSE(asText.contains(QStringLiteral("<rowBreaks")));
}

TEST(SheetExports, XlsxCellsHoldNoMoreThanExcelTakes)
{
    PageItem item;
    // 40000 characters, longer than the 32767 a cell holds.
    item.text = QString(40000, u'x');
    item.box = QRectF(0, 0, 200, 20);
    const PreparedReport report
        = PreparedReport::fromResolved(std::make_shared<OnePage>(std::vector { item }));
    QTemporaryDir dir;
    ExportJob job;
    job.report = &report;
    job.pages = { 0 };
    job.fileName = dir.filePath(QStringLiteral("largo.xlsx"));
    job.options = withDefaults(kXlsx, {});
    ASSERT_TRUE(kXlsx.write(job));
    const QString sheet = storedText(kXlsx, job.fileName);
    // The cell is cut to exactly 32767 characters.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>") + QString(32767, u'x') + QStringLiteral("</t>")));
}

TEST(SheetExports, OnlyTheChosenPages)
{
    for (const ExportFormat* format : sheetFormats()) {
        QTemporaryDir dir;
        // Only the second page is exported, so only its footer appears, and the client, which is
        // on another page, is absent.
        const QString text = storedText(*format, writeListing(*format, dir, {}, { 1 }));
        EXPECT_TRUE(text.contains(QStringLiteral("Pág: 2 / 3"))) << format->id().toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Pág: 1 / 3"))) << format->id().toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Pág: 3 / 3"))) << format->id().toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(ExportListing::kClient))) << format->id().toStdString();
    }
}

TEST(SheetExports, RowsBeyondASheetGoOnTheNextOne)
{
    const struct {
        const ExportFormat* format;
        const char* sheetStart;
    } cases[] = {
        { &kOds, "<table:table " },
        { &kXml, "<Worksheet " },
        { &kXlsx, "<worksheet " },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // At 30 rows per sheet, the listing needs three sheets.
        const QString text = storedText(*c.format, writeListing(*c.format, dir, { { "RowsCount", "30" } }));
        // Each page has fewer rows than that, two do not fit together.
        EXPECT_EQ(text.count(QString::fromUtf8(c.sheetStart)), 3) << c.format->id().toStdString();
        // The third sheet takes the name with "(3)", which the workbook's worksheet XML does not
        // hold.
        EXPECT_TRUE(text.contains(QStringLiteral("Ventas por canal (3)")) || c.format->id() == u"xlsx")
            << c.format->id().toStdString();

        ExportJob job = exportJob(*c.format, dir.filePath(QStringLiteral("mal.") + c.format->extension()));
        // A row count that is not a number is refused with an Error about rows per sheet.
        job.options[QStringLiteral("RowsCount")] = QStringLiteral("treinta");
        try {
            c.format->write(job);
            ADD_FAILURE() << "accepted rows per sheet \"treinta\"";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("filas por hoja"))) << e.message().toStdString();
        }
    }
}

TEST(SheetExports, ACancelledOrFailedExportLeavesTheExistingFile)
{
    for (const ExportFormat* format : sheetFormats()) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir dir;
        // A file already at the target path, holding "lo que había".
        const QString path = existingTarget(dir.path(), *format);
        ASSERT_FALSE(path.isEmpty());

        // Cancelled while the columns are measured, and while the second page is written.
        for (int stop : { 1, 4 }) {
            ExportJob job = exportJob(*format, path);
            // The export goes on while done is below stop; stop 1 refuses at the first report with
            // done of 1, stop 4 at the fourth.
            job.progress = [stop](int done, int) { return done < stop; };
            EXPECT_FALSE(format->write(job)) << stop;
            EXPECT_EQ(fileBytes(path), "lo que había");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                QStringList { QFileInfo(path).fileName() });
        }

        // A disk that fills up.
        try {
            // The limit applies only inside this try block, so the checks below can read the file.
            FileSizeLimit limit(2048);
            format->write(exportJob(*format, path));
            ADD_FAILURE() << "wrote past the size limit";
        } catch (const Error& e) {
            EXPECT_EQ(e.message().toStdString(),
                QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                    .arg(QDir::toNativeSeparators(path), qt_error_string(EFBIG))
                    .toStdString());
        }
        // After the cancelled and failed writes, the old file is unchanged, and it is the only
        // file in the directory.
        EXPECT_EQ(fileBytes(path), "lo que había");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(path).fileName() });
    }
}

} // namespace
