// A button that shows a colour of the definition and asks for another one.
#pragma once

#include "designer.h"

#include <QToolButton>

namespace quelvar::report {

class ColorButton : public QToolButton {
    Q_OBJECT
public:
    /// `name` is what the colour belongs to ("Color de la fuente"); with `noneText` the menu also
    /// offers no colour at all under that text.
    ColorButton(const QString& name, const QString& noneText, DesignerQuestions& questions,
        QWidget* parent = nullptr);

    const Color& color() const { return m_color; }
    /// Shows `color` without reporting a choice.
    void setColor(const Color& color);
    /// Asks for a colour and reports it when the user picks one.
    void choose();

Q_SIGNALS:
    void chosen(const Color& color);

private:
    DesignerQuestions& m_questions;
    QString m_name;
    QString m_noneText;
    Color m_color;
};

} // namespace quelvar::report
