// The report definition as plain values: settings, pages, bands and their objects.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace quelvar::report {

/// Positions and sizes are report units of 1/96 inch; one millimetre is this many units.
inline constexpr double kUnitsPerMm = 96.0 / 25.4;

/// A colour as a template stores it: none (transparent), an RGB value, or the system's window-text
/// colour, which every output paints as black on paper.
struct Color {
    enum class Kind { None, Rgb, WindowText };
    Kind kind = Kind::Rgb;
    QRgb rgb = 0xFF000000;

    static Color none() { return { Kind::None, 0 }; }
    static Color fromRgb(QRgb value) { return { Kind::Rgb, value | 0xFF000000 }; }
    static Color windowText() { return { Kind::WindowText, 0 }; }
    bool isNone() const { return kind == Kind::None; }
    bool operator==(const Color&) const = default;
};

enum class CharacterSet { Default, Ansi, Symbol, Oem };

/// A font by its Windows family name; the height is the em height in pixels at 96 dpi.
struct Font {
    QString family = QStringLiteral("Arial");
    int pixelHeight = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Color color;
    CharacterSet charset = CharacterSet::Default;
    bool operator==(const Font&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot, DashDot };

/// Borders of a text object; each side is drawn or not.
struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1;
    Color color;
    LineStyle style = LineStyle::Solid;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame&) const = default;
};

/// How the value of an expression in brackets becomes text. Numeric formats are printf-like
/// ("%2.2n"), date and time formats are FormatDateTime patterns.
struct DisplayFormat {
    enum class Kind { None, Numeric, DateTime };
    Kind kind = Kind::None;
    QString format;
    bool operator==(const DisplayFormat&) const = default;
};

enum class ObjectKind { Text, Line, Barcode, RichText, CrossTab };

enum class Symbology { Code128, Code39, Ean13, Ean8, UpcA, Interleaved2of5, QrCode, DataMatrix, Pdf417 };

/// What a barcode object encodes comes from its lines (or its bound field) as a text object's
/// text does; this is how it prints.
struct BarcodeSettings {
    Symbology symbology = Symbology::Code128;
    bool showText = true; ///< the human-readable text under the bars
    int rotation = 0; ///< 0, 90, 180 or 270 degrees, counter-clockwise
    Color color; ///< bars and text
    bool operator==(const BarcodeSettings&) const = default;
};

enum class CrossFunction { Sum, Count, Average, Minimum, Maximum };

/// One value shown in every cell of a cross-tab: an expression over the rows of the cell.
struct CrossValue {
    QString expression;
    CrossFunction function = CrossFunction::Sum;
    DisplayFormat format;
    bool operator==(const CrossValue&) const = default;
};

/// How one kind of cross-tab cell looks.
struct CellStyle {
    Font font;
    Color fill = Color::none();
    HAlign hAlign = HAlign::Left;
    bool operator==(const CellStyle&) const = default;
};

/// A table built from every row of a data set: one line per distinct row key, one column per
/// distinct column key, and in each cell the values aggregated over the rows with those keys.
struct CrossTab {
    QString dataset;
    QStringList rowKeys; ///< expressions, outermost first
    QStringList columnKeys; ///< expressions, outermost first
    std::vector<CrossValue> values;
    bool totalColumn = true; ///< each line's total, at the right end
    bool totalRow = true; ///< each column's total, at the bottom; with both, the grand total
    double rowHeight = 18; ///< units
    double cellWidth = 80; ///< units, for a column without a width of its own
    std::vector<double> columnWidths; ///< units: the row-key columns, then the value columns
    CellStyle header; ///< column titles and row keys
    CellStyle cell;
    CellStyle total;
    Frame grid; ///< the lines between cells; `any()` false draws none
    bool operator==(const CrossTab&) const = default;
};

