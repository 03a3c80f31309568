// Rich-text objects: what the RTF reader keeps of good and damaged sources, that HTML reaches
// nothing outside the template, and the texts a filled object resolves into.
#include "engine.h"
#include "painter.h"
#include "rich_text.h"
#include "sales_fixture.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>
#include <set>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// A fixed English (US) locale, so the "%2.2n" format prints 1469.06 as "1,469.06" with a comma for
// thousands.
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);
// Opaque ARGB colours compared with each text item's colour; kRed and kBlue are entries 1 and 2 of
// the RTF colour table, which \cf1 and \cf2 select.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

// One page whose data band holds one rich-text object at (10, 4) in the band, 300 × `height` units.
ReportDefinition richReport(const QString& source, double height = 40, DisplayFormat format = {})
{
    ReportObject rich;
    rich.kind = ObjectKind::RichText;
    rich.name = QStringLiteral("Nota");
    rich.left = 10;
    rich.top = 4;
    rich.width = 300;
    rich.height = height;
    rich.richText = source;
    rich.displayFormat = format;
    // 16 pixels equal the 12 points of \fs24 in the RTF cases, so runs print at the same size
    // whether the size comes from RTF or from this font.
    rich.font.pixelHeight = 16;
    // Only the bottom edge is framed, which gives the single Line item checked at the end of the
    // page's items.
    rich.frame.bottom = true;
    Band band;
    band.kind = BandKind::MasterData;
    band.name = QStringLiteral("Datos");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.width = 400;
    // The band is 10 units taller than the object, so band instances are height + 10 apart: with a
    // height of 60, the second copy sits 70 units below the first.
    band.height = height + 10;
    band.objects.push_back(rich);
    ReportPage page;
    // The page margins are in millimetres; objectBox turns them into units with kUnitsPerMm.
    page.marginLeft = page.marginTop = 10;
    page.bands.push_back(band);
    ReportDefinition definition;
    definition.datasets = QStringList { QStringLiteral("frxDBDataset1") };
    definition.pages.push_back(page);
    return definition;
}

// Binds the one dataset under the name that the band and the fields use, and formats everything in
// kEnUs.
PrepareResult prepare(const ReportDefinition& definition, const Dataset& sales)
{
    PrepareOptions options;
    options.locale = kEnUs;
    return prepareReport(definition, { { QStringLiteral("frxDBDataset1"), &sales } }, options);
}

// Keeps the text items in page order and drops the others, such as the frame's line.
std::vector<PageItem> textItems(const PreparedPage& page)
{
    std::vector<PageItem> texts;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text)
            texts.push_back(item);
    }
    return texts;
}

// The object's box on the page: margins of 10 mm plus its place in the band.
QRectF objectBox(double height = 40) { return { 10 * kUnitsPerMm + 10, 10 * kUnitsPerMm + 4, 300, height }; }

// One expected run: its text, whether it is bold, and its colour.
struct Piece {
    QString text;
    bool bold;
    QRgb color;
};

