// The editor of a cross-tab: its row and column keys, its values, its cell styles and grid lines.
#pragma once

#include "designer.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace quelvar::report {

class ColorButton;

class CrossTabEditor : public QDialog {
    Q_OBJECT
public:
    /// Edits `table`; the expressions of `fields` of the table's data set are offered for keys and values.
    CrossTabEditor(const CrossTab& table, const QStringList& fields, DesignerQuestions& questions,
        QWidget* parent = nullptr);

    /// The table as the controls now give it.
    CrossTab table() const;

    enum class List { RowKeys, ColumnKeys };
    QListWidget* keyList(List list) const { return m_keys[int(list)]; }
    QComboBox* keyExpression(List list) const { return m_keyExpression[int(list)]; }
    QTableWidget* valueTable() const { return m_values; }
    QComboBox* valueExpression() const { return m_valueExpression; }

    /// Adds the expression typed or picked for `list` as its last key.
    void addKey(List list);
    /// Adds the expression typed or picked for values, summed, as the last value.
    void addValue();

private:
    QWidget* buildKeys(List list, const QString& title, const QString& noun);
    QWidget* buildValues();
    QWidget* buildStyles();
    void insertValueRow(int row, const CrossValue& value);
    static void moveRow(QListWidget* list, int by);
    void moveValue(int by);

    CrossTab m_table;
    QStringList m_expressions;
    DesignerQuestions& m_questions;
    QListWidget* m_keys[2];
    QComboBox* m_keyExpression[2];
    QTableWidget* m_values;
    QComboBox* m_valueExpression;
    struct StyleControls {
        QComboBox* family;
        QSpinBox* points;
        QCheckBox* bold;
        QCheckBox* italic;
        ColorButton* color;
        ColorButton* fill;
        QComboBox* align;
    };
    StyleControls m_styles[3];
    QCheckBox* m_grid;
    QDoubleSpinBox* m_gridWidth;
    ColorButton* m_gridColor;
};

} // namespace quelvar::report
