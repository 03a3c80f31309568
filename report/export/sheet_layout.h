// The cells of a spreadsheet made from the prepared pages, for the exports that carry the data
// rather than the look of the page: the listing's columns become the sheet's columns, each page's
// texts its rows, and amounts stay numbers.
//
// Two passes over the job's pages, each resolving one page at a time and keeping none: the first
// finds the columns and the cell styles, the second gives the rows of one page after another, in
// order, as writers that stream (libxlsxwriter's constant-memory mode) need them.
#pragma once

#include "model.h"

#include <QHash>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace quelvar::report {

struct ExportJob;
struct ExportOption;
struct PreparedPage;

/// The most rows one sheet holds, the limit of Excel and LibreOffice.
inline constexpr int kSheetRowLimit = 1048576;

/// How a cell looks. A number keeps the look with which the page printed it: its decimals and
/// thousands separators are read back from the printed text.
struct SheetStyle {
    Font font; ///< font.color is not used: see `color`
    QRgb color = 0xFF000000; ///< the text's colour
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false; ///< the text has lines of its own, which the cell shows by wrapping
    std::optional<QRgb> background; ///< the fill the text is printed on
    int decimals = -1; ///< digits after the decimal separator of a number; -1 for a text
    bool grouped = false; ///< the number printed with thousands separators
    QChar decimalSeparator = u'.'; ///< as printed, when `decimals` > 0
    bool operator==(const SheetStyle&) const = default;
};
size_t qHash(const SheetStyle& style, size_t seed = 0);

/// The font's size in whole points, as the report states it: 13 pixels are 10 points.
int pointSize(const Font& font);
/// The number format code of Excel and SpreadsheetML for a number of that style: "#,##0.00".
QString excelNumberFormat(const SheetStyle& style);
/// `number` as plain text with the style's decimals and decimal separator, without grouping.
QString plainNumber(double number, const SheetStyle& style);
/// The name of sheet `number` (from 1) of a workbook titled `title`: at most 31 characters and
/// none of []:*?/\, which Excel and LibreOffice refuse in a sheet name.
QString sheetName(const QString& title, int number);

/// One text of a page.
struct SheetCell {
    int column = 0;
    int span = 1; ///< the columns its box covers, itself included, up to the next cell of the row
    int style = 0; ///< into SheetLayout::styles()
    QString text;
    std::optional<double> number; ///< the amount, finite, to be written rather than `text`
};

struct SheetRow {
    double height = 0; ///< report units
    bool pageStart = false; ///< the first row of a page
    bool sheetStart = false; ///< the sheet before is full: this row begins the next one
    std::vector<SheetCell> cells; ///< by column, each column once; none in an empty line
};

struct SheetOptions {
    bool emptyLines = true; ///< a vertical gap at least as high as the row above becomes an empty row
    bool pageHeadersFooters = true; ///< with false, the page header and footer texts are left out
    bool backgrounds = true; ///< a fill under a text becomes its cell's background
    int rowsPerSheet = kSheetRowLimit; ///< a page that would cross this starts a new sheet
};

/// The settings every spreadsheet format offers, at their defaults: empty lines, backgrounds,
/// page headers and footers, rows per sheet.
std::vector<ExportOption> sheetExportOptions();
/// Those settings of the job. Throws Error with a Spanish message when the rows per sheet are not
/// a number from 0 (as many as a sheet holds) to kSheetRowLimit.
SheetOptions sheetOptions(const ExportJob& job);

class SheetLayout {
public:
    /// The first pass, over all of the job's pages. Progress counts both passes; nullopt when the
    /// user cancelled.
    static std::optional<SheetLayout> measure(const ExportJob& job, const SheetOptions& options);

    /// In report units, from left to right.
    const std::vector<double>& columnWidths() const { return m_widths; }
    /// Every style that the cells of the job's pages use.
    const std::vector<SheetStyle>& styles() const { return m_styles; }

    /// The second pass: the rows, top to bottom, of page `index` of job.pages. Call it for each
    /// page in turn. Nullopt when the user cancelled.
    std::optional<std::vector<SheetRow>> page(const ExportJob& job, std::size_t index);

private:
    struct Cluster {
        double low = 0;
        double high = 0;
        double position = 0;
        bool boundary = false; ///< a column starts or ends at `position`
    };
    struct Text;
    SheetLayout() = default;
    static std::vector<Text> textsOf(const PreparedPage& page, const SheetOptions& options);
    void collectBounds();
    std::vector<SheetCell> cellsOf(const std::vector<const Text*>& line) const;
    double snapped(double x) const;
    int columnAt(double x) const;
    int lastColumnBefore(double x) const;

    SheetOptions m_options;
    std::vector<Cluster> m_clusters; ///< every edge seen, in clusters of nearby ones
    std::vector<double> m_bounds; ///< column boundaries, left to right
    std::vector<double> m_widths;
    std::vector<SheetStyle> m_styles;
    QHash<SheetStyle, int> m_styleIndex;
    int m_sheetRows = 0; ///< rows given so far to the current sheet
};

} // namespace quelvar::report
