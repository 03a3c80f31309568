// The editor of a rich-text object's content: the document with its formatting, saved as HTML.
#pragma once

#include "designer.h"

#include <QDialog>

class QComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace quelvar::report {

class RichTextEditor : public QDialog {
    Q_OBJECT
public:
    /// Edits `source` (RTF or HTML); `fields` of `dataset` are offered for insertion in brackets.
    RichTextEditor(const QString& source, const Font& font, const QString& dataset, const QStringList& fields,
        DesignerQuestions& questions, QWidget* parent = nullptr);

    QTextEdit* editor() const { return m_edit; }
    /// The edited content as HTML, whatever the source was.
    QString html() const;
    /// Inserts the field chosen in the field box, in brackets, where the cursor is.
    void insertField();

private:
    void merge(const QTextCharFormat& format);
    void showFormat(const QTextCharFormat& format);

    DesignerQuestions& m_questions;
    QString m_dataset;
    QTextEdit* m_edit;
    QToolButton* m_style[3];
    QComboBox* m_field;
};

} // namespace quelvar::report
