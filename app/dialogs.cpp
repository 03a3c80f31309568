#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace quelvar {

namespace {

    // The suite's message boxes stand in the middle of the screen, whichever window owns them.
    class CentredMessageBox : public QMessageBox {
    public:
        using QMessageBox::QMessageBox;

    protected:
        void showEvent(QShowEvent* event) override
        {
            QMessageBox::showEvent(event);
            const QRect area = screen()->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    };

    void show(QMessageBox::Icon icon, const QString& caption, const QString& text)
    {
        QWidget* owner = QApplication::activeWindow();
        CentredMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
        // Database texts may hold '<' and must not be read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        // Without a window manager nobody hands the activation back, and the keys would go nowhere;
        // the owner then gives the focus to the control that had it.
        if (owner)
            owner->activateWindow();
    }

} // namespace

QString programTitle() { return QCoreApplication::applicationName(); }

void QtDialogs::message(const QString& text) { show(QMessageBox::NoIcon, programTitle(), text); }

void QtDialogs::error(const QString& caption, const QString& text)
{
    show(QMessageBox::Critical, caption, text);
}

} // namespace quelvar
