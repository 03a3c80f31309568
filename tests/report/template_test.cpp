/*
 * Tests the report template file format and the rules for loading it. Definitions must survive
 * templateBytes then readTemplate unchanged, and must then be written again to the same bytes. The
 * listing templates are written to a folder without overwriting one that was edited.
 * ReportComponent::loadFromFile is checked on missing, truncated, unreadable and oversized files,
 * and readTemplate is checked on malformed input for bounded problems, time and values. The file
 * ends with the lookup rules of findObject and the line splitting of setText.
 */
#include "error.h"
#include "listing.h"
#include "report_component.h"
#include "template_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;

namespace {

// Every setting away from its default, and texts that XML cannot carry as they are.
ReportDefinition everythingSet()
{
    ReportDefinition d;
    // The printer name has non-ASCII quotes, and the script lines include an empty line and
    // leading spaces and a tab, which must come back exactly.
    d.settings
        = { "9.9", "Impresora «Sur»", ReportKind::DotMatrix, "PascalScript", { "", " begin\t", "end." } };
    // The second name holds & and <, which must be escaped in XML.
    d.datasets = { "frxDBDataset1", "Otro & <más>" };
    d.variables = { { "Tasa", "0.19 * 100" }, { "Nota", "'a\"b'" } };
    ReportObject t;
    t.name = "Texto";
    // These numbers test exact writing of doubles: a negative value, an exponent, 17 significant
    // digits, and 0.1 + 0.2, which is not exactly 0.3. The round trip compares with ==, so any
    // rounding would fail it.
    t.left = -4.25;
    t.top = 1e-7;
    t.width = 1234.5678901234567;
    t.height = 0.1 + 0.2;
    // Spaces at the ends, an empty line, a tab, a lone CR, U+2028, control characters, a lone high
    // surrogate, and text that looks like CDATA end and markup. XML 1.0 cannot carry several of
    // these literally, yet each must read back unchanged.
    t.lines = { "  espacios  ", "", "tab\there", QString("cr\rsolo"), QString::fromUtf16(u"sep\u2028línea"),
        QString("ctl") + QChar(1) + QChar(0x1F), QString("sur") + QChar(0xD800) + "rogado", "]]>&amp;<x/>" };
    // Every style flag is on, and the colour is a system colour rather than an RGB value.
    t.font = { "Arial Narrow", 11, true, true, true, true, Color::windowText(), CharacterSet::Ansi };
    t.fill = Color::fromRgb(0x123456);
    t.hAlign = HAlign::Justify;
    t.vAlign = VAlign::Bottom;
    t.wordWrap = false;
    t.clipped = false;
    t.centerInBand = true;
    t.expressions = false;
    t.gapX = 0;
    t.gapY = 3.5;
    t.frame = { true, false, true, true, 2.5, Color::none(), LineStyle::DashDot };
    t.displayFormat = { DisplayFormat::Kind::DateTime, "dd/mm/yyyy" };
    t.dataset = "frxDBDataset1";
    t.field = "NOMBRE";
    ReportObject l;
    l.kind = ObjectKind::Line;
    // An object name with a control character in it.
    l.name = QString("Línea") + QChar(2);
    l.width = 100;
    l.lineColor = Color::fromRgb(0xFF0000);
    l.lineWidth = 0.5;
    l.lineStyle = LineStyle::Dot;
    ReportObject code;
    code.kind = ObjectKind::Barcode;
    code.name = "Codigo";
    code.width = 200;
    code.height = 60;
    code.lines = { "[frxDBDataset1.\"NIT\"]" };
    code.barcode = { Symbology::Pdf417, false, 270, Color::fromRgb(0x000080) };
    code.fill = Color::fromRgb(0xFFFFFF);
    code.font.pixelHeight = 9;
    ReportObject rich;
    rich.kind = ObjectKind::RichText;
    rich.name = "Nota";
    rich.richText
        = QString("{\\rtf1\\ansi {\\b Total:} [SUM(<frxDBDataset1.\"TOTAL\">)]\\par\r\n}") + QChar(3);
    rich.frame.bottom = true;
    rich.gapX = 4;
    ReportObject cross;
    cross.kind = ObjectKind::CrossTab;
    cross.name = "PorDia";
    CrossTab& x = cross.crossTab;
    x.dataset = "frxDBDataset1";
    x.rowKeys = { "<frxDBDataset1.\"CANAL\">", "<frxDBDataset1.\"NOMBRE\">" };
    x.columnKeys = { "DAYOF(<frxDBDataset1.\"FECHA\">)" };
    // Three values with different functions; only the first has a display format, so the empty
    // format must also survive.
    x.values = { { "<frxDBDataset1.\"TOTAL\">", CrossFunction::Sum,
                     { DisplayFormat::Kind::Numeric, "%2.2n" } },
        { "1", CrossFunction::Count, {} }, { "<frxDBDataset1.\"TOTAL\">", CrossFunction::Maximum, {} } };
    x.totalColumn = false;
    x.rowHeight = 20.5;
    x.cellWidth = 64;
    // A zero width among the column widths must be kept, not dropped.
    x.columnWidths = { 40, 150, 0 };
    x.header.font.pixelHeight = 12;
    x.header.font.bold = true;
    x.header.fill = Color::fromRgb(0xDDDDDD);
    x.header.hAlign = HAlign::Center;
    x.total.font.bold = true;
    x.grid = { true, true, true, true, 0.5, Color::fromRgb(0x808080), LineStyle::Solid };
    Band b;
    b.kind = BandKind::GroupHeader;
    b.name = "GH";
    b.left = 1;
    b.top = 2;
    b.width = 3;
    b.height = 4;
    b.condition = "<frxDBDataset1.\"CODCAN\">";
    b.dataset = "x";
    b.rowCount = 7;
    // Each flag is set away from its default, and visible is false.
    b.startNewPage = b.keepTogether = b.stretch = b.reprintOnNewPage = true;
    b.visible = false;
    // Default-built objects, bands and pages placed between set ones check that all-default
    // entries keep their place in the order.
    b.objects = { t, l, ReportObject(), code, rich, cross };
    ReportPage p;
    p.name = "Hoja";
    p.paperCode = 9;
    p.paperWidth = 210.5;
    p.paperHeight = 297.25;
    p.orientation = Orientation::Landscape;
    p.marginLeft = 0;
    p.marginRight = 5.5;
    p.marginTop = 6.25;
    p.marginBottom = 100;
    p.bands = { b, Band() };
    d.pages = { p, ReportPage() };
    d.dataPages = { { "Data", 1000, 999.5 } };
    return d;
}

TEST(TemplateFile, WritesAndReadsBackWithoutLoss)
{
    // The default ReportDefinition checks that an empty definition survives too.
    for (const ReportDefinition& d : { salesListing(), salesListingWithDocumentType(), salesByChannelAndDay(),
             everythingSet(), ReportDefinition() }) {
        const QByteArray bytes = templateBytes(d);
        ReportDefinition back;
        EXPECT_EQ(readTemplate(bytes, back), QStringList()) << bytes.constData();
        EXPECT_TRUE(back == d) << bytes.constData();
        // Writing the read-back definition must give the very same bytes, so saving a loaded file
        // leaves it unchanged.
        EXPECT_EQ(templateBytes(back), bytes);
    }
}

TEST(TemplateFile, ListingTemplatesAreWrittenToTheFolder)
{
    QTemporaryDir dir;
    // This folder does not exist yet; the loads below succeed only if writeListingTemplates
    // creates it.
    const QString folder = dir.filePath("Facturacion/Reportes");
    writeListingTemplates(folder);
    const struct {
        const char* file;
        ReportDefinition expected;
    } files[] = {
        { "ventascanal.fr3", salesListing() },
        { "ventascanaldet.fr3", salesListingWithDocumentType() },
        { "ventasvendgr.fr3", salesListing() },
        { "ventascanalxdia.fr3", salesByChannelAndDay() },
    };
    for (const auto& f : files) {
        ReportComponent c;
        const LoadResult r = c.loadFromFile(folder + "/" + f.file);
        EXPECT_TRUE(r.fileExisted) << f.file;
        EXPECT_TRUE(r.problems.isEmpty()) << f.file;
        EXPECT_TRUE(c.definition == f.expected) << f.file;
    }
    // The detail listing shows the document type beside the client, the plain one does not.
    ReportDefinition detail = salesListingWithDocumentType(), plain = salesListing();
    ASSERT_NE(findTextObject(detail, u"frxDBDataset1NOMTIPO"), nullptr);
    EXPECT_EQ(findTextObject(detail, u"frxDBDataset1NOMTIPO")->field, "NOMTIPO");
    EXPECT_EQ(findTextObject(plain, u"frxDBDataset1NOMTIPO"), nullptr);

    // A folder path that runs through an existing file cannot be created, so an Error is thrown.
    EXPECT_THROW(writeListingTemplates(folder + "/ventascanal.fr3/sub"), Error);

    // Writing again keeps a template that was changed since.
    QFile edited(folder + "/ventasvendgr.fr3");
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("cambiada");
    edited.close();
    // The edited file holds "cambiada", which is not a template, and it must still be there after
    // the second write.
    writeListingTemplates(folder);
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), "cambiada");
}