TEST(RichText, RtfAndHtmlPrintTheirRunsWithTheFieldFilledInTheFormatOfItsRun)
{
    const auto sales = salesDataset(
        { Sale { .nombre = QStringLiteral("Ana María"), .total = QStringLiteral("1469.06") } });
    // Used only by the second case. It turns the field's 1469.06 into "1,469.06".
    const DisplayFormat money { DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n") };
    // A shared RTF header: Arial is \f0 and the default through \deff0, colour entries 1 and 2 are
    // red and blue, and \fs24 sets 12 points.
    const QString rtfHead = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
        "Roman;}}{\\colortbl "
        ";\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\f0\\fs24 ");
    // Each case gives a source, the object's display format and the runs the filled object must
    // split into.
    const struct {
        const char* name;
        QString source;
        DisplayFormat format;
        std::vector<Piece> pieces;
    } cases[] = {
        { "rtf",
            rtfHead
                + QStringLiteral(
                    "Cliente: \\b\\cf1 [frxDBDataset1.\"NOMBRE\"]\\b0\\cf0  en canal \\'e1\\par}"),
            {},
            { { "Cliente: ", false, kBlack }, { "Ana María", true, kRed },
                { " en canal á", false, kBlack } } },
        { "rtf, a field split across runs takes its opening bracket's format",
            rtfHead + QStringLiteral("{\\cf2 Total [}{\\b <frxDBDataset1.\"TOTAL\">]} \\u8364?\\par}"), money,
            { { "Total 1,469.06", false, kBlue }, { " €", false, kBlack } } },
        { "html",
            QStringLiteral("<html><body><p style=\"margin:0\">Cliente: <b><span style=\"color:#ff0000\">"
                           "[frxDBDataset1.\"NOMBRE\"]</span></b> en canal á</p></body></html>"),
            {},
            { { "Cliente: ", false, kBlack }, { "Ana María", true, kRed },
                { " en canal á", false, kBlack } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PrepareResult r = prepare(richReport(c.source, 40, c.format), *sales);
        EXPECT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
        ASSERT_EQ(r.report.pageCount(), 1);
        const PreparedPage page = r.report.page(0);
        const std::vector<PageItem> texts = textItems(page);
        // One text item per run: the field's value stays inside its run instead of standing as a
        // piece of its own.
        ASSERT_EQ(texts.size(), c.pieces.size());
        const QRectF box = objectBox();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            const PageItem& t = texts[i];
            EXPECT_EQ(t.text, c.pieces[i].text);
            EXPECT_EQ(t.font.bold, c.pieces[i].bold);
            EXPECT_EQ(t.color, c.pieces[i].color);
            // Every run prints in Arial, including the HTML case, whose source names no font.
            EXPECT_EQ(t.font.family, QStringLiteral("Arial"));
            // The pieces are already laid out, so the painter must not wrap any of them again.
            EXPECT_FALSE(t.wordWrap);
            // One line, each piece after the one before, all inside the box less its gaps.
            EXPECT_TRUE(box.adjusted(2, 1, -2, -1).contains(t.box)) << t.box.x() << ' ' << t.box.y();
            // Each piece starts where the one before ends and shares its bottom edge, within 0.01
            // units.
            if (i > 0) {
                EXPECT_NEAR(t.box.left(), texts[i - 1].box.right(), 0.01);
                EXPECT_NEAR(t.box.bottom(), texts[i - 1].box.bottom(), 0.01);
            }
        }
        // The first piece starts 2 units inside the box, the same horizontal gap that the
        // containment check above allows.
        EXPECT_NEAR(texts.front().box.left(), box.left() + 2, 0.01);
        // 12 points are 16 pixels, whether the size came from RTF or from the object's font.
        EXPECT_EQ(texts.front().font.pixelHeight, 16);
        // The frame is drawn as a text object's.
        EXPECT_EQ(page.items.back().kind, PageItem::Kind::Line);
        // The frame's bottom line lies on the box's bottom edge.
        EXPECT_NEAR(page.items.back().box.top(), box.bottom(), 0.01);
    }
}

TEST(RichText, LinesBeyondTheBoxAreLeftOutAndEachBandInstanceFillsItsOwnCopy)
{
    const auto sales = salesDataset(
        { Sale { .nombre = QStringLiteral("Ana") }, Sale { .nombre = QStringLiteral("Beto") } });
    // Sixty words are more than three lines of a 300-unit box can hold, so later words must be
    // dropped; "palabra60" in particular never prints.
    QString words;
    for (int i = 1; i <= 60; ++i)
        words += QStringLiteral("palabra%1 ").arg(i);
    // \qj justifies the paragraph, and the field comes first, so each copy's first piece is its
    // sale's name.
    const QString source = QStringLiteral("{\\rtf1\\ansi\\qj [frxDBDataset1.\"NOMBRE\"] ") + words + u'}';
    const PrepareResult r = prepare(richReport(source, 60), *sales);
    ASSERT_EQ(r.report.pageCount(), 1);
    const std::vector<PageItem> texts = textItems(r.report.page(0));
    ASSERT_FALSE(texts.empty());
    const QRectF first = objectBox(60);
    // The second band instance is 70 units lower: the band height of 60 plus 10.
    const QRectF second = first.translated(0, 70);
    std::set<double> firstTops, secondTops;
    for (const PageItem& t : texts) {
        EXPECT_TRUE(first.contains(t.box) || second.contains(t.box))
            << t.text.toStdString() << " at " << t.box.y();
        (first.contains(t.box) ? firstTops : secondTops).insert(t.box.top());
        EXPECT_NE(t.text, QStringLiteral("palabra60"));
    }
    EXPECT_EQ(texts.front().text, QStringLiteral("Ana"));
    // The first copy's pieces come first. If it has k pieces, texts[k] is the second copy's first
    // piece and must be "Beto".
    EXPECT_EQ(texts[std::size_t(std::count_if(texts.begin(), texts.end(),
                        [&](const PageItem& t) { return first.contains(t.box); }))]
                  .text,
        QStringLiteral("Beto"));
    // Three lines of 16-pixel text fit in the 58 units inside the gaps, in each copy.
    EXPECT_EQ(firstTops.size(), 3u);
    EXPECT_EQ(secondTops.size(), 3u);
    // Justified: the words of a full line are spread to its right edge.
    double right = 0;
    // Finds the right edge of the first copy's first line, found as the pieces that share the top
    // of texts.front().
    for (const PageItem& t : texts) {
        if (first.contains(t.box) && std::abs(t.box.top() - texts.front().box.top()) < 0.01)
            right = std::max(right, t.box.right());
    }
    // Within one unit of the box's right edge less its 2-unit gap.
    EXPECT_NEAR(right, first.right() - 2, 1);
}

TEST(RichText, HtmlListMarkersAndTableCellsPrintWhereTheLayoutPutsThem)
{
    // The source has no fields; one default sale only makes the band print once.
    const auto sales = salesDataset({ Sale {} });
    const PrepareResult r
        = prepare(richReport(QStringLiteral("<ul style=\"margin:0\"><li>uno</li></ul><ol><li>dos</li>"
                                            "</ol><table><tr><td>celda a</td><td>b</td></tr></table>"),
                      120),
            *sales);
    const std::vector<PageItem> texts = textItems(r.report.page(0));
    QStringList order;
    for (const PageItem& t : texts)
        order << t.text;
    // Each list marker is its own text item, placed before its item's text: a bullet for the
    // unordered list and "1." for the ordered one.
    ASSERT_EQ(order, QStringList({ "\u2022", "uno", "1.", "dos", "celda a", "b" }));
    const QRectF box = objectBox(120);
    // Indices 0 and 2 are the markers. Each one must lie left of its item's text, indented from
    // the box's left edge, and on the same bottom line.
    for (const std::size_t marker : { 0u, 2u }) {
        const QRectF m = texts[marker].box, item = texts[marker + 1].box;
        EXPECT_LT(m.right(), item.left());
        EXPECT_GT(m.left(), box.left());
        EXPECT_NEAR(m.bottom(), item.bottom(), 0.01);
    }
    // Cells side by side on one line, below the lists.
    EXPECT_NEAR(texts[5].box.top(), texts[4].box.top(), 0.01);
    // The second cell starts to the right of the first cell.
    EXPECT_GT(texts[5].box.left(), texts[4].box.right());
    // The table's first cell starts no higher than the bottom of the last list item, allowing 0.01
    // units.
    EXPECT_GT(texts[4].box.top(), texts[3].box.bottom() - 0.01);
}

TEST(RichText, AnUnclosedBracketOrABadExpressionPrintsTheTextAsWrittenAndSaysWhy)
{
    const auto sales = salesDataset({ Sale {} });
    // In the RTF case the bracket never closes, so the text prints with only its control words
    // removed. In the HTML case "1 +" is a bad expression, which the message quotes.
    const struct {
        QString source;
        QString printed;
        QString problem;
    } cases[] = {
        { QStringLiteral("{\\rtf1 Total [1 + \\b 2}"), QStringLiteral("Total [1 + 2"),
            QStringLiteral("falta «]»") },
        { QStringLiteral("<p style=\"margin:0\">Total [1 +]</p>"), QStringLiteral("Total [1 +]"),
            QStringLiteral("«[1 +]»") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const PrepareResult r = prepare(richReport(c.source), *sales);
        ASSERT_EQ(r.problems.size(), 1);
        // A problem is reported under the object's name, "Nota".
        EXPECT_TRUE(r.problems.front().startsWith(QStringLiteral("Nota: "))) << r.message().toStdString();
        EXPECT_TRUE(r.problems.front().contains(c.problem)) << r.message().toStdString();
        QString printed;
        // Joins all the pieces, so the check ignores how the text was split into runs.
        for (const PageItem& t : textItems(r.report.page(0)))
            printed += t.text;
        EXPECT_EQ(printed, c.printed);
    }
}

TEST(RichText, TheRtfReaderKeepsWhatADamagedOrUnusualSourceHolds)
{
    // 100000 nested groups, deeper than the reader goes: the case below expects only the outer "a"
    // and "b", with the innermost "x" dropped.
    const QString deep = QStringLiteral("{\\rtf1 a") + QString(100000, u'{') + u'x' + QString(100000, u'}')
        + QStringLiteral("b}");
    const struct {
        const char* name;
        QString source;
        QString text;
    } cases[] = {
        { "unclosed groups", QStringLiteral("{\\rtf1 Hola {\\b mundo"), QStringLiteral("Hola mundo") },
        { "extra closing braces", QStringLiteral("{\\rtf1 Hola}} mundo}"),
            QStringLiteral("Hola\u2029 mundo") },
        { "ends inside a control word", QStringLiteral("{\\rtf1 Hola \\b"), QStringLiteral("Hola ") },
        { "ends inside a hex escape", QStringLiteral("{\\rtf1 a\\'e"), QStringLiteral("ae") },
        { "bad hex escape", QStringLiteral("{\\rtf1 a\\'zzb}"), QStringLiteral("azzb") },
        { "unknown words and destinations", QStringLiteral("{\\rtf1 \\foo12 a{\\*\\bar b}c\\zz-3 d}"),
            QStringLiteral("acd") },
        { "skipped destinations",
            QStringLiteral(
                "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 89504e47}a{\\field{"
                "\\*\\fldinst HYPERLINK x}{\\fldrslt b}}}"),
            QStringLiteral("ab") },
        { "binary data", QStringLiteral("{\\rtf1 a{\\bin5 }}}}}b}c}"), QStringLiteral("abc") },
        { "binary data longer than the source", QStringLiteral("{\\rtf1 a\\bin99999999999 xyz}"),
            QStringLiteral("a") },
        { "negative binary length", QStringLiteral("{\\rtf1 a\\bin-5 b}"), QStringLiteral("ab") },
        { "code page and escapes", QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 \\'e1\\'80\\\\\\{\\}\\~x}"),
            QStringLiteral("á€\\{}\u00A0x") },
        { "another code page", QStringLiteral("{\\rtf1\\ansi\\ansicpg1251 \\'e1}"), QStringLiteral("б") },
        { "unicode with its stand-ins", QStringLiteral("{\\rtf1 \\u8364?\\uc2\\u8364xx y\\uc0\\u241 z}"),
            QStringLiteral("€€ yñz") },
        { "stand-in as a hex escape", QStringLiteral("{\\rtf1 \\u225\\'e1 b}"), QStringLiteral("á b") },
        { "a stand-in never crosses a group", QStringLiteral("{\\rtf1 {\\uc3\\u225}bc}"),
            QStringLiteral("ábc") },
        { "huge and negative unicode", QStringLiteral("{\\rtf1 \\u99999999999?x\\u-3913?}"),
            QStringLiteral("\uFFFDx\uF0B7") },
        { "surrogate pair and a lone half", QStringLiteral("{\\rtf1 \\u-10179?\\u-8704?.\\u-10179?}"),
            QStringLiteral("😀.\uFFFD") },
        { "nesting beyond the limit", deep, QStringLiteral("ab") },
        { "control characters and non-characters", QStringLiteral("{\\rtf1 a\\'00\\'1bb\\u-1?c\\'09d}"),
            QStringLiteral("ab\uFFFDc\td") },
        { "paragraphs, lines and tabs", QStringLiteral("{\\rtf1 a\\par b\\line c\\tab d\\par}"),
            QStringLiteral("a\u2029b\u2028c\td") },
        { "not even a group", QStringLiteral("{\\rtf"), QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case, even "{\\rtf" with no text, must still give a document.
        const auto document = richTextDocument(c.source);
        ASSERT_TRUE(document);
        // The raw text, since the plain text turns no-break spaces and line breaks into others.
        EXPECT_EQ(document->toRawText(), c.text);
    }
}

// Measures the deepest chain of nested tables by recursion over child frames, adding one at each
// frame that is a QTextTable. A table inside a table inside the root frame gives 2.
int tableDepth(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child));
    return deepest + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
}

