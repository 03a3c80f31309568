// What the five writers share: the grid's columns bound to the dataset's fields, and the rows.
#pragma once

#include "cell_text.h"
#include "grid.h"
#include "output_file.h"

#include <string>
#include <vector>

namespace quelvar::grid {

struct BoundColumn {
    int field = 0;
    FieldDef def;
    std::string title; // Windows-1252
    int width = 0; // pixels
    Alignment alignment = Alignment::Left;
};

struct Export {
    const Grid& grid;
    std::vector<BoundColumn> columns;
    qsizetype rows = 0;
    CellTexts cells;
};

// Tab- or semicolon-separated lines; `quoted` encloses every cell in double quotes.
void writeSeparated(OutputFile& out, Export& e, char separator, bool quoted);
void writeHtml(OutputFile& out, Export& e);
void writeRtf(OutputFile& out, Export& e);
void writeBiff(OutputFile& out, Export& e);

// "#RRGGBB".
std::string htmlColour(quint32 rgb);

} // namespace quelvar::grid
