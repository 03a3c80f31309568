// Barcode objects read back: pages painted to images and scanned by zbarimg, and the codes zbar
// cannot read compared module by module with zint's own raster output.
#include "barcode.h"
#include "engine.h"
#include "painter.h"
#include "pdf.h"
#include "sales_fixture.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <zint.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

constexpr double kScale = 4; // image pixels per report unit

// One page of 120 × 90 mm whose title band holds one barcode at (20, 20) in the band; its data
// is the object's text, or the NOMBRE field of every row when `bound`.
ReportDefinition barcodeReport(
    Symbology symbology, const QString& data, QSizeF size, int rotation = 0, bool bound = false)
{
    ReportObject code;
    code.kind = ObjectKind::Barcode;
    code.name = QStringLiteral("CodigoNit");
    code.left = 20;
    code.top = 20;
    code.width = size.width();
    code.height = size.height();
    code.barcode.symbology = symbology;
    code.barcode.rotation = rotation;
    code.font.pixelHeight = 16;
    Band band;
    band.name = QStringLiteral("Banda");
    band.width = 400;
    band.height = bound ? 160 : 310;
    if (bound) {
        band.kind = BandKind::MasterData;
        band.dataset = QStringLiteral("frxDBDataset1");
        code.dataset = band.dataset;
        code.field = QStringLiteral("NOMBRE");
    } else {
        band.kind = BandKind::ReportTitle;
        code.lines = QStringList { data };
    }
    band.objects.push_back(code);
    ReportPage page;
    page.paperWidth = 120;
    page.paperHeight = bound ? 297 : 90;
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 5;
    page.bands.push_back(band);
    ReportDefinition definition;
    definition.datasets = QStringList { QStringLiteral("frxDBDataset1") };
    definition.pages.push_back(page);
    return definition;
}

QImage painted(const PreparedPage& page)
{
    QImage image((page.size * kScale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter().paint(painter, page, QRectF(image.rect()));
    return image;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// zbarimg's reading of the image: "TYPE:data" per symbol found.
QString scanned(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("codigo.png"));
    image.save(path);
    return run(QStringLiteral("zbarimg"), { QStringLiteral("-q"), path });
}

std::vector<QRectF> fills(const PreparedPage& page)
{
    std::vector<QRectF> boxes;
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Fill)
            boxes.push_back(item.box);
    }
    return boxes;
}

bool haveZbar() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

struct Case {
    Symbology symbology;
    const char* data;
    const char* read; // what zbarimg prints for it
};

const QSizeF kLinear(380, 120);
const QSizeF kSquare(240, 240);

TEST(Barcode, EachLinearSymbologyAndQrScansBackInEveryRotation)
{
    if (!haveZbar())
        GTEST_SKIP() << "zbar-tools missing";
    const Case cases[] = {
        { Symbology::Code128, "NIT 900.123.456-7", "CODE-128:NIT 900.123.456-7" },
        { Symbology::Code39, "FAC-000123", "CODE-39:FAC-000123" },
        { Symbology::Ean13, "5901234123457", "EAN-13:5901234123457" },
        { Symbology::Ean13, "590123412345", "EAN-13:5901234123457" }, // the check digit added
        { Symbology::Ean8, "96385074", "EAN-8:96385074" },
        // zbar reports a UPC-A as the EAN-13 with a leading zero, which is the same symbol.
        { Symbology::UpcA, "036000291452", "EAN-13:0036000291452" },
        { Symbology::Interleaved2of5, "12345678", "I2/5:12345678" },
        { Symbology::QrCode, "Factura 000123 · Año 2011", "QR-Code:Factura 000123 · Año 2011" },
        { Symbology::QrCode, "NIT 900123456-7 日本 €", "QR-Code:NIT 900123456-7 日本 €" },
    };
    for (const Case& c : cases) {
        const QSizeF size = c.symbology == Symbology::QrCode ? kSquare : kLinear;
        for (const int rotation : { 0, 90, 180, 270 }) {
            const PrepareResult r
                = prepareReport(barcodeReport(c.symbology, QString::fromUtf8(c.data), size, rotation), {});
            EXPECT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
            const PreparedPage page = r.report.page(0);
            EXPECT_EQ(scanned(painted(page)), QString::fromUtf8(c.read))
                << c.data << " rotation " << rotation;
            // Bars stay inside the object's box, turned or not.
            const QRectF placed(QPointF(5 * kUnitsPerMm + 20, 5 * kUnitsPerMm + 20), size);
            for (const QRectF& bar : fills(page))
                EXPECT_TRUE(placed.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(bar))
                    << c.data << " " << rotation;
        }
    }
}

