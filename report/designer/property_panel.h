// The property panel: the selected object's or band's settings, each edit an undoable step.
#pragma once

#include "document.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace quelvar::report {

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    PropertyPanel(DesignDocument& document, QWidget* parent = nullptr);

    /// Shows the first of `refs`; style edits apply to every selected text object.
    void setSelection(const std::vector<ObjectRef>& refs);
    /// Reads the shown values again from the document.
    void refresh();

    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QDoubleSpinBox* boxEdit(int index) const { return m_box[index]; }

private:
    void edit(const QString& text, const std::function<void(ReportObject&)>& change, bool allSelected,
        const QString& mergeKey = {});
    void editBand(const QString& text, const std::function<void(Band&)>& change);
    void setBox(int index, double mm);

    DesignDocument& m_document;
    std::vector<ObjectRef> m_refs;
    bool m_loading = false;
    QLineEdit* m_name;
    QDoubleSpinBox* m_box[4];
    QPlainTextEdit* m_text;
    QComboBox* m_family;
    QSpinBox* m_points;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QComboBox* m_hAlign;
    QComboBox* m_vAlign;
    QCheckBox* m_wordWrap;
    QComboBox* m_formatKind;
    QLineEdit* m_format;
    QCheckBox* m_centered;
    QCheckBox* m_frame[4];
    QDoubleSpinBox* m_frameWidth;
    QList<QWidget*> m_textOnly;
};

} // namespace quelvar::report
