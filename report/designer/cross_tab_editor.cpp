/*
 * A dialog that edits a copy of one cross-tab definition: row keys, column keys, values, and the
 * look of titles, cells and totals plus grid lines. The constructor fills every section from the
 * stored copy. After that the widgets hold all edits, and table() reads them back over that copy,
 * so the definition changes only when a caller takes table(). Key and value expressions can be
 * typed or picked from one suggestion per field of the data set. Each colour button is connected
 * to its own setColor so that it shows what was picked.
 */
#include "cross_tab_editor.h"

#include "color_button.h"
#include "design_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace quelvar::report {

namespace {

    // Columns of the values table. Expression and pattern are plain text items; function and
    // format kind are combo boxes set as cell widgets.
    enum ValueColumn { ExpressionColumn, FunctionColumn, FormatKindColumn, FormatColumn };

    // NoInsert keeps typed text out of the suggestion list. Index -1 makes the box start blank
    // instead of on the first field.
    QComboBox* expressionBox(const QStringList& expressions, const QString& name)
    {
        auto box = new QComboBox;
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(expressions);
        box->setCurrentIndex(-1);
        box->setAccessibleName(name);
        box->setMinimumContentsLength(24);
        return box;
    }

    QPushButton* button(const QString& text, const QString& name)
    {
        auto b = new QPushButton(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        return b;
    }

} // namespace

CrossTabEditor::CrossTabEditor(
    const CrossTab& table, const QStringList& fields, DesignerQuestions& questions, QWidget* parent)
    : QDialog(parent)
    , m_table(table)
    , m_questions(questions)
{
    setWindowTitle(tr("Tabla cruzada sobre %1").arg(table.dataset));
    setAccessibleName(tr("Editor de tabla cruzada"));
    // For a data set Sales and a field Total this suggests <Sales."Total">.
    for (const QString& field : fields)
        m_expressions << QStringLiteral("<%1.\"%2\">").arg(table.dataset, field);

    auto layout = new QVBoxLayout(this);
    auto keys = new QHBoxLayout;
    keys->addWidget(buildKeys(List::RowKeys, tr("Filas"), tr("fila")));
    keys->addWidget(buildKeys(List::ColumnKeys, tr("Columnas"), tr("columna")));
    // Keys and values share the extra height; the styles section keeps its natural height.
    layout->addLayout(keys, 1);
    layout->addWidget(buildValues(), 1);
    layout->addWidget(buildStyles());

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 640);
}

