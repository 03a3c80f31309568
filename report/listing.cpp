/*
 * Builds four sales report templates in code and writes them into a folder as .fr3 files, two of
 * them the same listing. salesListing puts together one landscape page of six bands bound to one
 * dataset: a title with the column headings, a group header and footer for each channel code, one
 * detail band per row, summary totals and a page footer. The other two definitions start from it
 * and change it. One fits a document-type column in beside the client. The other swaps the
 * grouping and detail bands for a cross table of totals per channel and day. Object positions are
 * given in millimetres and converted by mm(), while band tops and heights are already in layout
 * units.
 */
#include "listing.h"

#include "error.h"
#include "template_file.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

namespace quelvar::report {

namespace {

    // The layout's own factor, rounded as its band table stores units.
    double mm(double millimetres) { return std::round(millimetres * 3.77953 * 1e5) / 1e5; }

    // In layout units, not millimetres. A full-width rule of mm(259) comes to 978.89827 units (259
    // × 3.77953), which fits inside this band width.
    constexpr double kBandWidth = 980.41;
    const QString kDataset = QStringLiteral("frxDBDataset1");

    // Position and size are in millimetres. The name and text are null-terminated UTF-16 literals
    // read with fromUtf16.
    struct TextSpec {
        const char16_t* name;
        double left, top, width, height;
        const char16_t* text;
    };

    // Converts all four measures through mm(), so left 12 becomes 45.35436 units. The name and
    // text are set as given.
    ReportObject text(const TextSpec& s)
    {
        ReportObject o;
        o.name = QString::fromUtf16(s.name);
        o.left = mm(s.left);
        o.top = mm(s.top);
        o.width = mm(s.width);
        o.height = mm(s.height);
        setText(o, QString::fromUtf16(s.text));
        return o;
    }

    // Takes the object by value and returns the changed copy, so calls can nest as
    // centred(withFont(text(...), 21)). Leaving out `bold` sets bold to false rather than keeping
    // the earlier value.
    ReportObject withFont(ReportObject o, int pixels, bool bold = false)
    {
        o.font.pixelHeight = pixels;
        o.font.bold = bold;
        return o;
    }

    ReportObject centred(ReportObject o)
    {
        o.hAlign = HAlign::Center;
        return o;
    }

    // A 13-pixel text bound to the single dataset and one of its fields. The spec's own text
    // repeats the same field as a bracketed expression.
    ReportObject field(const TextSpec& s, const char16_t* field, bool bold = false)
    {
        ReportObject o = withFont(text(s), 13, bold);
        o.dataset = kDataset;
        o.field = QString::fromUtf16(field);
        return o;
    }

