// The export grid: which fields of a dataset are written, under which titles and how they look,
// and the five file kinds it can be saved as.
#pragma once

#include "dataset.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace quelvar::grid {

enum class Alignment { Left, Right };

// Colours as 0xRRGGBB.
struct Font {
    QString family;
    int points = 8;
    quint32 colour = 0x000000;
};

struct Look {
    Font titleFont { QStringLiteral("MS Sans Serif"), 8, 0x000000 };
    Font cellFont { QStringLiteral("MS Sans Serif"), 8, 0x000000 };
    quint32 titleBackground = 0xC0C0C0; // the button face
    quint32 cellBackground = 0xFFFFFF; // the window
};

struct Column {
    QString fieldName;
    // Empty: the field's name.
    QString title;
    // In pixels; 0: from the field's kind and size and the title.
    int width = 0;
};

class Grid {
public:
    Grid(QString name, const Dataset& dataset, const QStringList& fieldNames);

    const QString& name() const { return m_name; }
    const Dataset& dataset() const { return m_dataset; }
    const std::vector<Column>& columns() const { return m_columns; }
    std::vector<Column>& columns() { return m_columns; }
    const Look& look() const { return m_look; }

    // Every row can be selected only while the dataset is open and holds rows.
    bool canSelectAll() const;
    // Selects every row, however many the dataset holds when the grid is saved.
    void selectAll();
    void clearSelection() { m_allSelected = false; }
    bool allSelected() const { return m_allSelected; }
    // The rows that a save writes: all of them when selected, else none.
    qsizetype selectedRowCount() const;

private:
    QString m_name;
    const Dataset& m_dataset;
    std::vector<Column> m_columns;
    Look m_look;
    bool m_allSelected = false;
};

enum class FileKind { Text, Csv, Html, Rtf, Excel };

// A worksheet of the Excel kind holds this many rows, the title row included.
inline constexpr qsizetype kExcelMaxRows = 16384;
inline constexpr int kExcelMaxColumns = 256;

// Writes the title row and the selected rows of `grid` to `fileName` in Windows-1252, the cells
// holding the fields' display texts under `locale`. The file appears whole or not at all: an
// existing file is replaced only once the new one is complete. Throws Error when the file cannot
// be written ("Cannot create file ...") or holds more rows than its kind allows, and when a
// column names a field that the dataset lacks.
void save(const Grid& grid, FileKind kind, const QString& fileName, const QLocale& locale = QLocale());

} // namespace quelvar::grid
