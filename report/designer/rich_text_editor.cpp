/*
 * A dialog that loads a rich-text source into a QTextEdit and hands back the result as HTML. The
 * editor's document takes the object's font as its default. A toolbar toggles bold, italic and
 * underline, picks a colour through the questions object, and inserts bracketed field references.
 * Every format change goes through merge, which styles the selection, or else the word under the
 * cursor, and also the text typed next. showFormat keeps the toggle buttons in step with the
 * format under the cursor. The caller reads html() after the dialog is accepted.
 */
#include "rich_text_editor.h"

#include "rich_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelvar::report {

RichTextEditor::RichTextEditor(const QString& source, const Font& font, const QString& dataset,
    const QStringList& fields, DesignerQuestions& questions, QWidget* parent)
    : QDialog(parent)
    , m_questions(questions)
    , m_dataset(dataset)
{
    setWindowTitle(tr("Texto enriquecido"));
    setAccessibleName(tr("Editor de texto enriquecido"));
    resize(640, 420);
    auto layout = new QVBoxLayout(this);

    auto tools = new QHBoxLayout;
    const QString styles[3] = { tr("Negrita"), tr("Cursiva"), tr("Subrayado") };
    const QString letters[3] = { tr("N"), tr("K"), tr("S") };
    for (int i = 0; i < 3; ++i) {
        m_style[i] = new QToolButton;
        m_style[i]->setText(letters[i]);
        m_style[i]->setToolTip(styles[i]);
        m_style[i]->setAccessibleName(styles[i]);
        m_style[i]->setCheckable(true);
        // Each button's caption is drawn in the style it toggles. Index 0 is bold, 1 italic and 2
        // underline, and the click handler and showFormat rely on the same order.
        QFont look = m_style[i]->font();
        look.setBold(i == 0);
        look.setItalic(i == 1);
        look.setUnderline(i == 2);
        m_style[i]->setFont(look);
        tools->addWidget(m_style[i]);
        // clicked carries the new checked state, so unchecking bold sets the weight back to Normal
        // instead of leaving it unset.
        connect(m_style[i], &QToolButton::clicked, this, [this, i](bool on) {
            QTextCharFormat format;
            if (i == 0)
                format.setFontWeight(on ? QFont::Bold : QFont::Normal);
            else if (i == 1)
                format.setFontItalic(on);
            else
                format.setFontUnderline(on);
            merge(format);
        });
    }
    auto color = new QToolButton;
    color->setText(tr("Color…"));
    color->setAccessibleName(tr("Color del texto"));
    color->setToolTip(tr("Color del texto seleccionado"));
    tools->addWidget(color);
    connect(color, &QToolButton::clicked, this, [this] {
        // The picker starts from the colour at the cursor. When the question yields no colour, the
        // text is left as it was.
        if (const auto picked = m_questions.color(this, m_edit->textColor(), tr("Color del texto"))) {
            QTextCharFormat format;
            format.setForeground(*picked);
            merge(format);
        }
    });
    tools->addSpacing(12);
    m_field = new QComboBox;
    m_field->setAccessibleName(tr("Campo para insertar"));
    // With no fields offered, the box stays empty and insertField does nothing.
    m_field->addItems(fields);
    tools->addWidget(m_field, 1);
    auto insert = new QPushButton(tr("&Insertar campo"));
    insert->setAccessibleName(tr("Insertar campo"));
    tools->addWidget(insert);
    connect(insert, &QPushButton::clicked, this, &RichTextEditor::insertField);
    layout->addLayout(tools);

    m_edit = new QTextEdit;
    m_edit->setAccessibleName(tr("Texto enriquecido"));
    m_edit->setAcceptRichText(true);
    auto document = richTextDocument(source);
    // Text without a font of its own shows, and prints, in the object's font.
    QFont base(font.family);
    // The size is set in pixels from the Font's pixel height, not in points.
    base.setPixelSize(font.pixelHeight);
    document->setDefaultFont(base);
    // QTextEdit does not take ownership of a document it did not create unless it is the
    // document's parent. Parenting it to the editor ties the released document's lifetime to the
    // editor.
    document->setParent(m_edit);
    m_edit->setDocument(document.release());
    layout->addWidget(m_edit, 1);
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &RichTextEditor::showFormat);
    // currentCharFormatChanged fires only on a change, so the buttons are synced once by hand for
    // the starting position.
    showFormat(m_edit->currentCharFormat());

    auto note = new QLabel(isRtf(source)
            ? tr("Este texto está guardado como RTF; al aceptar se guardará como HTML, con el mismo "
                 "contenido y formato.")
            : tr("Los campos entre corchetes se llenan con sus datos al imprimir."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

QString RichTextEditor::html() const { return m_edit->toHtml(); }

void RichTextEditor::insertField()
{
    if (m_field->currentText().isEmpty())
        return;
    // The dataset name stays bare and the field name is quoted. Dataset Ventas with field Total
    // gives [Ventas."Total"].
    m_edit->textCursor().insertText(QStringLiteral("[%1.\"%2\"]").arg(m_dataset, m_field->currentText()));
    m_edit->setFocus();
}

void RichTextEditor::merge(const QTextCharFormat& format)
{
    QTextCursor cursor = m_edit->textCursor();
    // With no selection, the word under the cursor takes the format. Between words the selection
    // stays empty and only the typing format below changes.
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // This also sets the cursor's own format, so text typed next carries the style.
    m_edit->mergeCurrentCharFormat(format);
    m_edit->setFocus();
}

void RichTextEditor::showFormat(const QTextCharFormat& format)
{
    // The check is >= so heavier weights than Bold also show the bold button as checked.
    m_style[0]->setChecked(format.fontWeight() >= QFont::Bold);
    m_style[1]->setChecked(format.fontItalic());
    m_style[2]->setChecked(format.fontUnderline());
}

} // namespace quelvar::report