// The human-readable text prints under the bars in the object's font when the barcode is upright,
// and not at all when it is turned or turned off.
TEST(Barcode, HumanReadableTextOnlyUnderUprightBars)
{
    struct TextCase {
        int rotation;
        bool showText;
        const char* text; // nullptr: none
    } const cases[] = {
        { 0, true, "5901234123457" },
        { 0, false, nullptr },
        { 90, true, nullptr },
        { 180, true, nullptr },
    };
    for (const TextCase& c : cases) {
        ReportDefinition definition
            = barcodeReport(Symbology::Ean13, QStringLiteral("590123412345"), kLinear, c.rotation);
        definition.pages[0].bands[0].objects[0].barcode.showText = c.showText;
        const PreparedPage page = prepareReport(definition, {}).report.page(0);
        std::vector<const PageItem*> texts;
        double barsBottom = 0;
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Text)
                texts.push_back(&item);
            else if (item.kind == PageItem::Kind::Fill)
                barsBottom = std::max(barsBottom, item.box.bottom());
        }
        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << c.rotation << " " << c.showText;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, QString::fromUtf8(c.text));
        EXPECT_EQ(texts[0]->font.pixelHeight, 16);
        EXPECT_GE(texts[0]->box.top(), barsBottom - 1e-6);
    }
}

// zbar reads neither Data Matrix nor PDF417: the painted modules are compared with zint's own
// bitmap of the same data, sampled at the centre of every module.
TEST(Barcode, MatrixCodesPaintZintsModules)
{
    const struct {
        Symbology symbology;
        int zint;
        const char* data;
    } cases[] = {
        { Symbology::DataMatrix, BARCODE_DATAMATRIX, "900123456-7 Factura 000123" },
        { Symbology::Pdf417, BARCODE_PDF417, "900123456-7 Factura 000123" },
    };
    for (const auto& c : cases) {
        std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
        symbol->symbology = c.zint;
        symbol->input_mode = UNICODE_MODE;
        symbol->output_options |= BARCODE_NO_QUIET_ZONES;
        ASSERT_LT(ZBarcode_Encode(
                      symbol.get(), reinterpret_cast<const unsigned char*>(c.data), int(strlen(c.data))),
            ZINT_ERROR);
        const int rows = symbol->rows;
        const int columns = symbol->width;
        ASSERT_GT(rows, 0);

        const PreparedPage page
            = prepareReport(barcodeReport(c.symbology, QString::fromUtf8(c.data), kSquare), {})
                  .report.page(0);
        const QImage image = painted(page);
        QRectF bars;
        for (const QRectF& bar : fills(page))
            bars |= bar;
        ASSERT_FALSE(bars.isEmpty());
        // The symbol without its quiet zones: the outermost modules of both codes are dark.
        int wrong = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QPointF centre(bars.left() + (column + 0.5) * bars.width() / columns,
                    bars.top() + (row + 0.5) * bars.height() / rows);
                const bool dark = qGray(image.pixel((centre * kScale).toPoint())) < 128;
                wrong += dark != bool(symbol->encoded_data[row][column / 8] >> (column % 8) & 1);
            }
        }
        EXPECT_EQ(wrong, 0) << c.data << ": " << rows << " × " << columns << " modules";
    }
}

TEST(Barcode, DataTheSymbologyCannotHoldPrintsANoteAndOneMessagePerObject)
{
    const struct {
        Symbology symbology;
        const char* data;
        const char* reason;
    } cases[] = {
        { Symbology::Ean13, "ABC", "solo admite dígitos" },
        { Symbology::Ean13, "5901234123458", "el dígito de control es 8 y debería ser 7" },
        { Symbology::Ean13, "123", "necesita 13 dígitos, o 12 sin el dígito de control; tiene 3" },
        { Symbology::Ean8, "96385075", "el dígito de control es 5 y debería ser 4" },
        { Symbology::UpcA, "03600029145X", "solo admite dígitos" },
        { Symbology::Code39, "FAC*1", "Invalid character" },
        { Symbology::Code128, "日本", "Invalid character" },
        { Symbology::QrCode, "", "no hay datos" },
    };
    for (const auto& c : cases) {
        const QString data = QString::fromUtf8(c.data);
        const PrepareResult r = prepareReport(barcodeReport(c.symbology, data, kLinear), {});
        ASSERT_EQ(r.problems.size(), 1) << r.message().toStdString();
        const QString expected = QStringLiteral("CodigoNit: «%1» no se puede codificar como %2: ")
                                     .arg(data, symbologyName(c.symbology));
        EXPECT_TRUE(r.problems[0].startsWith(expected)) << r.problems[0].toStdString();
        EXPECT_TRUE(r.problems[0].contains(QString::fromUtf8(c.reason))) << r.problems[0].toStdString();

        const PreparedPage page = r.report.page(0);
        EXPECT_TRUE(fills(page).empty()) << c.data;
        ASSERT_EQ(page.items.size(), 1u) << c.data;
        EXPECT_EQ(page.items[0].text, QStringLiteral("Código no válido"));
        EXPECT_EQ(qRed(page.items[0].color), 0xD0);
    }

    // Bound to a field: the bad rows print the note, the good ones their bars, and the object is
    // named once however many rows are bad.
    const auto sales
        = salesDataset({ { .nombre = QStringLiteral("5901234123457") }, { .nombre = QStringLiteral("ABC") },
            { .nombre = QStringLiteral("12") }, { .nombre = QStringLiteral("96385074") } });
    const PrepareResult r = prepareReport(barcodeReport(Symbology::Ean13, {}, kLinear, 0, true),
        { { QStringLiteral("frxDBDataset1"), sales.get() } });
    ASSERT_EQ(r.problems.size(), 1) << r.message().toStdString();
    EXPECT_TRUE(
        r.problems[0].startsWith(QStringLiteral("CodigoNit: «ABC» no se puede codificar como EAN-13")));
    const PreparedPage page = r.report.page(0);
    int notes = 0;
    for (const PageItem& item : page.items)
        notes += item.text == QStringLiteral("Código no válido");
    EXPECT_EQ(notes, 3); // an EAN-8 number is no EAN-13 either
    EXPECT_EQ(fills(page).size(), 30u); // the one good row's bars
}