class LoadRules : public ::testing::Test {
protected:
    // The preview values are set away from a fresh component's, and m_preview keeps a copy, so the
    // tests can check that loading never touches them.
    void SetUp() override
    {
        m_component.definition = salesListing();
        m_component.preview.zoom = 1.0;
        m_component.preview.settingsLocation = "\\Software\\Fast Reports";
        m_preview = m_component.preview;
    }
    // Each call overwrites the same file and returns its path.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath("plantilla.fr3");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    ReportComponent m_component;
    PreviewSettings m_preview;
};

TEST_F(LoadRules, AMissingFileLeavesAnEmptyDefinitionAndNoMessage)
{
    // A real template is loaded first, so the checks below show that a missing file resets the
    // definition and file name rather than only leaving them empty.
    m_component.loadFromFile(write(templateBytes(salesListing())));
    // A file that does not exist, a directory and an empty path each count as missing.
    for (const QString& missing : { m_dir.filePath("no-existe.fr3"), m_dir.path(), QString() }) {
        const LoadResult r = m_component.loadFromFile(missing);
        EXPECT_FALSE(r.fileExisted);
        EXPECT_TRUE(r.message(missing).isEmpty());
        EXPECT_TRUE(m_component.definition == ReportDefinition());
        EXPECT_TRUE(m_component.fileName().isEmpty());
        EXPECT_TRUE(m_component.preview == m_preview);
    }
}

