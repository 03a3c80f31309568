// The window's handlers: start-up, keys, focus, the connect, and the end of the program.
#include "tfresumen.h"

#include "clock.h"
#include "dates.h"
#include "dialogs.h"
#include "frames.h"
#include "installation.h"
#include "registry.h"
#include "sales_query.h"
#include "speed_button.h"
#include "tfdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>

namespace quelvar {

QString TfResumen::argument(int position) const { return m_arguments.value(position); }

QString TfResumen::diraplicacion()
{
    const std::optional<RegistryKey> key = RegistryKey::open(
        RegistryKey::Root::LocalMachine, QStringLiteral("\\Software\\Dravon\\Quelvar2011"));
    if (!key) {
        m_dialogs.message(QStringLiteral(
            "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011\\Directorio"));
        return {};
    }
    return key->readString(QStringLiteral("Directorio")).value_or(QString());
}

void TfResumen::FormCreate(QObject*)
{
    ServerList.clear();
    ServerList = readServerList(installationFile(diraplicacion(), relative::ServerList));
    Servidor->clear();
    Servidor->addItems(ServerList);
    Servidor->setCurrentIndex(0);
}

void TfResumen::FormActivate(QObject*)
{
    if (argument(10).isEmpty())
        Tusua->setFocus(Qt::ActiveWindowFocusReason);
    else
        unattendedStart();
}

void TfResumen::FormKeyDown(QObject*, int key, Qt::KeyboardModifiers shift)
{
    if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    if (key == Qt::Key_F2)
        SpeedButton3Click(this);
    if (key == Qt::Key_Escape)
        SpeedButton2Click(this);
}

void TfResumen::Enteratab(QObject*, QChar& key)
{
    if (key != u'\r')
        return;
    key = QChar();
    selectNextControl(focusWidget());
}

void TfResumen::CiaExit(QObject*)
{
    if (Cia->text().isEmpty() || Tusua->text().isEmpty() || TClave->text().isEmpty())
        return;
    Panel5->setText(QStringLiteral("Conectando a la base de datos ") + Cia->text() + QStringLiteral(" ..."));
    Panel5->show();
    repaint();
    try {
        Connection& quelvar = m_fdm.Quelvar;
        quelvar.close();
        quelvar.params().setValue(QStringLiteral("Database"),
            Servidor->currentText() + QStringLiteral("/datos/") + Cia->text()
                + QStringLiteral("/quelvar.fdb"));
        quelvar.params().setValue(QStringLiteral("User_Name"), Tusua->text());
        quelvar.params().setValue(QStringLiteral("password"), TClave->text());
        quelvar.open();
        EFecIni->setEnabled(true);
        const QDate today = m_clock.today();
        EFecIni->setDate(QDate(today.year(), today.month(), 1));
        EFecfin->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        if (const QString startDate = argument(11); !startDate.isEmpty())
            EFecIni->setDate(parseShortDate(startDate, EFecIni->locale()));
    } catch (...) {
        // The notice would otherwise stay over the fields that the user has to correct.
        Panel5->hide();
        throw;
    }
    Panel5->hide();
    EFecIni->setFocus(Qt::OtherFocusReason);
    SpeedButton3->setEnabled(true);
    SpeedButton1->setEnabled(true);
}

QString TfResumen::configuracion(const QString& module, const QString& category, const QString& property)
{
    const std::optional<QString> value
        = lookupConfiguration(CConfiguracion, m_fdm.Quelvar, module, category, property);
    if (!value) {
        m_dialogs.error(
            QStringLiteral("Error"), QStringLiteral("No se encontró la configuración ") + property);
        return {};
    }
    return *value;
}

qsizetype TfResumen::consultarVentas()
{
    CRepcliente.close();
    // The codes go into the statement as typed, so only whole numbers may reach it.
    checkChannelCode(QStringLiteral("Desde"), Desde->text());
    checkChannelCode(QStringLiteral("Hasta"), Hasta->text());
    CRepcliente.setCommandText(salesCommandText(Desde->text(), Hasta->text(), EFecIni->date(),
        EFecfin->date(), ckdetalle->isChecked(), EFecIni->locale()));
    CRepcliente.open(m_fdm.Quelvar);
    return CRepcliente.rowCount();
}

void TfResumen::SpeedButton2Click(QObject*) { close(); }

void TfResumen::FormClose(QObject*)
{
    CRepcliente.close();
    // The main window: closing it ends the program, whatever other window is still open.
    QCoreApplication::quit();
}

} // namespace quelvar
