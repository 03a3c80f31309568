// The parameters window: which company database to read, the channel and date ranges, the title,
// and the buttons that produce the report.
#pragma once

#include "dataset.h"
#include "dialogs.h"
#include "engine.h"
#include "export/export_filter.h"
#include "grid.h"
#include "grid_export.h"
#include "report_component.h"
#include "sales_query.h"
#include "sales_report.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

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
    // The report run: query, then preview or (in export mode) the file export, then the end.
    void SpeedButton3Click(QObject* sender);
    // The report run ending in the file export.
    void SpeedButton1Click(QObject* sender);
    void FormClose(QObject* sender);
    // The design button: the design template in the designer. Needs no connection.
    void SpeedButton5Click(QObject* sender);

    // The report steps of a run: the listing template chosen by the detail box, filled with the
    // company name, the title, the user line and the version line.
    void prepararReporte();
    // Prepares the report from the rows of CRepcliente and shows it; returns when the preview is closed.
    void mostrarReporte();
    // The preview's export menu, in order.
    const std::vector<std::unique_ptr<report::ExportFilter>>& exportFilters() const
    {
        return m_exportFilters;
    }

    // The installation directory from the registry, empty when it cannot be read. Read anew on
    // every call.
    QString diraplicacion();

    // The configuration value of the company database; empty, after an error box, when no row
    // holds it.
    QString configuracion(const QString& module, const QString& category, const QString& property);
    // The query step of a report run: the call of rep_ventas_canal built from the channel fields,
    // the dates and the detail box, run into CRepcliente. Returns the number of rows.
    qsizetype consultarVentas();

    // The export of the rows in CRepcliente: seleccionartodo selects every row of the hidden grid
    // when there are rows; guardarseleccion asks for a file and writes the selected rows to it,
    // its kind chosen by the dialog's filter index alone. Errors pass out to the caller.
    void seleccionartodo();
    void guardarseleccion();

    // The command line argument at `position` (1 is the first after the program's path); empty
    // behind the last one.
    QString argument(int position) const;

    QStringList ServerList;
    bool ExportMode = false;
    Dataset CRepcliente { salesRecordFields() };
    Dataset CConfiguracion;
    report::ReportComponent RLista;
    // CRepcliente as the listing's data: templates know it by this name.
    report::NamedDataset frxDBDataset1 { listingDataName(), nullptr };
    // Never shown: the columns, titles and looks that the export writes.
    grid::Grid DBGridEh1 { exportGridName(), CRepcliente, exportGridFields() };
    SaveDialog SaveDialog1 { exportFilter(), exportFileBaseName(), 1 };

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
    // The start from a calling program: the command line's connection, the connect, the run.
    void unattendedStart();
    void createControls();
    void createReportComponent();
    report::PreparedReport prepareFromData();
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
    std::vector<std::unique_ptr<report::ExportFilter>> m_exportFilters;
    bool m_activated = false;
    bool m_placed = false;
};

} // namespace quelvar