QWidget* CrossTabEditor::buildKeys(List which, const QString& title, const QString& noun)
{
    auto box = new QGroupBox(title);
    box->setAccessibleName(title);
    auto layout = new QGridLayout(box);
    auto list = new QListWidget;
    list->setAccessibleName(tr("Claves de %1").arg(noun));
    list->setToolTip(tr("Una expresión por clave, la exterior primero; doble clic para cambiarla"));
    // Stored keys are listed in their stored order, and each one can be edited in place.
    for (const QString& key : which == List::RowKeys ? m_table.rowKeys : m_table.columnKeys) {
        auto item = new QListWidgetItem(key, list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // table() reads slot 0 as the row keys and slot 1 as the column keys, so int(which) must map
    // the same way.
    m_keys[int(which)] = list;
    m_keyExpression[int(which)] = expressionBox(m_expressions, tr("Expresión de %1").arg(noun));
    auto add = button(tr("Añadir"), tr("Añadir %1").arg(noun));
    auto remove = button(tr("Quitar"), tr("Quitar %1").arg(noun));
    auto up = button(tr("Subir"), tr("Subir %1").arg(noun));
    auto down = button(tr("Bajar"), tr("Bajar %1").arg(noun));
    layout->addWidget(list, 0, 0, 4, 1);
    layout->addWidget(up, 0, 1);
    layout->addWidget(down, 1, 1);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(m_keyExpression[int(which)], 4, 0);
    layout->addWidget(add, 4, 1);
    connect(add, &QPushButton::clicked, this, [this, which] { addKey(which); });
    // With no current item, deleting the null pointer does nothing.
    connect(remove, &QPushButton::clicked, this, [list] { delete list->currentItem(); });
    connect(up, &QPushButton::clicked, this, [list] { moveRow(list, -1); });
    connect(down, &QPushButton::clicked, this, [list] { moveRow(list, 1); });
    return box;
}

QWidget* CrossTabEditor::buildValues()
{
    auto box = new QGroupBox(tr("Valores"));
    box->setAccessibleName(tr("Valores"));
    auto layout = new QGridLayout(box);
    m_values = new QTableWidget(0, 4);
    m_values->setAccessibleName(tr("Valores de las celdas"));
    m_values->setHorizontalHeaderLabels({ tr("Expresión"), tr("Función"), tr("Formato"), tr("Patrón") });
    m_values->horizontalHeader()->setSectionResizeMode(ExpressionColumn, QHeaderView::Stretch);
    m_values->verticalHeader()->hide();
    m_values->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stored values are listed in their stored order.
    for (int i = 0; i < int(m_table.values.size()); ++i)
        insertValueRow(i, m_table.values[std::size_t(i)]);
    m_valueExpression = expressionBox(m_expressions, tr("Expresión del valor"));
    auto add = button(tr("Añadir"), tr("Añadir valor"));
    auto remove = button(tr("Quitar"), tr("Quitar valor"));
    auto up = button(tr("Subir"), tr("Subir valor"));
    auto down = button(tr("Bajar"), tr("Bajar valor"));
    layout->addWidget(m_values, 0, 0, 4, 1);
    layout->addWidget(up, 0, 1);
    layout->addWidget(down, 1, 1);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(m_valueExpression, 4, 0);
    layout->addWidget(add, 4, 1);
    connect(add, &QPushButton::clicked, this, &CrossTabEditor::addValue);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Nothing is removed while no row is current.
        if (m_values->currentRow() >= 0)
            m_values->removeRow(m_values->currentRow());
    });
    connect(up, &QPushButton::clicked, this, [this] { moveValue(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveValue(1); });
    return box;
}

void CrossTabEditor::insertValueRow(int row, const CrossValue& value)
{
    m_values->insertRow(row);
    m_values->setItem(row, ExpressionColumn, new QTableWidgetItem(value.expression));
    auto function = new QComboBox;
    function->setAccessibleName(tr("Función del valor %1").arg(row + 1));
    for (const CrossFunction f : { CrossFunction::Sum, CrossFunction::Count, CrossFunction::Average,
             CrossFunction::Minimum, CrossFunction::Maximum })
        function->addItem(crossFunctionName(f), int(f));
    // The function is found by its item data, not by its position in the list. table() reads the
    // data back the same way.
    function->setCurrentIndex(function->findData(int(value.function)));
    m_values->setCellWidget(row, FunctionColumn, function);
    auto kind = new QComboBox;
    kind->setAccessibleName(tr("Tipo de formato del valor %1").arg(row + 1));
    kind->addItems({ tr("Ninguno"), tr("Numérico"), tr("Fecha y hora") });
    // The combo index is the enum value of DisplayFormat::Kind, so the three entries must stay in
    // enum order for table() to cast the index back.
    kind->setCurrentIndex(int(value.format.kind));
    m_values->setCellWidget(row, FormatKindColumn, kind);
    m_values->setItem(row, FormatColumn, new QTableWidgetItem(value.format.format));
}

QWidget* CrossTabEditor::buildStyles()
{
    auto box = new QGroupBox(tr("Aspecto"));
    box->setAccessibleName(tr("Aspecto"));
    auto grid = new QGridLayout(box);
    // Labels start in grid column 1 because column 0 holds the row names. The two empty labels sit
    // over the bold and italic check boxes, which carry their own text.
    const QString headers[]
        = { tr("Fuente"), tr("Tamaño"), QString(), QString(), tr("Color"), tr("Relleno"), tr("Alineación") };
    for (int c = 0; c < int(std::size(headers)); ++c)
        grid->addWidget(new QLabel(headers[c]), 0, c + 1);
    // The three rows are titles, cells and totals, in that order. table() writes them back in the
    // same order.
    const CellStyle* styles[3] = { &m_table.header, &m_table.cell, &m_table.total };
    const QString rows[3] = { tr("Títulos"), tr("Celdas"), tr("Totales") };
    const QString of[3] = { tr("de los títulos"), tr("de las celdas"), tr("de los totales") };
    const QString in[3] = { tr("en los títulos"), tr("en las celdas"), tr("en los totales") };
    for (int i = 0; i < 3; ++i) {
        const CellStyle& style = *styles[i];
        StyleControls& s = m_styles[i];
        s.family = new QComboBox;
        s.family->setEditable(true);
        s.family->addItems({ QStringLiteral("Arial"), QStringLiteral("Arial Narrow"),
            QStringLiteral("Times New Roman"), QStringLiteral("Courier New") });
        s.family->setCurrentText(style.font.family);
        s.family->setAccessibleName(tr("Fuente %1").arg(of[i]));
        s.points = new QSpinBox;
        s.points->setRange(4, 96);
        s.points->setSuffix(QStringLiteral(" pt"));
        // Size is shown in points from a pixel height at 96 dpi: 16 px gives 16 × 72 / 96 = 12 pt.
        s.points->setValue(int(std::lround(style.font.pixelHeight * 72.0 / 96.0)));
        s.points->setAccessibleName(tr("Tamaño de la fuente %1").arg(of[i]));
        s.bold = new QCheckBox(tr("Negrita"));
        s.bold->setChecked(style.font.bold);
        s.bold->setAccessibleName(tr("Negrita %1").arg(in[i]));
        s.italic = new QCheckBox(tr("Cursiva"));
        s.italic->setChecked(style.font.italic);
        s.italic->setAccessibleName(tr("Cursiva %1").arg(in[i]));
        s.color = new ColorButton(tr("Color del texto %1").arg(of[i]), {}, m_questions);
        s.color->setColor(style.font.color);
        s.fill = new ColorButton(tr("Relleno %1").arg(of[i]), tr("Sin relleno"), m_questions);
        s.fill->setColor(style.fill);
        // Picking a colour only updates the button; table() reads the colour from it later.
        for (ColorButton* b : { s.color, s.fill })
            connect(b, &ColorButton::chosen, b, &ColorButton::setColor);
        s.align = new QComboBox;
        s.align->addItems({ tr("Izquierda"), tr("Centro"), tr("Derecha"), tr("Justificado") });
        // The alignment index is cast straight back to HAlign in table(), so these entries follow
        // the enum order.
        s.align->setCurrentIndex(int(style.hAlign));
        s.align->setAccessibleName(tr("Alineación %1").arg(of[i]));
        grid->addWidget(new QLabel(rows[i]), i + 1, 0);
        const QWidget* cells[] = { s.family, s.points, s.bold, s.italic, s.color, s.fill, s.align };
        for (int c = 0; c < int(std::size(cells)); ++c)
            grid->addWidget(const_cast<QWidget*>(cells[c]), i + 1, c + 1);
    }
    auto lines = new QHBoxLayout;
    m_grid = new QCheckBox(tr("Líneas de la cuadrícula"));
    m_grid->setAccessibleName(tr("Líneas de la cuadrícula"));
    // The box starts checked when any side of the grid is drawn.
    m_grid->setChecked(m_table.grid.any());
    m_gridWidth = new QDoubleSpinBox;
    m_gridWidth->setRange(0.1, 20);
    m_gridWidth->setDecimals(1);
    m_gridWidth->setValue(m_table.grid.width);
    m_gridWidth->setAccessibleName(tr("Grosor de las líneas"));
    m_gridColor = new ColorButton(tr("Color de las líneas"), {}, m_questions);
    m_gridColor->setColor(m_table.grid.color);
    connect(m_gridColor, &ColorButton::chosen, m_gridColor, &ColorButton::setColor);
    lines->addWidget(m_grid);
    lines->addWidget(new QLabel(tr("Grosor:")));
    lines->addWidget(m_gridWidth);
    lines->addWidget(m_gridColor);
    lines->addStretch(1);
    // The line controls take the row under the three style rows and span the label column plus the
    // seven control columns.
    grid->addLayout(lines, 4, 0, 1, 8);
    return box;
}

void CrossTabEditor::addKey(List which)
{
    // The text is trimmed, and a blank expression adds nothing.
    const QString expression = m_keyExpression[int(which)]->currentText().trimmed();
    if (expression.isEmpty())
        return;
    auto item = new QListWidgetItem(expression, m_keys[int(which)]);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The new key becomes current, so up, down and remove act on it straight away, and the box is
    // cleared for the next entry.
    m_keys[int(which)]->setCurrentItem(item);
    m_keyExpression[int(which)]->setCurrentIndex(-1);
    m_keyExpression[int(which)]->clearEditText();
}

void CrossTabEditor::addValue()
{
    const QString expression = m_valueExpression->currentText().trimmed();
    if (expression.isEmpty())
        return;
    CrossValue value;
    value.expression = expression;
    // A new value keeps the function and format of a default CrossValue and goes at the end.
    insertValueRow(m_values->rowCount(), value);
    m_values->setCurrentCell(m_values->rowCount() - 1, ExpressionColumn);
    m_valueExpression->setCurrentIndex(-1);
    m_valueExpression->clearEditText();
}

void CrossTabEditor::moveRow(QListWidget* list, int by)
{
    const int row = list->currentRow();
    const int to = row + by;
    // With no current row, or a move past either end, nothing happens.
    if (row < 0 || to < 0 || to >= list->count())
        return;
    // The same item is taken out and put back one place away, so its text and flags are kept.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(to, item);
    list->setCurrentRow(to);
}

void CrossTabEditor::moveValue(int by)
{
    const int row = m_values->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_values->rowCount())
        return;
    // Rows with controls in their cells do not move: the two values are written again.
    std::vector<CrossValue> values = table().values;
    std::swap(values[std::size_t(row)], values[std::size_t(to)]);
    // Clearing every row also deletes the old combo boxes. The rows are then rebuilt from the
    // swapped list.
    m_values->setRowCount(0);
    for (int i = 0; i < int(values.size()); ++i)
        insertValueRow(i, values[std::size_t(i)]);
    // The selection follows the moved value so that repeated clicks keep moving it.
    m_values->setCurrentCell(to, ExpressionColumn);
}