    // Keeps the default font and shows its sum with the numeric format "%2.2n".
    ReportObject total(const TextSpec& s)
    {
        ReportObject o = text(s);
        o.displayFormat = { DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n") };
        return o;
    }

    // Every rule spans 259 mm, the printable width of the 279.4 mm page less its two 10 mm
    // margins, rounded down.
    ReportObject line(const char16_t* name, double left, double top)
    {
        ReportObject o;
        o.kind = ObjectKind::Line;
        o.name = QString::fromUtf16(name);
        o.left = mm(left);
        o.top = mm(top);
        o.width = mm(259);
        return o;
    }

    // `top` and `height` are stored unconverted, so callers pass layout units here. Only the
    // objects inside are in millimetres.
    Band band(
        BandKind kind, const char16_t* name, double top, double height, std::vector<ReportObject> objects)
    {
        Band b;
        b.kind = kind;
        b.name = QString::fromUtf16(name);
        b.top = top;
        b.width = kBandWidth;
        b.height = height;
        b.objects = std::move(objects);
        return b;
    }

    // The column headings sit in two rows: channel code and name at 29 mm, the document and amount
    // headings at 35 mm, between the rules at 28 and 41 mm. salesByChannelAndDay depends on these
    // tops when it keeps only what lies at or above 28.5 mm.
    Band reportTitle()
    {
        ReportObject heading
            = centred(withFont(text({ u"Memo20", 80.7, 11, 98, 8, u"Listado de ventas por canal" }), 21));
        heading.centerInBand = true;
        ReportObject company
            = centred(withFont(text({ u"NomCia", -4.3, 3, 268, 9, u"NOMBRE DE LA COMPAÑIA" }), 32));
        company.centerInBand = true;
        return band(BandKind::ReportTitle, u"ReportTitle1", 18.89765, 158.74026,
            {
                heading,
                company,
                centred(withFont(text({ u"Tit", 80.3, 20, 98, 4, u"Titulo" }), 11)),
                line(u"Line2", 0, 28),
                text({ u"Memo1", 0, 29, 10, 5, u"Canal" }),
                text({ u"Memo2", 12, 29, 128, 5, u"Nombre" }),
                text({ u"Memo3", 145, 35, 12, 5, u"Cant." }),
                text({ u"Memo4", 160, 35, 25, 5, u"Subtotal" }),
                text({ u"Memo6", 188, 35, 25, 5, u"I.V.A." }),
                text({ u"Memo7", 216, 35, 25, 5, u"Total" }),
                line(u"Line4", 0, 41),
                text({ u"Memo11", 0, 35, 10, 5, u"Pref." }),
                text({ u"Memo12", 12, 35, 18, 5, u"Número" }),
                text({ u"Memo13", 32, 35, 18, 5, u"Fecha" }),
                text({ u"Memo14", 52, 35, 88, 5, u"Cliente" }),
            });
    }

    // The group is keyed on the channel code expression. Code and name are shown bold at the
    // band's top.
    Band groupHeader()
    {
        Band b = band(BandKind::GroupHeader, u"GroupHeader1", 238.11039, 22.67718,
            {
                field(
                    { u"frxDBDataset1CODCAN", 0, 0, 10, 5, u"[frxDBDataset1.\"CODCAN\"]" }, u"CODCAN", true),
                field({ u"frxDBDataset1NOMCAN", 12, 0, 128, 5, u"[frxDBDataset1.\"NOMCAN\"]" }, u"NOMCAN",
                    true),
            });
        b.condition = QStringLiteral("frxDBDataset1.\"CODCAN\"");
        return b;
    }

    // Binding the band to the dataset makes it print once per row. Each field's left edge matches
    // its heading in the title, e.g. CANTIDAD at 145 mm under "Cant.".
    Band masterData()
    {
        Band b = band(BandKind::MasterData, u"MasterData1", 283.46475, 27.05504,
            {
                field({ u"frxDBDataset1CANTIDAD", 145, 1, 12, 5, u"[frxDBDataset1.\"CANTIDAD\"]" },
                    u"CANTIDAD"),
                field({ u"frxDBDataset1SUBTOTAL", 160, 1, 25, 5, u"[frxDBDataset1.\"SUBTOTAL\"]" },
                    u"SUBTOTAL"),
                field({ u"frxDBDataset1IVA", 188, 1, 25, 5, u"[frxDBDataset1.\"IVA\"]" }, u"IVA"),
                field({ u"frxDBDataset1TOTAL", 216, 1, 25, 5, u"[frxDBDataset1.\"TOTAL\"]" }, u"TOTAL"),
                field({ u"Memo15", 0, 1, 10, 5, u"[frxDBDataset1.\"PREFIJO\"]" }, u"PREFIJO"),
                field({ u"Memo16", 52, 1, 88, 5, u"[frxDBDataset1.\"NOMBRE\"]" }, u"NOMBRE"),
                field({ u"Memo18", 11, 1, 19, 5, u"[frxDBDataset1.\"NUMERO\"]" }, u"NUMERO"),
                field({ u"Memo19", 32, 1, 18, 5, u"[frxDBDataset1.\"FECDOC\"]" }, u"FECDOC"),
            });
        b.dataset = kDataset;
        return b;
    }

    // The sums run over MasterData1 inside the group, so they give per-channel totals. They sit
    // one millimetre left of the detail columns (215 against 216), as does the rule at -1 mm.
    Band groupFooter()
    {
        return band(BandKind::GroupFooter, u"GroupFooter1", 332.59864, 26.45671,
            {
                line(u"Line5", -1, 0),
                total({ u"Memo21", 215, 1, 25, 5, u"[SUM(<frxDBDataset1.\"TOTAL\">,MasterData1)]" }),
                total({ u"Memo22", 187, 1, 25, 5, u"[SUM(<frxDBDataset1.\"IVA\">,MasterData1)]" }),
                total({ u"Memo23", 159, 1, 25, 5, u"[SUM(<frxDBDataset1.\"SUBTOTAL\">,MasterData1)]" }),
                field({ u"Memo24", 0, 1, 10, 5, u"[frxDBDataset1.\"CODCAN\"]" }, u"CODCAN", true),
                field({ u"Memo25", 12, 1, 128, 5, u"[frxDBDataset1.\"NOMCAN\"]" }, u"NOMCAN", true),
            });
    }

    // The same three sums as the group footer, here over the whole report, at the detail columns'
    // own positions.
    Band reportSummary()
    {
        return band(BandKind::ReportSummary, u"ReportSummary1", 419.52783, 22.67718,
            {
                line(u"Line1", 0, 1),
                total({ u"Memo8", 216, 2, 25, 5, u"[SUM(<frxDBDataset1.\"TOTAL\">,MasterData1)]" }),
                total({ u"Memo9", 188, 2, 25, 5, u"[SUM(<frxDBDataset1.\"IVA\">,MasterData1)]" }),
                total({ u"Memo10", 160, 2, 25, 5, u"[SUM(<frxDBDataset1.\"SUBTOTAL\">,MasterData1)]" }),
            });
    }

    // Page number and count, date and time are expressions in brackets. Only the version text gets
    // its own face and character set.
    Band pageFooter()
    {
        ReportObject version = withFont(text({ u"Version", 0, 1, 31, 6, u"QUELvar" }), 11);
        version.font.family = QStringLiteral("Arial Narrow");
        version.font.charset = CharacterSet::Ansi;
        ReportObject pages = withFont(text({ u"Memo5", 232, 2, 26, 5, u"Pág: [Page] / [TotalPages]" }), 11);
        pages.font.color = Color::windowText();
        ReportObject when = withFont(text({ u"Memo17", 203, 2, 28, 5, u"[<Date>],[<Time>]" }), 11);
        when.font.color = Color::windowText();
        return band(BandKind::PageFooter, u"PageFooter1", 464.88219, 41.57483,
            {
                withFont(text({ u"Usuario", 0, 5, 98, 6, u"Impreso por:" }), 11),
                line(u"Line3", 0, 1),
                version,
                pages,
                when,
            });
    }

} // namespace

// The page measures 279.4 × 215.9 mm in landscape, with 10 mm margins on every side. The band list
// is assigned in one step, so later edits go through d.pages.front().bands.
ReportDefinition salesListing()
{
    ReportDefinition d;
    d.settings.formatVersion = QStringLiteral("4.9.107");
    d.settings.printer = QStringLiteral("Por defecto");
    d.settings.kind = ReportKind::Graphic;
    d.settings.scriptLanguage = QStringLiteral("PascalScript");
    // A script whose body between begin and end. is empty.
    d.settings.script = QStringList { QString(), QStringLiteral("begin"), QString(), QStringLiteral("end.") };
    d.datasets = QStringList { kDataset };

    ReportPage page;
    page.name = QStringLiteral("Page1");
    page.paperCode = 1;
    page.paperWidth = 279.4;
    page.paperHeight = 215.9;
    page.orientation = Orientation::Landscape;
    page.marginLeft = page.marginRight = page.marginTop = page.marginBottom = 10;
    page.bands = { reportTitle(), masterData(), pageFooter(), reportSummary(), groupHeader(), groupFooter() };
    d.pages.push_back(std::move(page));
    d.dataPages.push_back({ QStringLiteral("Data"), 1000, 1000 });
    return d;
}

// The type column runs from 52 to 90 mm, and the client then takes 91 to 140 mm. That ends where
// the original client (52 + 88) ended, so the amount columns to the right do not move.
ReportDefinition salesListingWithDocumentType()
{
    ReportDefinition d = salesListing();
    // The type takes the left part of the client's column, in a narrow face so that even
    // "Factura electrónica de venta" fits on its line.
    constexpr double kTypeLeft = 52, kTypeWidth = 38, kClientLeft = 91, kClientWidth = 49;
    for (Band& b : d.pages.front().bands) {
        if (b.kind == BandKind::ReportTitle) {
            // findTextObject looks the name up across the whole definition, not only within band
            // b. Its result is dereferenced as found.
            ReportObject& client = *findTextObject(d, u"Memo14");
            client.left = mm(kClientLeft);
            client.width = mm(kClientWidth);
            b.objects.push_back(text({ u"MemoTipo", kTypeLeft, 35, kTypeWidth, 5, u"Tipo" }));
        } else if (b.kind == BandKind::MasterData) {
            ReportObject& client = *findTextObject(d, u"Memo16");
            client.left = mm(kClientLeft);
            client.width = mm(kClientWidth);
            ReportObject type = field(
                { u"frxDBDataset1NOMTIPO", kTypeLeft, 1, kTypeWidth, 5, u"[frxDBDataset1.\"NOMTIPO\"]" },
                u"NOMTIPO");
            type.font.family = QStringLiteral("Arial Narrow");
            b.objects.push_back(type);
        }
    }
    return d;
}

// Keeps only the title, the page footer and the summary. The group bands and detail band are
// dropped, and the summary holds nothing but the cross table.
ReportDefinition salesByChannelAndDay()
{
    ReportDefinition d = salesListing();
    ReportPage& page = d.pages.front();
    ReportObject table;
    table.kind = ObjectKind::CrossTab;
    table.name = QStringLiteral("CanalPorDia");
    table.top = mm(1);
    table.width = mm(259);
    table.height = mm(15);
    CrossTab& x = table.crossTab;
    x.dataset = kDataset;
    x.rowKeys = QStringList { QStringLiteral("<frxDBDataset1.\"CODCAN\">"),
        QStringLiteral("<frxDBDataset1.\"NOMCAN\">") };
    // Columns are keyed by the day of the month of FECDOC, so rows of the same day in different
    // months add together.
    x.columnKeys = QStringList { QStringLiteral("FormatDateTime('dd', <frxDBDataset1.\"FECDOC\">)") };
    x.values = { { QStringLiteral("<frxDBDataset1.\"TOTAL\">"), CrossFunction::Sum,
        { DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n") } } };
    // A month's total in the billions fits its cell; seven days fit beside the channel per page.
    x.rowHeight = mm(5);
    x.cellWidth = mm(28);
    // Widths of the two row-key columns, code and name. With 28 mm cells, 10 + 49 + 7 × 28 = 255
    // mm, which is within the 259 mm printable width.
    x.columnWidths = { mm(10), mm(49) };
    x.header.font.bold = true;
    x.header.fill = Color::fromRgb(0xE8E8E8);
    x.cell.font.pixelHeight = 12;
    x.cell.hAlign = HAlign::Right;
    x.total.font.pixelHeight = 12;
    x.total.font.bold = true;
    x.total.hAlign = HAlign::Right;
    x.total.fill = Color::fromRgb(0xF4F4F4);
    x.grid.left = x.grid.top = x.grid.right = x.grid.bottom = true;
    x.grid.color = Color::fromRgb(0x808080);

    std::vector<Band> bands;
    for (Band& b : page.bands) {
        if (b.kind == BandKind::ReportTitle) {
            // Changes the heading's text. Memo20 is looked up and dereferenced as found.
            setText(*std::find_if(b.objects.begin(), b.objects.end(),
                        [](const ReportObject& o) { return o.name == u"Memo20"; }),
                u"Ventas por canal y día");
            // The table brings its own column titles: the title keeps the company, names and rule.
            std::erase_if(b.objects, [](const ReportObject& o) { return o.top > mm(28.5); });
            b.height = mm(30);
            bands.push_back(std::move(b));
        } else if (b.kind == BandKind::PageFooter) {
            bands.push_back(std::move(b));
        } else if (b.kind == BandKind::ReportSummary) {
            b.objects = { table };
            b.height = mm(17);
            bands.push_back(std::move(b));
        }
    }
    page.bands = std::move(bands);
    return d;
}

void writeListingTemplates(const QString& folder)
{
    // mkpath also succeeds when the folder already exists. It fails only when the folder cannot be
    // made.
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("No se pudo crear la carpeta %1").arg(folder));
    const QDir dir(folder);
    const std::pair<const char*, ReportDefinition> templates[] = {
        { "ventascanal.fr3", salesListing() },
        { "ventascanaldet.fr3", salesListingWithDocumentType() },
        { "ventasvendgr.fr3", salesListing() },
        { "ventascanalxdia.fr3", salesByChannelAndDay() },
    };
    // A template already there may hold the user's own changes from the designer.
    for (const auto& [name, definition] : templates) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // An existing file is never overwritten, so changes to these definitions reach only files
        // that are missing.
        if (!QFile::exists(path))
            saveTemplate(definition, path);
    }
}

} // namespace quelvar::report
