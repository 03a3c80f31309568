// The two text exports read back byte by byte: the matrix-printer file with its columns and form
// feeds, the plain text in reading order, their code pages, and the grid both stand on.
#include "error.h"
#include "export_fixture.h"
#include "file_faults.h"
#include "prn_format.h"
#include "text_encoding.h"
#include "text_grid.h"
#include "txt_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// The fixture's texts in Windows-1252 and in code page 850, written out byte by byte.
const QByteArray kClientAnsi = "Mu\xF1oz Pe\xF1"
                               "a \xD1";
const QByteArray kClientOem = "Mu\xA4oz Pe\xA4"
                              "a \xA5";
const QByteArray kCentreAnsi = "Almac\xE9n Centro";
const QByteArray kCentreOem = "Almac\x82n Centro";

// Writes the export to "ventas.<extension>" in a temporary directory, with the given options added
// over those of `exportJob`. The pages are replaced only when a list is given. The bytes are read
// before the directory goes away at return.
QByteArray exported(const ExportFormat& format, const QVariantMap& options = {}, std::vector<int> pages = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ventas.") + format.extension());
    ExportJob job = exportJob(format, path);
    for (auto i = options.begin(); i != options.end(); ++i)
        job.options.insert(i.key(), i.value());
    if (!pages.empty())
        job.pages = pages;
    EXPECT_TRUE(format.write(job));
    return fileBytes(path);
}

// Every line, the last included, must end in CR LF. Splitting "a\r\nb\r\n" on '\n' gives "a\r",
// "b\r" and "", so the trailing empty piece is dropped and each '\r' is chopped, leaving "a" and
// "b".
QList<QByteArray> linesOf(const QByteArray& page)
{
    QList<QByteArray> lines = page.split('\n');
    EXPECT_TRUE(lines.back().isEmpty()) << "the last line has no line end";
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << "a line ends without CR LF: " << line.toStdString();
        line.chop(1);
    }
    return lines;
}