TEST_F(LoadRules, ABrokenFileKeepsWhatWasReadAndReportsOnce)
{
    // Cut inside the third object of the data band: the settings, the title band and the two
    // objects before the cut stay; nothing after it is invented.
    QByteArray bytes = templateBytes(salesListing());
    // indexOf points at the object's name, and +5 cuts right after "frxDB", inside that name.
    bytes.truncate(bytes.indexOf("frxDBDataset1IVA") + 5);
    const QString path = write(bytes);
    const LoadResult r = m_component.loadFromFile(path);
    EXPECT_TRUE(r.fileExisted);
    ASSERT_EQ(r.problems.size(), 1) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.message(path).contains(path));
    EXPECT_EQ(m_component.fileName(), path);
    EXPECT_EQ(m_component.definition.settings.printer, "Por defecto");
    ASSERT_EQ(m_component.definition.pages.size(), 1u);
    const auto& bands = m_component.definition.pages[0].bands;
    ASSERT_EQ(bands.size(), 2u);
    // The title band was complete before the cut, so it keeps all its 15 objects.
    EXPECT_EQ(bands[0].objects.size(), 15u);
    EXPECT_EQ(bands[1].name, "MasterData1");
    EXPECT_EQ(bands[1].objects.size(), 2u);
    EXPECT_NE(findTextObject(m_component.definition, u"NomCia"), nullptr);
    EXPECT_EQ(findTextObject(m_component.definition, u"Usuario"), nullptr);
    EXPECT_TRUE(m_component.preview == m_preview);

    // Values it cannot use are named, the rest of the file is read.
    bytes = templateBytes(salesListing());
    // A negative size and an unknown attribute, together with the unknown element added below,
    // give the three expected problems.
    bytes.replace("size-px=\"32\"", "size-px=\"-3\" tamaño=\"1\"");
    bytes.replace("<band name=\"PageFooter1\"", "<banda/><band name=\"PageFooter1\"");
    m_component.loadFromFile(write(bytes));
    // Loading the same file twice and checking only the second result shows that problems are
    // counted per load, not collected across loads.
    const LoadResult again = m_component.loadFromFile(write(bytes));
    EXPECT_EQ(again.problems.size(), 3) << again.problems.join('\n').toStdString();
    EXPECT_NE(findTextObject(m_component.definition, u"Usuario"), nullptr);
    // The unusable size leaves 13, neither -3 nor the 32 that was replaced.
    EXPECT_EQ(findTextObject(m_component.definition, u"NomCia")->font.pixelHeight, 13);
}