// A total is known only once its rows are added up: a barcode of it is not judged in advance by
// the empty value it has before, and prints the sum.
TEST(Barcode, BarcodeOfATotalPrintsTheSum)
{
    const auto sales
        = salesDataset({ { .total = QStringLiteral("119.00") }, { .total = QStringLiteral("238.00") } });
    ReportDefinition definition = barcodeReport(Symbology::Code128, {}, kLinear, 0, true);
    ReportPage& page = definition.pages[0];
    page.bands[0].name = QStringLiteral("MasterData1");
    page.bands[0].objects.clear();
    Band summary = barcodeReport(
        Symbology::Code128, QStringLiteral("[SUM(<frxDBDataset1.\"TOTAL\">,MasterData1)]"), kLinear)
                       .pages[0]
                       .bands[0];
    summary.kind = BandKind::ReportSummary;
    summary.top = 400;
    page.bands.push_back(summary);
    PrepareOptions options;
    options.locale = QLocale::c();
    const PrepareResult r
        = prepareReport(definition, { { QStringLiteral("frxDBDataset1"), sales.get() } }, options);
    EXPECT_TRUE(r.problems.isEmpty()) << r.message().toStdString();
    const PreparedPage printed = r.report.page(0);
    EXPECT_FALSE(fills(printed).empty());
    if (haveZbar()) {
        EXPECT_EQ(scanned(painted(printed)), QStringLiteral("CODE-128:357"));
    }
}

// Data from the database is bounded before zint sees it.
TEST(Barcode, OverlongDataIsRefusedBeforeEncoding)
{
    const QString data(kMaxBarcodeBytes + 1, u'7');
    for (const Symbology s :
        { Symbology::Code128, Symbology::QrCode, Symbology::DataMatrix, Symbology::Pdf417 })
        EXPECT_TRUE(barcodeProblem(s, data).startsWith(QStringLiteral("los datos son demasiado largos")))
            << symbologyName(s).toStdString();
    // What zint itself refuses as too long for the symbol is refused too, not cut short.
    EXPECT_FALSE(barcodeProblem(Symbology::Pdf417, QString(kMaxBarcodeBytes / 2, u'ñ')).isEmpty());
}

// Bars stay vectors in the PDF: printed there and rasterised by poppler they still scan.
TEST(Barcode, PrintedToPdfScans)
{
    if (!haveZbar() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "zbar-tools or poppler-utils missing";
    for (const Case& c : { Case { Symbology::Code128, "FAC-000123", "CODE-128:FAC-000123" },
             Case { Symbology::QrCode, "NIT 900123456-7", "QR-Code:NIT 900123456-7" } }) {
        const QSizeF size = c.symbology == Symbology::QrCode ? kSquare : kLinear;
        const PrepareResult r
            = prepareReport(barcodeReport(c.symbology, QString::fromUtf8(c.data), size), {});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("codigo.pdf"));
        ASSERT_TRUE(writePdf(r.report, pdf));
        run(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("pagina")) });
        EXPECT_EQ(run(QStringLiteral("zbarimg"),
                      { QStringLiteral("-q"), dir.filePath(QStringLiteral("pagina.png")) }),
            QString::fromUtf8(c.read));
    }
}

} // namespace