qsizetype leadingSpaces(const QByteArray& line)
{
    qsizetype n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

// Where the amounts of the Total column start: the same on every data line of every page.
std::set<qsizetype> totalColumns(const QByteArray& file)
{
    std::set<qsizetype> columns;
    // Pages split on form feeds. Lines holding "Cliente " or the fixture's client name count as
    // data lines, and each contributes the position just after its last blank: a last blank at 40
    // puts the amount at 41.
    for (const QByteArray& page : file.split('\f')) {
        for (const QByteArray& line : linesOf(page)) {
            if (line.contains("Cliente ") || line.contains(kClientAnsi))
                columns.insert(line.lastIndexOf(' ') + 1);
        }
    }
    return columns;
}

TEST(MatrixPrinterText, PagesOnAGridWithTheirColumnsLinedUpAndAFormFeedBetween)
{
    PrnFormat prn;
    const QByteArray file = exported(prn);
    const QList<QByteArray> pages = file.split('\f');
    // Three pages give two form feeds, none after the last page.
    ASSERT_EQ(pages.size(), 3) << "a form feed between pages, none after the last";
    EXPECT_TRUE(pages[0].contains(kClientAnsi));
    EXPECT_TRUE(pages[0].contains(kCentreAnsi));
    EXPECT_TRUE(pages[1].contains("Tienda Norte"));
    EXPECT_FALSE(pages[0].contains("1.234.567,89"));
    EXPECT_FALSE(pages[1].contains("1.234.567,89"));
    EXPECT_TRUE(pages[2].contains("1.234.567,89"));
    EXPECT_TRUE(pages[2].contains("P\xE1g: 3 / 3"));

    // 1000 only starts the minimum above any line's length.
    qsizetype margin = 1000;
    for (const QByteArray& page : pages) {
        for (const QByteArray& line : linesOf(page)) {
            EXPECT_FALSE(line.trimmed().isEmpty()) << "no empty lines by default";
            EXPECT_FALSE(line.endsWith(' ')) << line.toStdString();
            margin = std::min(margin, leadingSpaces(line));
        }
    }
    EXPECT_EQ(margin, 0) << "the page's left margin is not written as blanks by default";

    // Every data line has its total where the header has "Total", on every page.
    const std::set<qsizetype> totals = totalColumns(file);
    // The header line is also among the lines collected, so a single position means it and every
    // data line agree.
    ASSERT_EQ(totals.size(), 1u);
    const QList<QByteArray> first = linesOf(pages[0]);
    const auto header = std::find_if(
        first.begin(), first.end(), [](const QByteArray& l) { return l.contains("Cliente "); });
    ASSERT_NE(header, first.end());
    EXPECT_EQ(header->lastIndexOf("Total"), *totals.begin()) << header->toStdString();
    // Nothing pushed a column aside: the client's name starts where "Cliente" does on each line.
    const qsizetype clientColumn = header->indexOf("Cliente");
    for (const QByteArray& line : first) {
        // Every other line holding "Cliente " must place it at the header's column.
        if (line.contains("Cliente ") && line != *header) {
            EXPECT_EQ(line.indexOf("Cliente "), clientColumn) << line.toStdString();
        }
    }
}

TEST(MatrixPrinterText, EachOptionChangesTheFileAsItsLabelSays)
{
    PrnFormat prn;
    const QByteArray plain = exported(prn);
    // Baselines from the default export: the first page's line count and the Total column
    // position.
    const qsizetype plainLines = linesOf(plain.split('\f')[0]).size();
    const qsizetype plainTotal = *totalColumns(plain).begin();
    // The doubled height is compared against an export that also keeps empty lines, since that
    // case turns them on.
    const QByteArray withEmpty = exported(prn, { { "EmptyLines", true } });

    const struct {
        const char* what;
        QVariantMap options;
        std::function<void(const QByteArray&)> check;
    } cases[] = {
        { "code page 850", { { "OEMCodepage", true } },
            [](const QByteArray& f) {
                EXPECT_TRUE(f.contains(kClientOem));
                EXPECT_TRUE(f.contains(kCentreOem));
                EXPECT_FALSE(f.contains(kClientAnsi));
            } },
        { "no page breaks", { { "PageBreaks", false } },
            [](const QByteArray& f) {
                EXPECT_FALSE(f.contains('\f'));
                EXPECT_TRUE(f.contains("P\xE1g: 1 / 3"));
                EXPECT_TRUE(f.contains("P\xE1g: 3 / 3"));
            } },
        { "empty lines kept", { { "EmptyLines", true } },
            [&](const QByteArray& f) {
                EXPECT_TRUE(f.contains("\r\n\r\n"));
                EXPECT_GT(linesOf(f.split('\f')[0]).size(), plainLines + 10);
            } },
        { "left margin kept", { { "LeadSpaces", true } },
            [](const QByteArray& f) {
                qsizetype margin = 1000;
                for (const QByteArray& line : linesOf(f.split('\f')[0]))
                    margin = std::min(margin, leadingSpaces(line));
                EXPECT_GE(margin, 3);
            } },
        { "twice as wide", { { "ScaleWidth", 5 } },
            [&](const QByteArray& f) {
                const std::set<qsizetype> totals = totalColumns(f);
                ASSERT_EQ(totals.size(), 1u);
                // Widening doubles the Total column's position, give or take 3 characters.
                EXPECT_NEAR(double(*totals.begin()), 2.0 * double(plainTotal), 3);
            } },
        { "twice as high", { { "EmptyLines", true }, { "ScaleHeight", 5 } },
            [&](const QByteArray& f) {
                EXPECT_NEAR(double(linesOf(f.split('\f')[0]).size()),
                    2.0 * double(linesOf(withEmpty.split('\f')[0]).size()), 4);
            } },
    };
    for (const auto& c : cases) {
        // Names the case in any failure inside its check.
        SCOPED_TRACE(c.what);
        c.check(exported(prn, c.options));
    }
}

TEST(PlainText, ThePageTextsInReadingOrderWithoutEmptyLines)
{
    TxtFormat txt;
    const QByteArray file = exported(txt);
    EXPECT_FALSE(file.contains('\f'));
    const QList<QByteArray> lines = linesOf(file);
    for (const QByteArray& line : lines) {
        // No line is empty, and none starts, ends or holds two blanks in a row: texts on a line
        // are joined by single blanks.
        EXPECT_FALSE(line.isEmpty());
        EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ') || line.contains("  ")) << line.toStdString();
    }
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines[0],
        "Compa\xF1\xED"
        "a Comercializadora Andina S.A.S.");
    EXPECT_EQ(lines[1], "Listado de ventas por canal");
    EXPECT_EQ(lines[3], "Canal Nombre");
    EXPECT_EQ(lines[4], "Pref. N\xFAmero Fecha Cliente Cant. Subtotal I.V.A. Total");
    EXPECT_EQ(lines[5], "3 " + kCentreAnsi);
    EXPECT_TRUE(lines.contains("FV 000002 3/05/2011 " + kClientAnsi + " 1,00 100,00 ,00 100,00"));
    EXPECT_TRUE(lines.contains("7 Tienda Norte 1.231.567,89 0,00 1.231.567,89"));
    // The grand total follows the last channel's and comes before the last page's footer.
    const qsizetype grand = lines.indexOf("1.234.567,89 0,00 1.234.567,89");
    ASSERT_GT(grand, 0);
    EXPECT_EQ(lines[grand - 1], "7 Tienda Norte 1.231.567,89 0,00 1.231.567,89");
    // The footer of the last page follows the grand total directly.
    EXPECT_EQ(lines[grand + 1], "QUELvar 1/06/2011,14:05 P\xE1g: 3 / 3");
    EXPECT_EQ(lines.back(), "Impreso por:");

    EXPECT_TRUE(exported(txt, { { "OEMCodepage", true } }).contains("FV 000002 3/05/2011 " + kClientOem));
    EXPECT_TRUE(exported(txt, { { "EmptyLines", true } }).contains("\r\n\r\n"));
}

