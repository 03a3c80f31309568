// The program's one job: from the parameters to the preview or the export file, then the end.
#include "tfresumen.h"

#include "frames.h"
#include "sales_report.h"
#include "tfdm.h"

#include <QComboBox>
#include <QLineEdit>

namespace quelvar {

void TfResumen::SpeedButton3Click(QObject*)
{
    Panel5->setText(QStringLiteral("Generando reporte. Espere un momento..."));
    Panel5->show();
    repaint();
    try {
        QString desde = Desde->text();
        QString hasta = Hasta->text();
        fillChannelRange(desde, hasta);
        // The defaults are written into the edits themselves, where the user sees what ran.
        if (desde != Desde->text())
            Desde->setText(desde);
        if (hasta != Hasta->text())
            Hasta->setText(hasta);
        if (consultarVentas() <= 0) {
            m_dialogs.message(QStringLiteral("No hay datos que cumplan con los rangos indicados."));
        } else {
            prepararReporte();
            if (ExportMode) {
                seleccionartodo();
                guardarseleccion();
            } else {
                mostrarReporte();
            }
        }
    } catch (...) {
        // A run that failed is over: its notice must not stand over the fields to correct.
        Panel5->hide();
        throw;
    }
    Panel5->hide();
    repaint();
    close();
}

void TfResumen::SpeedButton1Click(QObject*)
{
    // The flag belongs to this run only, so that F2 after a failed export previews again.
    ExportMode = true;
    try {
        SpeedButton3Click(this);
    } catch (...) {
        ExportMode = false;
        throw;
    }
    ExportMode = false;
}

void TfResumen::unattendedStart()
{
    Servidor->clear();
    Servidor->addItem(argument(1));
    Servidor->setCurrentIndex(0);
    Tusua->setText(argument(2));
    TClave->setText(argument(3));
    Cia->setText(argument(4));
    CiaExit(this);
    // The connect is synchronous, so it has finished here: it either opened or raised its error.
    if (m_fdm.Quelvar.state() != Connection::State::Open)
        return;
    SpeedButton3Click(this);
}

} // namespace quelvar
