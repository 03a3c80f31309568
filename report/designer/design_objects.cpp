/*
 * Gives each kind of placeable object its drag payload, its display name and its starting shape. A
 * palette drag carries the kind as the decimal text of its enum value, and objectKindOf reads it
 * back only when it parses and lies between Text and CrossTab. newObject fills in defaults for
 * each kind and takes a name from freeName that the definition does not yet use. A cross-tab gets
 * its size from crossTabSchematic, whose column widths and row heights CrossTabSchematic::size
 * adds up. shortExpression turns a bracketed field reference into the bare field name.
 */
#include "design_objects.h"

#include "document.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QRegularExpression>

namespace quelvar::report {

namespace {

    // Every name below is looked up from its Spanish source text under the one "DesignObjects"
    // context.
    QString tr(const char* text) { return QCoreApplication::translate("DesignObjects", text); }

    /// Code 128 takes any digits, so the sample prints as it is.
    const QString kSampleCode = QStringLiteral("123456789012");

} // namespace

// The QMimeData is allocated with new and has no parent, so whoever receives it owns it.
QMimeData* objectMimeData(ObjectKind kind)
{
    auto data = new QMimeData;
    data->setData(QLatin1String(kObjectMimeType), QByteArray::number(int(kind)));
    return data;
}

std::optional<ObjectKind> objectKindOf(const QMimeData& data)
{
    if (!data.hasFormat(QLatin1String(kObjectMimeType)))
        return std::nullopt;
    bool ok = false;
    const int kind = data.data(QLatin1String(kObjectMimeType)).toInt(&ok);
    // Text that is not a number gives nullopt, and so does a value outside the first and last
    // enumerators. This check holds only while Text is the lowest value and CrossTab the highest.
    if (!ok || kind < int(ObjectKind::Text) || kind > int(ObjectKind::CrossTab))
        return std::nullopt;
    return ObjectKind(kind);
}

QString objectKindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return tr("Texto");
    case ObjectKind::Line:
        return tr("Línea");
    case ObjectKind::Barcode:
        return tr("Código de barras");
    case ObjectKind::RichText:
        return tr("Texto enriquecido");
    case ObjectKind::CrossTab:
        return tr("Tabla cruzada");
    }
    // A kind outside the enumerators falls through the switch and gets an empty name.
    return {};
}

QString crossFunctionName(CrossFunction function)
{
    switch (function) {
    case CrossFunction::Sum:
        return tr("Suma");
    case CrossFunction::Count:
        return tr("Cuenta");
    case CrossFunction::Average:
        return tr("Promedio");
    case CrossFunction::Minimum:
        return tr("Mínimo");
    case CrossFunction::Maximum:
        return tr("Máximo");
    }
    return {};
}

// The object is only built here: the caller sets left and top and inserts it into a band.
ReportObject newObject(ObjectKind kind, const ReportDefinition& definition)
{
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ObjectKind::Text:
        o.name = freeName(definition, QStringLiteral("Memo"));
        // Sizes are in report units, kUnitsPerMm to the millimetre, so this text is 25 × 5 mm.
        o.width = 25 * kUnitsPerMm;
        o.height = 5 * kUnitsPerMm;
        o.lines = { tr("Texto") };
        break;
    case ObjectKind::Line:
        // A line sets no height, so it keeps the height that ReportObject gives by default.
        o.name = freeName(definition, QStringLiteral("Line"));
        o.width = 50 * kUnitsPerMm;
        break;
    case ObjectKind::Barcode:
        o.name = freeName(definition, QStringLiteral("BarCode"));
        o.width = 50 * kUnitsPerMm;
        o.height = 18 * kUnitsPerMm;
        o.lines = { kSampleCode };
        break;
    case ObjectKind::RichText:
        o.name = freeName(definition, QStringLiteral("Rich"));
        o.width = 60 * kUnitsPerMm;
        o.height = 12 * kUnitsPerMm;
        o.richText = QStringLiteral("<p><b>%1</b> %2</p>").arg(tr("Texto"), tr("enriquecido"));
        break;
    case ObjectKind::CrossTab: {
        o.name = freeName(definition, QStringLiteral("Cross"));
        // The cross-tab reads from the definition's first dataset, or from "frxDBDataset1" when
        // the definition lists none.
        o.crossTab.dataset
            = definition.datasets.isEmpty() ? QStringLiteral("frxDBDataset1") : definition.datasets.front();
        // The starting size comes from the schematic of an empty table, so the object fits what
        // the designer draws for it.
        const QSizeF size = crossTabSchematic(o.crossTab).size();
        o.width = size.width();
        o.height = size.height();
        break;
    }
    }
    return o;
}

// The pattern matches ds."F" inside angle or square brackets, with spaces allowed around them; for
// example, ` [frxDBDataset1."CODCAN"] ` gives CODCAN. Each bracket is tested on its own, so a
// mixed pair also matches. Any other text comes back trimmed.
QString shortExpression(const QString& expression)
{
    static const QRegularExpression field(
        QStringLiteral("^\\s*[<\\[]\\s*\\w+\\.\"([^\"]+)\"\\s*[>\\]]\\s*$"));
    const auto match = field.match(expression);
    return match.hasMatch() ? match.captured(1) : expression.trimmed();
}

// The result is the sum of the column widths by the sum of the row heights, and 0 × 0 when both
// lists are empty.
QSizeF CrossTabSchematic::size() const
{
    double width = 0;
    for (double w : columnWidths)
        width += w;
    double height = 0;
    for (double h : rowHeights)
        height += h;
    return { width, height };
}

CrossTabSchematic crossTabSchematic(const CrossTab& table)
{
    CrossTabSchematic s;
    // A table with no row keys still gets one key column as a placeholder.
    s.keyColumns = std::max<int>(1, int(table.rowKeys.size()));
    // Any index past the stored widths falls back to cellWidth.
    auto width = [&](std::size_t index) {
        return index < table.columnWidths.size() ? table.columnWidths[index] : table.cellWidth;
    };
    // The row-key columns have widths of their own only when there are keys; the first value
    // column's width stands for all of them.
    for (int c = 0; c < s.keyColumns; ++c)
        s.columnWidths.push_back(table.rowKeys.isEmpty() ? table.cellWidth : width(std::size_t(c)));
    // The value column's width is stored right after the row-key widths, at index rowKeys.size();
    // with two keys it is columnWidths[2].
    s.columnWidths.push_back(width(std::size_t(table.rowKeys.size())));
    if (table.totalColumn)
        s.columnWidths.push_back(table.cellWidth);
    // The rows are a title row, one row per value (at least one) and an optional total row. Three
    // values with a total row give 1 + 3 + 1 = 5 rows; no values and no total give 2. All rows
    // share rowHeight.
    const int rows = 1 + std::max<int>(1, int(table.values.size())) + (table.totalRow ? 1 : 0);
    s.rowHeights.assign(std::size_t(rows), table.rowHeight);
    return s;
}

} // namespace quelvar::report