CrossTab CrossTabEditor::table() const
{
    // Starting from the stored copy keeps every field that the dialog does not show, such as the
    // data set.
    CrossTab t = m_table;
    for (int which = 0; which < 2; ++which) {
        QStringList& keys = which == 0 ? t.rowKeys : t.columnKeys;
        keys.clear();
        for (int i = 0; i < m_keys[which]->count(); ++i)
            if (const QString key = m_keys[which]->item(i)->text().trimmed(); !key.isEmpty())
                keys << key;
    }
    t.values.clear();
    for (int row = 0; row < m_values->rowCount(); ++row) {
        CrossValue v;
        v.expression = m_values->item(row, ExpressionColumn)->text().trimmed();
        // A row left with a blank expression is dropped from the result.
        if (v.expression.isEmpty())
            continue;
        v.function = CrossFunction(
            static_cast<QComboBox*>(m_values->cellWidget(row, FunctionColumn))->currentData().toInt());
        v.format.kind = DisplayFormat::Kind(
            static_cast<QComboBox*>(m_values->cellWidget(row, FormatKindColumn))->currentIndex());
        v.format.format = m_values->item(row, FormatColumn)->text();
        t.values.push_back(v);
    }
    CellStyle* styles[3] = { &t.header, &t.cell, &t.total };
    for (int i = 0; i < 3; ++i) {
        const StyleControls& s = m_styles[i];
        CellStyle& style = *styles[i];
        // An empty family keeps the stored one. For the height check below: 14 px shows as 11 pt
        // (10.5 rounded up), and writing 11 pt back would give 15 px, so an untouched size keeps
        // 14 px.
        if (!s.family->currentText().trimmed().isEmpty())
            style.font.family = s.family->currentText().trimmed();
        // Heights are stored in pixels at 96 dpi; an unchanged size keeps the stored height.
        if (std::lround(style.font.pixelHeight * 72.0 / 96.0) != s.points->value())
            style.font.pixelHeight = int(std::lround(s.points->value() * 96.0 / 72.0));
        style.font.bold = s.bold->isChecked();
        style.font.italic = s.italic->isChecked();
        // Colours are always taken from the buttons, which hold either the stored colour or the
        // last one picked.
        style.font.color = s.color->color();
        style.fill = s.fill->color();
        style.hAlign = HAlign(s.align->currentIndex());
    }
    // Sides the template set one by one stay so until the lines are switched as a whole.
    const bool lines = m_grid->isChecked();
    if (lines != m_table.grid.any())
        t.grid.left = t.grid.top = t.grid.right = t.grid.bottom = lines;
    // The spin box shows one decimal, so a stored 0.33 shows as 0.3. The difference of 0.03 is
    // under 0.05, so an untouched box keeps 0.33.
    if (std::abs(t.grid.width - m_gridWidth->value()) >= 0.05)
        t.grid.width = m_gridWidth->value();
    t.grid.color = m_gridColor->color();
    return t;
}

} // namespace quelvar::report
