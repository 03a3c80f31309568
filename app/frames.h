// Panels and group boxes with the suite's 3-D look, drawn the same way in every style.
#pragma once

#include <QGroupBox>
#include <QWidget>

namespace quelvar {

enum class Bevel { None, Raised, Lowered };

// Draws a one-pixel bevel along the inside of `rect` and shrinks `rect` by it.
void drawBevel(QPainter& painter, QRect& rect, Bevel bevel, const QPalette& palette);

// A panel with an outer and an inner bevel and a caption centred in it.
class BevelPanel : public QWidget {
public:
    BevelPanel(Bevel outer, Bevel inner, QWidget* parent);

    QString text() const { return m_text; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_outer;
    Bevel m_inner;
    QString m_text;
};

// A group box whose etched frame runs through the middle of its caption line, the caption standing
// on the frame near its left end.
class EtchedGroupBox : public QGroupBox {
public:
    EtchedGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelvar
