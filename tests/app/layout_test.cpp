// The window as the user first sees it: controls, places, captions, fonts and pictures.
#include "window_fixture.h"

#include "dates.h"
#include "fonts.h"
#include "frames.h"
#include "speed_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace quelvar::testing {
namespace {

    // One expected control: its object name, its parent's object name, where it stands, its text,
    // its accessible name and whether it starts enabled. An empty caption means a control with no
    // text of its own, and an empty accessibleName means that check is skipped.
    struct ControlCase {
        const char* name;
        const char* parent;
        QRect geometry; // an empty size: the label's own size
        QString caption;
        QString accessibleName;
        bool enabled = true;
    };

    // Tries a label, then a group box, then any button; any other control, such as an edit or a
    // panel, gives an empty string, which is what the table expects for them.
    QString captionOf(QWidget* control)
    {
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text();
        if (auto* box = qobject_cast<QGroupBox*>(control))
            return box->title();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->text();
        return {};
    }

    TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem)
    {
        create();
        EXPECT_EQ(window->windowTitle(), u"Resumen ventas por canal");
        EXPECT_EQ(window->accessibleName(), u"Resumen ventas por canal");
        EXPECT_EQ(window->size(), QSize(355, 303));
        // Both F2: Imprimir and F4: Exportar start disabled, as does EFecIni; everything else
        // starts enabled through the field's default.
        const ControlCase cases[] = {
            { "Panel2", "fResumen", { 0, 0, 355, 33 }, {}, "Descripción" },
            { "Label2", "Panel2", { 8, 6, 341, 19 },
                "Este programa imprime un resumen de las ventas por canal", {} },
            { "GroupBox1", "fResumen", { 0, 33, 355, 105 }, "Origen:", "Origen" },
            { "Label5", "GroupBox1", { 16, 16, 0, 0 }, "Servidor : ", {} },
            { "Label8", "GroupBox1", { 16, 40, 0, 0 }, "Usuario : ", {} },
            { "Label9", "GroupBox1", { 17, 64, 0, 0 }, "Clave : ", {} },
            { "Label6", "GroupBox1", { 17, 88, 0, 0 }, "Compañía:", {} },
            { "Servidor", "GroupBox1", { 76, 8, 120, 21 }, {}, "Servidor" },
            { "Tusua", "GroupBox1", { 76, 32, 97, 21 }, {}, "Usuario" },
            { "TClave", "GroupBox1", { 76, 56, 97, 21 }, {}, "Clave" },
            { "Cia", "GroupBox1", { 76, 80, 45, 21 }, {}, "Compañía" },
            { "GroupBox2", "fResumen", { 0, 138, 355, 113 }, "Parámetros ", "Parámetros" },
            { "Label7", "GroupBox2", { 40, 16, 0, 0 }, "Canal:", {} },
            { "Label4", "GroupBox2", { 32, 40, 0, 0 }, "Fechas:", {} },
            { "Label11", "GroupBox2", { 38, 87, 0, 0 }, "Título:", {} },
            { "Desde", "GroupBox2", { 88, 8, 89, 21 }, {}, "Canal desde" },
            { "Hasta", "GroupBox2", { 232, 8, 89, 21 }, {}, "Canal hasta" },
            { "EFecIni", "GroupBox2", { 88, 32, 89, 21 }, {}, "Fecha inicial", false },
            { "EFecfin", "GroupBox2", { 232, 32, 89, 21 }, {}, "Fecha final" },
            { "ckdetalle", "GroupBox2", { 88, 56, 169, 17 }, "Incluir detalle de pedidos",
                "Incluir detalle de pedidos" },
            { "Tit", "GroupBox2", { 88, 80, 257, 21 }, {}, "Título" },
            { "Panel1", "fResumen", { 0, 251, 355, 52 }, {}, "Botones" },
            { "SpeedButton3", "Panel1", { 16, 1, 65, 50 }, "F2: Imprimir", "F2: Imprimir", false },
            { "SpeedButton1", "Panel1", { 110, 1, 65, 50 }, "F4: Exportar", "F4: Exportar", false },
            { "SpeedButton5", "Panel1", { 192, 1, 65, 50 }, "F4: Diseñar", "F4: Diseñar" },
            { "SpeedButton2", "Panel1", { 274, 1, 65, 50 }, "Esc: Cancelar", "Esc: Cancelar" },
            { "Panel5", "fResumen", { 8, 100, 337, 41 }, {}, "Progreso" },
        };
        for (const ControlCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(c.name));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(c.parent));
            // QRect::isEmpty is true once width or height is not positive, so a row like {16, 16,
            // 0, 0} fixes only the top-left corner and leaves the size to the label's sizeHint.
            if (c.geometry.isEmpty()) {
                EXPECT_EQ(control->pos(), c.geometry.topLeft());
                EXPECT_EQ(control->size(), control->sizeHint());
            } else {
                EXPECT_EQ(control->geometry(), c.geometry);
            }
            EXPECT_EQ(captionOf(control), c.caption);
            // Labels carry no accessible name in the table, so for them the check is skipped
            // rather than compared against an empty string.
            if (!c.accessibleName.isEmpty()) {
                EXPECT_EQ(control->accessibleName(), c.accessibleName);
            }
            EXPECT_EQ(control->isEnabled(), c.enabled);
        }
        // Panel5 starts hidden even though it already has its geometry.
        EXPECT_TRUE(window->Panel5->isHidden());
        // Shown, the notice covers both group boxes.
        EXPECT_TRUE(window->Panel5->geometry().intersects(window->GroupBox1->geometry()));
        EXPECT_TRUE(window->Panel5->geometry().intersects(window->GroupBox2->geometry()));
        // Siblings stack in child order, so as the last child Panel5 paints over both group boxes
        // when it is shown.
        EXPECT_EQ(window->children().last(), window->Panel5);
    }

    TEST_F(WindowTest, FieldsStartEmptyWithTheDesignedDates)
    {
        create();
        for (QLineEdit* edit :
            { window->Tusua, window->TClave, window->Cia, window->Desde, window->Hasta, window->Tit }) {
            EXPECT_TRUE(edit->text().isEmpty());
            // Qt's default maxLength of 32767 would fail this check, so each edit must have had
            // its limit raised.
            EXPECT_GE(edit->maxLength(), 1 << 30) << "edits have no length limit";
        }
        EXPECT_EQ(window->TClave->echoMode(), QLineEdit::Password);
        // The masking character is read from the style hint the edit itself uses for password
        // mode.
        EXPECT_EQ(window->TClave->style()->styleHint(
                      QStyle::SH_LineEdit_PasswordCharacter, nullptr, window->TClave),
            u'*');
        EXPECT_FALSE(window->ckdetalle->isChecked());
        for (QDateEdit* date : { window->EFecIni, window->EFecfin }) {
            // Both date edits start on the same designed date, open a calendar popup and show the
            // short date format from shortDateFormat.
            EXPECT_EQ(date->date(), QDate(2003, 1, 20));
            EXPECT_TRUE(date->calendarPopup());
            EXPECT_EQ(date->displayFormat(), shortDateFormat());
        }
    }

    TEST_F(WindowTest, FontsFollowTheLayout)
    {
        create();
        const auto expectFont = [](QWidget* control, const char* family, int pixels) {
            SCOPED_TRACE(control->objectName().toStdString());
            // Families go through fontFamily, so the design name is compared with whatever family
            // that mapping gives, not with the literal name.
            EXPECT_EQ(control->font().family(), fontFamily(QString::fromLatin1(family)));
            EXPECT_EQ(control->font().pixelSize(), pixels);
        };
        for (QWidget* control : { static_cast<QWidget*>(window.get()), static_cast<QWidget*>(window->Label5),
                 static_cast<QWidget*>(window->Tit), static_cast<QWidget*>(window->GroupBox2) })
            expectFont(control, "MS Sans Serif", 11);
        for (QWidget* button :
            { window->SpeedButton3, window->SpeedButton1, window->SpeedButton5, window->SpeedButton2 })
            expectFont(button, "Arial Narrow", 11);
        // The progress notice is the only control at 13 pixels, and its text is dark blue.
        expectFont(window->Panel5, "MS Sans Serif", 13);
        EXPECT_EQ(window->Panel5->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    }

    TEST_F(WindowTest, PanelsAndGroupsFollowTheWindowSize)
    {
        create();
        window->show();
        // The design size sits in the middle of the list, so growing, returning and shrinking are
        // all covered with the same expectations.
        for (const QSize size : { QSize(600, 450), QSize(355, 303), QSize(300, 200) }) {
            SCOPED_TRACE(size.width());
            window->resize(size);
            const int w = size.width();
            const int h = size.height();
            EXPECT_EQ(window->Panel2->geometry(), QRect(0, 0, w, 33));
            EXPECT_EQ(window->GroupBox1->geometry(), QRect(0, 33, w, 105));
            // Worked: at 600x450 GroupBox2 is 450 - 52 - 138 = 260 high and Panel1 starts at y
            // 398; at the design size 303 - 190 = 113, matching the layout table. std::max keeps
            // the height from going negative on windows shorter than 190.
            EXPECT_EQ(window->GroupBox2->geometry(), QRect(0, 138, w, std::max(0, h - 52 - 138)));
            EXPECT_EQ(window->Panel1->geometry(), QRect(0, h - 52, w, 52));
            // Panel5 and the last button keep their design geometry at every size, so they do not
            // move with the right or bottom edge.
            EXPECT_EQ(window->Panel5->geometry(), QRect(8, 100, 337, 41));
            EXPECT_EQ(window->SpeedButton2->geometry(), QRect(274, 1, 65, 50));
        }
    }

    TEST_F(WindowTest, ButtonsNeverTakeTheFocusAndShowTheirPictureAboveTheCaption)
    {
        create();
        // spacing is the expected gap in pixels between picture and caption; -1 means the caption
        // is instead centred in the space left below the picture.
        struct {
            SpeedButton* button;
            int spacing;
        } const cases[] = { { window->SpeedButton3, 0 }, { window->SpeedButton1, 4 },
            { window->SpeedButton5, -1 }, { window->SpeedButton2, 0 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button->objectName().toStdString());
            EXPECT_EQ(c.button->focusPolicy(), Qt::NoFocus);
            const QRect picture = c.button->pictureRect();
            const QRect caption = c.button->captionRect();
            EXPECT_EQ(picture.size(), QSize(46, 32));
            // The centres may differ by one pixel, which absorbs odd widths.
            EXPECT_LE(std::abs(picture.center().x() - caption.center().x()), 1);
            const int above = picture.top();
            // QRect::bottom is top + height - 1, hence the extra -1 to get the number of free
            // pixels between the two rects.
            const int between = caption.top() - picture.bottom() - 1;
            // Worked: a 50-high button whose caption ends on row 45 leaves 50 - 45 - 1 = 4 free
            // pixels below it.
            const int below = c.button->height() - caption.bottom() - 1;
            if (c.spacing >= 0) {
                EXPECT_EQ(between, c.spacing);
                EXPECT_LE(std::abs(above - below), 1) << "picture and caption are centred together";
            } else {
                EXPECT_LE(std::abs(between - below), 1) << "the caption is centred below the picture";
            }
            // Whatever the spacing, neither the picture nor the caption may stick out of the
            // button.
            EXPECT_GE(above, 0);
            EXPECT_GE(below, 0);
        }
    }

    TEST(ButtonPictures, AreSharpAtThePixelRatioAndGreyWhenDisabled)
    {
        for (const ButtonPicture picture : { ButtonPicture::Printer, ButtonPicture::DisketteAndDisc,
                 ButtonPicture::MagicWand, ButtonPicture::RedCross }) {
            SCOPED_TRACE(int(picture));
            // The pixel ratio is the second argument: at 2 the 46x32 picture must come out as a
            // 92x64 image that says ratio 2.
            const QImage sharp = renderButtonPicture(picture, 2, true).toImage();
            EXPECT_EQ(sharp.size(), QSize(92, 64));
            EXPECT_EQ(sharp.devicePixelRatio(), 2);
            // The disabled picture is converted to ARGB32 so qAlpha, qRed, qGreen and qBlue read
            // real channel values.
            const QImage grey
                = renderButtonPicture(picture, 1, false).toImage().convertToFormat(QImage::Format_ARGB32);
            int painted = 0;
            int coloured = 0;
            for (int y = 0; y < grey.height(); ++y) {
                for (int x = 0; x < grey.width(); ++x) {
                    const QRgb pixel = grey.pixel(x, y);
                    painted += qAlpha(pixel) > 0;
                    // A pixel counts as coloured only if it is visible and its three channels are
                    // not all equal.
                    coloured += qAlpha(pixel) > 0
                        && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel));
                }
            }
            // Worked: 46 * 32 = 1472 pixels, so more than 147 must be visible, which rules out an
            // empty or nearly empty picture.
            EXPECT_GT(painted, 46 * 32 / 10) << "the picture is drawn";
            EXPECT_EQ(coloured, 0) << "a disabled picture is grey";
        }
    }

} // namespace
} // namespace quelvar::testing
