/*
 * Binds a grid's columns to its dataset's fields and writes the selected rows to a file in one of
 * five formats. save first resolves each column by field name, filling in its title, width and
 * alignment, then checks the Excel column and row limits, and hands the bound columns, the row
 * count and a CellTexts for the locale to the writer chosen by kind. The row count stays zero
 * until selectAll has been called.
 */
#include "grid.h"

#include "ansi.h"
#include "error.h"
#include "writers.h"

#include <algorithm>

namespace quelvar::grid {

namespace {

    // Characters of the grid's font that a field's value needs, about six pixels each; titles are
    // in capitals, which are wider.
    int widthOf(const FieldDef& def, const QString& title)
    {
        int characters = 10;
        switch (def.type) {
        case FieldType::Integer:
            characters = def.amountFormat ? 10 : 8;
            break;
        case FieldType::Decimal:
            characters = 13;
            break;
        case FieldType::Date:
            characters = 10;
            break;
        case FieldType::Text:
            characters = std::clamp(def.size, 1, 28);
            break;
        }
        // A text field of size 40 is clamped to 28 characters, 168 pixels; the title "NAME" needs
        // 28, so the width is 168 + 12 = 180.
        return int(std::max<qsizetype>(characters * 6, title.size() * 7)) + 12;
    }

    std::vector<BoundColumn> bind(const Grid& grid)
    {
        std::vector<BoundColumn> bound;
        const Dataset& data = grid.dataset();
        for (const Column& c : grid.columns()) {
            // An inactive dataset finds no field, so every column then fails with the
            // field-not-found error.
            const int field = data.isActive() ? data.fieldIndex(c.fieldName) : -1;
            if (field < 0)
                throw Error(QStringLiteral("%1: Field '%2' not found").arg(grid.name(), c.fieldName));
            BoundColumn b;
            b.field = field;
            b.def = data.field(field);
            const QString title = c.title.isEmpty() ? b.def.name : c.title;
            b.title = toAnsi(title).toStdString();
            b.width = c.width > 0 ? c.width : widthOf(b.def, title);
            b.alignment = b.def.type == FieldType::Integer || b.def.type == FieldType::Decimal
                ? Alignment::Right
                : Alignment::Left;
            bound.push_back(std::move(b));
        }
        return bound;
    }

} // namespace

Grid::Grid(QString name, const Dataset& dataset, const QStringList& fieldNames)
    : m_name(std::move(name))
    , m_dataset(dataset)
{
    // Columns start with no title and width 0, which bind later fills from the field.
    for (const QString& field : fieldNames)
        m_columns.push_back({ field, {}, 0 });
}

bool Grid::canSelectAll() const { return m_dataset.isActive() && m_dataset.rowCount() > 0; }

void Grid::selectAll() { m_allSelected = true; }

qsizetype Grid::selectedRowCount() const
{
    // Rows count only after selectAll, and then every row of an active dataset.
    return m_allSelected && m_dataset.isActive() ? m_dataset.rowCount() : 0;
}

void save(const Grid& grid, FileKind kind, const QString& fileName, const QLocale& locale)
{
    Export e { grid, bind(grid), grid.selectedRowCount(), CellTexts(grid.dataset(), locale) };
    if (kind == FileKind::Excel && e.columns.size() > std::size_t(kExcelMaxColumns))
        throw Error(
            QStringLiteral("Una hoja de Excel admite como máximo %1 columnas.").arg(kExcelMaxColumns));
    // One sheet row goes to the titles, so the message offers kExcelMaxRows - 1 data rows.
    if (kind == FileKind::Excel && e.rows + 1 > kExcelMaxRows) {
        throw Error(QStringLiteral("Una hoja de Excel admite como máximo %1 registros además de los "
                                   "títulos, y la consulta devolvió %2. Reduzca los rangos o elija otro "
                                   "formato.")
                        .arg(locale.toString(kExcelMaxRows - 1), locale.toString(e.rows)));
    }
    // Both limits are checked before an OutputFile is constructed.
    OutputFile out(fileName);
    switch (kind) {
    case FileKind::Text:
        writeSeparated(out, e, '\t', false);
        break;
    case FileKind::Csv:
        writeSeparated(out, e, ';', true);
        break;
    case FileKind::Html:
        writeHtml(out, e);
        break;
    case FileKind::Rtf:
        writeRtf(out, e);
        break;
    case FileKind::Excel:
        writeBiff(out, e);
        break;
    }
    // commit is reached only after the writer returns; an exception from bind, the limit checks or
    // a writer skips it.
    out.commit();
}

} // namespace quelvar::grid
