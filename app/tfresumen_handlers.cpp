// The window's handlers: start-up, keys, focus, the connect, and the end of the program.
#include "tfresumen.h"

#include "clock.h"
#include "dates.h"
#include "dialogs.h"
#include "frames.h"
#include "installation.h"
#include "sales_query.h"
#include "sales_report.h"
#include "speed_button.h"
#include "tfdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>

namespace quelvar {

// QStringList::value gives an empty string for any position past the end.
QString TfResumen::argument(int position) const { return m_arguments.value(position); }

QString TfResumen::diraplicacion()
{
    const std::optional<QString> directory = registryInstallation();
    if (!directory) {
        // The message box tells of the missing key; callers then work with an empty directory.
        m_dialogs.message(installationKeyMissing());
        return {};
    }
    return *directory;
}

void TfResumen::FormCreate(QObject*)
{
    ServerList.clear();
    // The list read from the installation's server file replaces the first entry set up in
    // createControls.
    ServerList = readServerList(installationFile(diraplicacion(), relative::ServerList));
    Servidor->clear();
    Servidor->addItems(ServerList);
    Servidor->setCurrentIndex(0);
}

void TfResumen::FormActivate(QObject*)
{
    // A tenth argument marks a start from a calling program; without one the user begins at the
    // user field.
    if (argument(10).isEmpty())
        Tusua->setFocus(Qt::ActiveWindowFocusReason);
    else
        unattendedStart();
}

void TfResumen::FormKeyDown(QObject*, int key, Qt::KeyboardModifiers shift)
{
    // Any held modifier makes the key do nothing here, so only plain F2 and Esc act.
    if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    // F2 calls the print handler directly, without the button's enabled state being checked.
    if (key == Qt::Key_F2)
        SpeedButton3Click(this);
    if (key == Qt::Key_Escape)
        SpeedButton2Click(this);
}

void TfResumen::Enteratab(QObject*, QChar& key)
{
    if (key != u'\r')
        return;
    // The null key tells previewKey that the Enter is used up.
    key = QChar();
    selectNextControl(focusWidget());
}

void TfResumen::CiaExit(QObject*)
{
    // Leaving the company field does nothing until company, user and password are all filled.
    if (Cia->text().isEmpty() || Tusua->text().isEmpty() || TClave->text().isEmpty())
        return;
    Panel5->setText(QStringLiteral("Conectando a la base de datos ") + Cia->text() + QStringLiteral(" ..."));
    Panel5->show();
    // Paints the notice now, before connectCompany holds the event loop.
    repaint();
    try {
        connectCompany(m_fdm.Quelvar, Servidor->currentText(), Cia->text(), Tusua->text(), TClave->text());
        EFecIni->setEnabled(true);
        // The default range is the clock's current month; an eleventh argument replaces only the
        // start date.
        const DateRange month = monthOf(m_clock.today());
        EFecIni->setDate(month.start);
        EFecfin->setDate(month.end);
        if (const QString startDate = argument(11); !startDate.isEmpty())
            EFecIni->setDate(parseShortDate(startDate, EFecIni->locale()));
    } catch (...) {
        // The notice would otherwise stay over the fields that the user has to correct.
        Panel5->hide();
        // Rethrown so that the guard reports the error.
        throw;
    }
    Panel5->hide();
    EFecIni->setFocus(Qt::OtherFocusReason);
    // The report buttons become usable only after a connect that succeeded.
    SpeedButton3->setEnabled(true);
    SpeedButton1->setEnabled(true);
}

QString TfResumen::configuracion(const QString& module, const QString& category, const QString& property)
{
    const std::optional<QString> value
        = lookupConfiguration(CConfiguracion, m_fdm.Quelvar, module, category, property);
    if (!value) {
        // The error box names the missing property, and callers get an empty string.
        m_dialogs.error(
            QStringLiteral("Error"), QStringLiteral("No se encontró la configuración ") + property);
        return {};
    }
    return *value;
}

qsizetype TfResumen::consultarVentas()
{
    // The locale is the start date picker's, the one its dates are shown and parsed in.
    return querySales(CRepcliente, m_fdm.Quelvar,
        { Desde->text(), Hasta->text(), EFecIni->date(), EFecfin->date(), ckdetalle->isChecked() },
        EFecIni->locale());
}

void TfResumen::SpeedButton2Click(QObject*) { close(); }

void TfResumen::FormClose(QObject*)
{
    // The report rows are closed before the program ends.
    CRepcliente.close();
    // The main window: closing it ends the program, whatever other window is still open.
    QCoreApplication::quit();
}

} // namespace quelvar