TEST_F(LoadRules, AFileThatCannotBeOpenedIsAnError)
{
    // Root ignores file permissions, so this file could still be opened.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const QString path = write(templateBytes(salesListing()));
    // Write-only for the owner, so opening for reading fails; an Error is thrown and the
    // definition is left empty.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    EXPECT_THROW(m_component.loadFromFile(path), Error);
    EXPECT_TRUE(m_component.definition == ReportDefinition());
}

// For depth 2 this gives <report-definition><page><page></page></page></report-definition>.
QByteArray nested(int depth)
{
    return "<report-definition>" + QByteArray("<page>").repeated(depth)
        + QByteArray("</page>").repeated(depth) + "</report-definition>";
}

TEST(TemplateFile, HostileInputGivesProblemsNeverACrashOrAHang)
{
    const QByteArray listing = templateBytes(salesListing());
    // Each entity from b to j refers to the one before it three times, so &j; stands for 10·3⁹ =
    // 196830 characters.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" + QByteArray("&")
            + char(c - 1) + ";" + QByteArray("&") + char(c - 1) + ";\">";
    laughs += "]><report-definition><datasets><dataset name=\"&j;\"/></datasets></report-definition>";
    QByteArray many = "<report-definition><datasets>";
    many += QByteArray("<dataset/>").repeated(250000);
    many += "</datasets></report-definition>";
    QByteArray big = listing;
    // A comment of 17 MB of 'x' goes before the first page, beyond the 16 MB limit checked further
    // down.
    big.insert(big.indexOf("<page"), "<!--" + QByteArray(17 * 1024 * 1024, 'x') + "-->");

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty", "" },
        { "not xml", QByteArray("\x00\xff\xfe garbage", 11) },
        { "other root", "<html><body/></html>" },
        { "truncated tag", listing.left(listing.indexOf("<band") + 3) },
        { "unclosed", "<report-definition><page name=\"a\">" },
        { "huge number", QByteArray(listing).replace("width-mm=\"279.4\"", "width-mm=\"1e308\"") },
        { "overflowing number", QByteArray(listing).replace("height=\"158.74026\"", "height=\"1e999\"") },
        { "not a number", QByteArray(listing).replace("top=\"18.89765\"", "top=\"nan\"") },
        { "huge integer", QByteArray(listing).replace("size-px=\"32\"", "size-px=\"99999999999999999999\"") },
        { "huge row count",
            QByteArray(listing).replace(
                "<band name=\"MasterData1\"", "<band row-count=\"2000000000\" name=\"MasterData1\"") },
        { "bad hex text",
            "<report-definition><datasets><dataset name.utf16=\"12G4\"/></datasets></report-definition>" },
        { "entity expansion", laughs },
        { "external entity",
            "<!DOCTYPE r [<!ENTITY x SYSTEM "
            "\"file:///etc/passwd\">]><report-definition>&x;</report-definition>" },
        { "undeclared entity",
            "<report-definition><datasets><dataset name=\"&x;\"/></datasets></report-definition>" },
        { "deep nesting", nested(100000) },
        { "too many elements", many },
        { "17 MB", big },
    };
    for (const auto& c : cases) {
        QElapsedTimer timer;
        timer.start();
        ReportDefinition d;
        const QStringList problems = readTemplate(c.bytes, d);
        EXPECT_FALSE(problems.isEmpty()) << c.name;
        // The problem list stays bounded even when the input has errors without end.
        EXPECT_LE(problems.size(), 51) << c.name;
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        // Values that are read must stay within these ranges, so the huge width and row count
        // cannot be taken as they are.
        for (const ReportPage& p : d.pages) {
            EXPECT_LE(p.paperWidth, 10000) << c.name;
            for (const Band& b : p.bands)
                EXPECT_LE(b.rowCount, 1000000) << c.name;
        }
    }
}

