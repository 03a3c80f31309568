// The kinds of object the designer places: their names, their defaults, and how the palette drags them.
#pragma once

#include "barcode.h"
#include "model.h"

#include <QSizeF>
#include <optional>

class QMimeData;

namespace quelvar::report {

/// What the palette drags: the kind of object to place where it is dropped.
inline constexpr char kObjectMimeType[] = "application/x-quelvar-object";
QMimeData* objectMimeData(ObjectKind kind);
/// The kind a palette drag carries; none when the data is not one.
std::optional<ObjectKind> objectKindOf(const QMimeData& data);

/// The kind as the palette and the property panel name it.
QString objectKindName(ObjectKind kind);
QString crossFunctionName(CrossFunction function);

/// A new object of `kind` at the top-left corner of its band, with a name no component of
/// `definition` has and a size and content that show what it is.
ReportObject newObject(ObjectKind kind, const ReportDefinition& definition);

/// A field reference such as `<frxDBDataset1."CODCAN">` or `[frxDBDataset1."CODCAN"]` read as the
/// field's name; any other expression as it is.
QString shortExpression(const QString& expression);

/// The table the designer draws for a cross-tab before it has data: the row-key columns, one
/// column for the values and one for the totals; a title line, a line per value and a total line.
struct CrossTabSchematic {
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
    int keyColumns = 0;
    QSizeF size() const;
};
CrossTabSchematic crossTabSchematic(const CrossTab& table);

} // namespace quelvar::report
