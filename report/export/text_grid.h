// Pages as lines of characters, shared by the text exports: every text of a page placed on a grid
// of cells the size of one character of the report's main font, so that columns line up.
#pragma once

#include "export_format.h"
#include "prepared_report.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <vector>

namespace quelvar::report {

/// The size of one character on the grid, in report units.
struct CharacterCell {
    double width = 1;
    double height = 1;
};

/// The cell of the font that prints most of the page's characters: its average character width
/// and its line height. A scale above 1 puts more cells across (or down) the page, so the page
/// takes more characters; below 1, fewer.
CharacterCell characterCell(const PreparedPage& page, double scaleWidth = 1, double scaleHeight = 1);

/// A text on a line of the grid.
struct GridText {
    int column = 0;
    QString text;
};

/// A line of the grid and its texts from left to right.
struct GridLine {
    int row = 0;
    std::vector<GridText> texts;
};

/// Places the texts of pages on a grid of one cell size.
class TextGrid {
public:
    explicit TextGrid(CharacterCell cell);

    /// The texts of `page`, top to bottom, by their boxes and alignment. Texts whose middles lie
    /// within half a cell of each other share a line. A text wider on the grid than its box runs
    /// on past the box and pushes the next text of its line to the right rather than cover it:
    /// nothing is lost, and at least one blank separates two texts. Lines and fills are left out,
    /// control characters become blanks and blanks at the end of a text go.
    std::vector<GridLine> lines(const PreparedPage& page);

private:
    double lineHeight(const Font& font);

    CharacterCell m_cell;
    std::map<QString, double> m_lineHeights;
};

/// A page's lines as the file holds them, each made by `text` and ended by CR LF. With
/// `emptyLines`, the rows without texts above and between the lines stay as empty lines.
QByteArray pageText(const std::vector<GridLine>& lines, bool emptyLines, bool oem,
    const std::function<QString(const GridLine&)>& text);

/// Writes the job's pages, each turned into bytes by `page`, with `between` between two pages,
/// through a temporary file that takes the job's file name at the end. False when cancelled.
bool writeTextPages(const ExportJob& job, const std::function<QByteArray(const PreparedPage&)>& page,
    const QByteArray& between);

} // namespace quelvar::report