// Qt takes time that grows steeply with nesting and size; such sources keep their text, or its
// beginning, in a document that Qt builds and lays out in little time.
TEST(RichText, SourcesTooDeepOrTooLargeForQtKeepTheirTextInAFlatterOrShorterDocument)
{
    // Five sources: 300 HTML tables and 300 lists, each opened inside the one before and never
    // closed, and 20000 repetitions each of an empty paragraph, a one-letter paragraph, and a bold
    // group followed by plain text.
    QString tables, lists, paragraphs = QStringLiteral("{\\rtf1 "), runs = QStringLiteral("{\\rtf1 "),
                           empty = QStringLiteral("{\\rtf1 ");
    for (int i = 0; i < 300; ++i) {
        tables += QStringLiteral("<table><tr><td>x");
        lists += QStringLiteral("<ul><li>y");
    }
    for (int i = 0; i < 20000; ++i) {
        empty += QStringLiteral("\\par ");
        paragraphs += QStringLiteral("p\\par ");
        runs += QStringLiteral("{\\b r}s");
    }
    const auto nestedTables = richTextDocument(tables);
    // Tables are cut to six levels deep, yet all 300 "x" remain.
    EXPECT_EQ(tableDepth(nestedTables->rootFrame()), 6);
    EXPECT_EQ(nestedTables->toPlainText().count(u'x'), 300);
    const auto nestedLists = richTextDocument(lists);
    EXPECT_EQ(nestedLists->toPlainText().count(u'y'), 300);
    const auto manyParagraphs = richTextDocument(paragraphs);
    // Of 20000 paragraphs only the first 8192 blocks are kept, beginning with the first "p".
    EXPECT_EQ(manyParagraphs->blockCount(), 8192);
    EXPECT_EQ(manyParagraphs->firstBlock().text(), QStringLiteral("p"));
    const auto manyRuns = richTextDocument(runs);
    // Empty paragraphs are held to the same 8192 blocks.
    EXPECT_EQ(richTextDocument(empty)->blockCount(), 8192);
    // Each repetition adds "rs", so 8192 characters are the first 4096 repetitions: the text is
    // cut, and its beginning is kept.
    EXPECT_EQ(manyRuns->toPlainText().size(), 8192);
    EXPECT_TRUE(manyRuns->toPlainText().startsWith(QStringLiteral("rsrs")));
}