TEST(TextFormats, OnlyThePagesAsked)
{
    PrnFormat prn;
    TxtFormat txt;
    for (const ExportFormat* format : std::initializer_list<const ExportFormat*> { &prn, &txt }) {
        SCOPED_TRACE(format->id().toStdString());
        // Page indexes start at 0, so `{ 1 }` exports only the second page. Its page number still
        // counts all three pages.
        const QByteArray second = exported(*format, {}, { 1 });
        EXPECT_FALSE(second.contains('\f'));
        EXPECT_TRUE(second.contains("P\xE1g: 2 / 3"));
        EXPECT_FALSE(second.contains("P\xE1g: 1 / 3"));
        EXPECT_FALSE(second.contains(kClientAnsi));
        EXPECT_FALSE(second.contains("1.234.567,89"));

        const QByteArray firstAndLast = exported(*format, {}, { 0, 2 });
        // Only the matrix-printer file puts a form feed between exported pages, one for two pages;
        // the plain text has none.
        EXPECT_EQ(firstAndLast.count('\f'), format == &prn ? 1 : 0);
        EXPECT_TRUE(firstAndLast.contains(kClientAnsi));
        EXPECT_TRUE(firstAndLast.contains("1.234.567,89"));
        EXPECT_FALSE(firstAndLast.contains("P\xE1g: 2 / 3"));
    }
}

TEST(TextFormats, CancelOrAFullDiskLeavesTheExistingFileAsItWas)
{
    PrnFormat prn;
    TxtFormat txt;
    for (const ExportFormat* format : std::initializer_list<const ExportFormat*> { &prn, &txt }) {
        SCOPED_TRACE(format->id().toStdString());
        QTemporaryDir dir;
        const QString path = existingTarget(dir.path(), *format);
        ASSERT_FALSE(path.isEmpty());
        const QStringList only { QFileInfo(path).fileName() };

        ExportJob job = exportJob(*format, path);
        int asked = 0;
        // The first call, with `done` at 0, lets the write go on; the second refuses it, hence two
        // calls.
        job.progress = [&](int done, int) {
            ++asked;
            return done < 1;
        };
        EXPECT_FALSE(format->write(job));
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(fileBytes(path), "lo que había");
        // Hidden files are listed too, so any leftover from the cancelled write would show here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), only);

        // Without a callback nothing cancels; inside `full`'s scope the write must end in an
        // `Error`, not a return.
        job.progress = {};
        try {
            FileSizeLimit full(1000);
            format->write(job);
            ADD_FAILURE() << "wrote past a full disk";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo escribir el archivo \"")))
                << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path), "lo que había");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), only);
    }
}

// Unlike the sheet tests' `text`, this takes its box directly in report units, with no millimetre
// conversion.
PageItem text(QRectF box, const char* content, HAlign align = HAlign::Left)
{
    PageItem item;
    item.box = box;
    item.text = QString::fromUtf8(content);
    item.hAlign = align;
    return item;
}

// Each text shows as "row:column:text".
QStringList shown(const std::vector<GridLine>& lines)
{
    QStringList out;
    for (const GridLine& line : lines) {
        for (const GridText& t : line.texts)
            out.push_back(QStringLiteral("%1:%2:%3").arg(line.row).arg(t.column).arg(t.text));
    }
    return out;
}

