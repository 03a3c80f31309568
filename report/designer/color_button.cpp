/*
 * Shows a colour as a 28×14 swatch icon beside a text, and asks the designer questions object for
 * a new colour when clicked. A picked colour is only emitted through chosen; only setColor changes
 * what the button shows, so the owner must connect the two for the display to follow. With a
 * non-empty none text, the button gets a split menu that offers choosing a colour again or
 * choosing no colour, which is emitted as Color::none().
 */
#include "color_button.h"

#include <QMenu>
#include <QPainter>

namespace quelvar::report {

namespace {

    QIcon swatch(const Color& color)
    {
        QPixmap pixmap(28, 14);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const QRectF box(0.5, 0.5, 27, 13);
        // No colour is drawn as white crossed by a red diagonal, so it reads differently from a
        // white colour.
        if (color.isNone()) {
            painter.fillRect(box, Qt::white);
            painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 1.5));
            painter.drawLine(box.bottomLeft(), box.topRight());
        } else {
            // Any kind other than none and RGB has no value of its own here and is painted black.
            painter.fillRect(
                box, color.kind == Color::Kind::Rgb ? QColor::fromRgb(color.rgb) : QColor(Qt::black));
        }
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawRect(box);
        return QIcon(pixmap);
    }

} // namespace

ColorButton::ColorButton(
    const QString& name, const QString& noneText, DesignerQuestions& questions, QWidget* parent)
    : QToolButton(parent)
    , m_questions(questions)
    , m_name(name)
    , m_noneText(noneText)
{
    setAccessibleName(name);
    setToolTip(name);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(28, 14));
    connect(this, &QToolButton::clicked, this, &ColorButton::choose);
    if (!noneText.isEmpty()) {
        auto menu = new QMenu(this);
        menu->addAction(tr("Elegir color…"), this, &ColorButton::choose);
        menu->addAction(noneText, this, [this] { Q_EMIT chosen(Color::none()); });
        setMenu(menu);
        setPopupMode(QToolButton::MenuButtonPopup);
    }
    // A new button shows RGB 0 until the owner calls setColor with the real value.
    setColor(Color::fromRgb(0));
}

void ColorButton::setColor(const Color& color)
{
    m_color = color;
    setIcon(swatch(color));
    // None shows the none text, RGB shows its uppercase #RRGGBB name, and any other kind shows a
    // fixed label.
    setText(color.isNone()                   ? m_noneText
            : color.kind == Color::Kind::Rgb ? QColor::fromRgb(color.rgb).name().toUpper()
                                             : tr("Texto de ventana"));
}

void ColorButton::choose()
{
    // The picker starts from black when the current colour is none or not RGB.
    const QColor initial
        = m_color.kind == Color::Kind::Rgb ? QColor::fromRgb(m_color.rgb) : QColor(Qt::black);
    if (const auto picked = m_questions.color(this, initial, m_name))
        Q_EMIT chosen(Color::fromRgb(picked->rgb()));
}

} // namespace quelvar::report