TEST(RichText, RtfFormattingFollowsGroupsPlainAndParagraphProperties)
{
    // \qc and all four styles apply to "a". The group that turns them off, with font 1, \fs40 (20
    // points, since RTF sizes count half points) and colour 1, covers only "b". "c" gets the outer
    // styles back, and \plain clears them before "d".
    const auto document
        = richTextDocument(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fnil{\\*\\panose 0}Courier "
                                          "New;}}{\\colortbl;\\red0\\green128\\blue0;}"
                                          "\\qc\\b\\i\\ul\\strike a{\\b0\\i0\\ulnone\\strike0\\f1\\fs40\\cf1 "
                                          "b}c\\plain d\\par\\pard e\\qr\\par}"));
    QTextCursor cursor(document.get());
    // A cursor reports the format of the character before its position, hence position + 1.
    const auto formatAt = [&](int position) {
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    const QTextCharFormat a = formatAt(0), b = formatAt(1), c = formatAt(2), d = formatAt(3);
    EXPECT_TRUE(a.font().bold() && a.fontItalic() && a.fontUnderline() && a.fontStrikeOut());
    EXPECT_FALSE(b.font().bold() || b.fontItalic() || b.fontUnderline() || b.fontStrikeOut());
    EXPECT_EQ(b.fontPointSize(), 20);
    EXPECT_EQ(b.foreground().color(), QColor(0, 128, 0));
    // The \*\panose group inside the font entry does not become part of the name "Courier New".
    EXPECT_TRUE(b.fontFamilies().toStringList().contains(QStringLiteral("Courier New")));
    EXPECT_TRUE(c.font().bold() && c.fontUnderline());
    EXPECT_FALSE(d.font().bold() || d.fontUnderline());
    EXPECT_EQ(document->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // \pard goes back to the left, but \qr before the paragraph's end still counts for it.
    EXPECT_EQ(document->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The final \par closes the second paragraph and leaves no empty third block.
    EXPECT_EQ(document->blockCount(), 2);

    // Text without a font of its own takes the default font the header names.
    const auto byDefault = richTextDocument(
        QStringLiteral("{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}} x\\plain y}"));
    // Both "x" and "y" (the latter after \plain) take \deff1's Courier New, so \plain returns to
    // the header's default font, not to \f0.
    for (const int position : { 0, 1 }) {
        QTextCursor at(byDefault.get());
        at.setPosition(position + 1);
        EXPECT_EQ(
            at.charFormat().fontFamilies().toStringList(), QStringList { QStringLiteral("Courier New") });
    }
}

TEST(RichText, HtmlLoadsNoImageStyleSheetNorLinkedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("logo.png"));
    // The image and the style sheet really exist on disk, so a missing resource below means the
    // reader did not load it.
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(image));
    const QString css = dir.filePath(QStringLiteral("estilo.css"));
    QFile sheet(css);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("p { color: #ff0000 }");
    sheet.close();
    const QUrl imageUrl = QUrl::fromLocalFile(image);
    const auto document = richTextDocument(QStringLiteral(
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body><p>Hola "
        "<img src=\"%2\"><img src=\"/etc/passwd\"><a href=\"%3\">enlace</a></p></body></html>")
                                               .arg(QUrl::fromLocalFile(css).toString(), imageUrl.toString(),
                                                   QStringLiteral("file:///etc/passwd")));
    // Neither the image's file URL nor the absolute path is loaded as an image.
    EXPECT_FALSE(document->resource(QTextDocument::ImageResource, imageUrl).isValid());
    EXPECT_FALSE(
        document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/etc/passwd"))).isValid());
    EXPECT_FALSE(document->resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(css)).isValid());
    QTextCursor cursor(document.get());
    // Position 2 falls inside "Hola"; had the linked sheet been applied, this text would be red.
    cursor.setPosition(2);
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    // The text around the images and the link survives: it starts with "Hola " and ends with the
    // link's text.
    EXPECT_TRUE(document->toPlainText().startsWith(QStringLiteral("Hola ")));
    EXPECT_TRUE(document->toPlainText().endsWith(QStringLiteral("enlace")));
}

} // namespace