TEST(TextGrid, TextsTakeTheirBoxesPlacesAndNeverCoverEachOther)
{
    // Cells of 10 × 20 units; the default font's lines are about 15 units high.
    const CharacterCell cell { 10, 20 };
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.box = QRectF(0, 0, 500, 0);
    PageItem fill;
    fill.kind = PageItem::Kind::Fill;
    fill.box = QRectF(0, 0, 500, 100);

    const struct {
        const char* what;
        std::vector<PageItem> items;
        QStringList expected;
    } cases[] = {
        { "alignment in the box",
            { text({ 0, 0, 50, 20 }, "izq"), text({ 100, 0, 50, 20 }, "der", HAlign::Right),
                text({ 200, 0, 60, 20 }, "ce", HAlign::Center) },
            { "0:0:izq", "0:12:der", "0:22:ce" } },
        { "a long text pushes the next one instead of covering it",
            { text({ 0, 0, 30, 20 }, "abcdefgh"), text({ 40, 0, 30, 20 }, "Z"),
                text({ 200, 0, 30, 20 }, "lejos") },
            { "0:0:abcdefgh", "0:9:Z", "0:20:lejos" } },
        { "a right-aligned text that does not fit runs to the left, not over its neighbour",
            { text({ 0, 0, 30, 20 }, "ab"), text({ 40, 0, 30, 20 }, "123456789", HAlign::Right) },
            { "0:0:ab", "0:3:123456789" } },
        { "texts a little apart in height share a line; lower ones keep their row",
            { text({ 0, 45, 50, 20 }, "abajo"), text({ 100, 6, 50, 20 }, "b"), text({ 0, 0, 50, 20 }, "a") },
            { "0:0:a", "0:10:b", "2:0:abajo" } },
        { "paragraphs on lines of their own", { text({ 0, 0, 50, 40 }, "uno\ndos") },
            { "0:0:uno", "1:0:dos" } },
        { "control characters and trailing blanks; blank texts, lines and fills leave nothing",
            { line, fill, text({ 0, 0, 50, 20 }, "a\tb\fc  "), text({ 100, 0, 50, 20 }, "  "),
                text({ 0, 60, 50, 20 }, "") },
            { "0:0:a b c" } },
    };
    for (const auto& c : cases) {
        PreparedPage page;
        page.size = QSizeF(500, 300);
        page.items = c.items;
        // A new grid for each case, so no case sees another's texts.
        TextGrid grid(cell);
        // Cells are 10 units wide and 20 high. "der", right-aligned in 100–150 (columns 10–15),
        // ends at column 15 and so starts at 12; "ce" centred in 200–260 starts at 22. "Z" is
        // pushed to column 9, one blank after the 8 letters before it. "123456789" would start at
        // -2 and stops at 3, one blank after "ab". "abajo" at 45 units lands in row 2.
        EXPECT_EQ(shown(grid.lines(page)).join(u' ').toStdString(), c.expected.join(u' ').toStdString())
            << c.what;
    }
}

TEST(TextEncoding, BothCodePagesHoldTheSpanishLettersAndMarkWhatTheyLack)
{
    const struct {
        const char* text;
        QByteArray ansi;
        QByteArray oem;
    } cases[] = {
        { "Ñandú ñ",
            "\xD1"
            "and\xFA \xF1",
            "\xA5"
            "and\xA3 \xA4" },
        { "¿Qué? ¡Sí! ü º", "\xBFQu\xE9? \xA1S\xED! \xFC \xBA", "\xA8Qu\x82? \xADS\xA1! \x81 \xA7" },
        { "€ 5", "\x80 5", "? 5" },
        { "─│", "??", "\xC4\xB3" },
        { "中", "?", "?" },
    };
    // The second argument selects code page 850. A character the chosen code page lacks comes out
    // as '?': '€' only in the first, the box-drawing characters only in the second, and '中' in
    // neither.
    for (const auto& c : cases) {
        EXPECT_EQ(encodeText(QString::fromUtf8(c.text), false), c.ansi) << c.text;
        EXPECT_EQ(encodeText(QString::fromUtf8(c.text), true), c.oem) << c.text;
    }
    // The charset names for the two code pages, Windows-1252 and IBM850.
    EXPECT_EQ(textCharset(false), "windows-1252");
    EXPECT_EQ(textCharset(true), "IBM850");
}

} // namespace