TEST(TemplateFile, LargeFilesAreRefusedBeforeTheyAreRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grande.fr3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize on a new file makes it sparse, so no data is written; loadFromFile must refuse it by
    // size, with one problem naming the 16 MB limit, and leave the definition empty.
    ASSERT_TRUE(f.resize(100 * 1024 * 1024)); // sparse: 100 MB of zeros
    f.close();
    ReportComponent c;
    const LoadResult r = c.loadFromFile(path);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains("16 MB"));
    EXPECT_TRUE(c.definition == ReportDefinition());
}

TEST(FindObject, FirstInDefinitionOrderIgnoringAsciiCase)
{
    ReportDefinition d = salesListing();
    // A second "Tit" later in the order, and a band named like an object.
    ReportObject twin = *findTextObject(d, u"Tit");
    twin.lines = { "segundo" };
    d.pages[0].bands[2].objects.push_back(twin);
    // The band now shares its name, apart from case, with the object "Usuario"; the band is
    // reached first.
    d.pages[0].bands[1].name = "usuario";

    const struct {
        const char16_t* name;
        const char* found; // object's first line, "band", "page", "data" or nullptr
    } cases[] = {
        { u"Tit", "Titulo" },
        { u"tIT", "Titulo" },
        { u"NOMCIA", "NOMBRE DE LA COMPAÑIA" },
        { u"NomCía", nullptr },
        { u"Usuario", "band" },
        { u"page1", "page" },
        { u"DATA", "data" },
        { u"Version ", nullptr },
        { u"", nullptr },
    };
    for (const auto& c : cases) {
        const FoundObject f = findObject(d, c.name);
        const QString name = QString::fromUtf16(c.name);
        if (!c.found) {
            EXPECT_FALSE(f.found()) << name.toStdString();
            continue;
        }
        const std::string expected = c.found;
        if (expected == "band")
            EXPECT_TRUE(f.band && !f.object) << name.toStdString();
        else if (expected == "page")
            EXPECT_TRUE(f.page && !f.band) << name.toStdString();
        else if (expected == "data")
            EXPECT_TRUE(f.dataPage) << name.toStdString();
        else
            EXPECT_EQ(f.object ? f.object->lines.value(0) : QString(), QString::fromUtf8(c.found))
                << name.toStdString();
    }
    // A name taken first by a band gives no text object to write into.
    EXPECT_EQ(findTextObject(d, u"USUARIO"), nullptr);
    EXPECT_EQ(findTextObject(d, u"Line2"), nullptr);
}

// A trailing break adds no empty line; a lone "\n" gives one empty line; "\r\n" is one break,
// while "\n\r" and "\r\r\n" are two.
TEST(SetText, SplitsAtEveryKindOfLineBreak)
{
    const struct {
        const char16_t* text;
        QStringList lines;
    } cases[] = {
        { u"", {} },
        { u"ANA", { "ANA" } },
        { u"a\rb\nc\r\nd\u2028e", { "a", "b", "c", "d", "e" } },
        { u"a\n", { "a" } },
        { u"\n", { "" } },
        { u"a\n\nb", { "a", "", "b" } },
        { u"\n\r", { "", "" } },
        { u"\r\r\n", { "", "" } },
        { u"  x  \n y", { "  x  ", " y" } },
        { u"Compañía\r\nAndina S.A.S.", { QStringLiteral("Compañía"), "Andina S.A.S." } },
    };
    for (const auto& c : cases) {
        ReportObject o;
        // A line set beforehand shows that setText replaces the lines entirely, and an empty text
        // leaves none.
        o.lines = { "antes" };
        setText(o, QString::fromUtf16(c.text));
        EXPECT_EQ(o.lines, c.lines) << QString::fromUtf16(c.text).toStdString();
    }
}

} // namespace