/// An object placed relative to the top-left corner of its band. A line runs from (left, top) to
/// (left + width, top + height); the other kinds fill their box.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    // Text objects; barcodes and rich texts use what applies to them.
    QStringList lines;
    Font font;
    Color fill = Color::none();
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    bool centerInBand = false; ///< placed in the middle of the band's width when the band prints
    bool expressions = true; ///< text in brackets is evaluated
    double gapX = 2; ///< inner gap at the left and the right
    double gapY = 1; ///< inner gap at the top and the bottom
    Frame frame;
    DisplayFormat displayFormat;
    QString dataset; ///< with `field` set: prints the field's display text instead of the lines
    QString field;

    // Line objects.
    Color lineColor;
    double lineWidth = 1;
    LineStyle lineStyle = LineStyle::Solid;

    BarcodeSettings barcode;
    /// Rich-text objects: the RTF or HTML source as stored; brackets are filled as in `lines`.
    QString richText;
    CrossTab crossTab;

    bool operator==(const ReportObject&) const = default;
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    ReportSummary,
    PageFooter
};

/// A band as stored: its design position only decides which data band a group header or footer
/// belongs to. Keeping together and stretching are stored but not acted on, since no band grows.
struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    QString condition; ///< group header: the expression whose change starts a group
    QString dataset; ///< master data: the data set by name
    int rowCount = 0; ///< master data without a data set: prints this many times
    bool startNewPage = false;
    bool keepTogether = false;
    bool stretch = false;
    bool reprintOnNewPage = false; ///< group header: printed again when its group goes on a new page
    bool visible = true; ///< a hidden band takes part in grouping and totals but prints nothing
    std::vector<ReportObject> objects;
    bool operator==(const Band&) const = default;
};

enum class Orientation { Portrait, Landscape };

/// A printed page. Paper size and margins are in millimetres; width and height are as the page
/// is printed, so a landscape page is wider than high.
struct ReportPage {
    QString name;
    int paperCode = 0; ///< 0 for a custom size; 1 is Letter
    double paperWidth = 210;
    double paperHeight = 297;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10;
    double marginRight = 10;
    double marginTop = 10;
    double marginBottom = 10;
    std::vector<Band> bands; ///< in stored order, not in printing order
    bool operator==(const ReportPage&) const = default;
};

/// The page that holds non-visual components in a designer; sizes in report units.
struct DataPage {
    QString name;
    double width = 1000;
    double height = 1000;
    bool operator==(const DataPage&) const = default;
};

/// A variable of the definition: its value is the value of its expression.
struct Variable {
    QString name;
    QString expression;
    bool operator==(const Variable&) const = default;
};

enum class ReportKind { Graphic, DotMatrix };

struct ReportSettings {
    QString formatVersion;
    QString printer;
    ReportKind kind = ReportKind::Graphic;
    QString scriptLanguage;
    QStringList script; ///< kept as written; nothing runs it
    bool operator==(const ReportSettings&) const = default;
};

/// One report definition: what a template file holds.
struct ReportDefinition {
    ReportSettings settings;
    QStringList datasets; ///< the names under which the report reaches its data
    std::vector<Variable> variables;
    std::vector<ReportPage> pages;
    std::vector<DataPage> dataPages;
    bool operator==(const ReportDefinition&) const = default;
};

/// What `findObject` found: a page, a band, or an object of a band.
struct FoundObject {
    ReportPage* page = nullptr;
    DataPage* dataPage = nullptr;
    Band* band = nullptr;
    ReportObject* object = nullptr;
    bool found() const { return page || dataPage || band || object; }
};

/// The first component named `name`, ignoring ASCII letter case, in definition order: each
/// printed page, then its bands in stored order each followed by its objects, then the data pages.
FoundObject findObject(ReportDefinition& definition, QStringView name);

/// The first component named `name` when it is a text object; nullptr when there is none or when
/// the first of that name is of another kind, which is then left alone.
ReportObject* findTextObject(ReportDefinition& definition, QStringView name);

/// The lines of `text`: a CR, LF, CR LF or U+2028 ends a line, so an empty text has no lines and
/// a final line break adds no empty line.
QStringList splitLines(QStringView text);

/// Replaces the object's lines as a whole with the lines of `text`.
void setText(ReportObject& object, QStringView text);

} // namespace quelvar::report
