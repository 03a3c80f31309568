// The parameters window: which company database to read, the channel and date ranges, the title,
// and the buttons that produce the report.
#pragma once

#include "dataset.h"
#include "sales_query.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace quelvar {

class BevelPanel;
class Clock;
class Dialogs;
class SpeedButton;
class Tfdm;

class TfResumen : public QWidget {
    Q_OBJECT

public:
    // `arguments` is the command line as given, the program's own path at position 0.
    TfResumen(
        Tfdm& fdm, QStringList arguments, Dialogs& dialogs, const Clock& clock, QWidget* parent = nullptr);
    ~TfResumen() override;

    // The handlers. Their sender is not used; errors pass out to the event guard.
    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void FormKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
    // An Enter typed in one of the input fields becomes a move to the next field: `key` is then
    // cleared so that the field never receives it.
    void Enteratab(QObject* sender, QChar& key);
    void CiaExit(QObject* sender);
    void SpeedButton2Click(QObject* sender);
    void FormClose(QObject* sender);

    // The installation directory from the registry, empty when it cannot be read. Read anew on
    // every call.
    QString diraplicacion();

    // The configuration value of the company database; empty, after an error box, when no row
    // holds it.
    QString configuracion(const QString& module, const QString& category, const QString& property);
    // The query step of a report run: the call of rep_ventas_canal built from the channel fields,
    // the dates and the detail box, run into CRepcliente. Returns the number of rows.
    qsizetype consultarVentas();

    // The command line argument at `position` (1 is the first after the program's path); empty
    // behind the last one.
    QString argument(int position) const;

    QStringList ServerList;
    Dataset CRepcliente { salesRecordFields() };
    Dataset CConfiguracion;

    BevelPanel* Panel2;
    QLabel* Label2;
    QGroupBox* GroupBox1;
    QLabel* Label5;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label6;
    QComboBox* Servidor;
    QLineEdit* Tusua;
    QLineEdit* TClave;
    QLineEdit* Cia;
    QGroupBox* GroupBox2;
    QLabel* Label7;
    QLabel* Label4;
    QLabel* Label11;
    QLineEdit* Desde;
    QLineEdit* Hasta;
    QDateEdit* EFecIni;
    QDateEdit* EFecfin;
    QCheckBox* ckdetalle;
    QLineEdit* Tit;
    BevelPanel* Panel1;
    SpeedButton* SpeedButton3;
    SpeedButton* SpeedButton1;
    SpeedButton* SpeedButton5;
    SpeedButton* SpeedButton2;
    BevelPanel* Panel5;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void alignControls();
    // True when the key is used up and must not reach the control.
    bool previewKey(QWidget* receiver, QKeyEvent* event);
    void focusMoved(QWidget* from, QWidget* to);
    // The window's answer to a request for the next dialog control.
    void selectNextControl(QWidget* from);
    template <typename Handler> void guard(Handler&& handler);

    Tfdm& m_fdm;
    QStringList m_arguments;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    QList<QWidget*> m_tabOrder;
    QList<QWidget*> m_enterControls;
    bool m_activated = false;
    bool m_placed = false;
};

} // namespace quelvar
