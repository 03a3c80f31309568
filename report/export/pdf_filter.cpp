/*
 * Asks for a PDF path, suggesting the report's name in the user's documents folder, and writes the
 * report there under a modal progress dialog that can cancel.
 */
#include "pdf_filter.h"

#include "pdf.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QStandardPaths>

namespace quelvar::report {

PdfFilter::PdfFilter(AskPath askPath)
    : m_askPath(std::move(askPath))
{
    if (!m_askPath) {
        // Default picker: Qt's save dialog, filtered to PDF files.
        m_askPath = [](QWidget* parent, const QString& suggested) {
            return QFileDialog::getSaveFileName(
                parent, QStringLiteral("Exportar a PDF"), suggested, QStringLiteral("Archivos PDF (*.pdf)"));
        };
    }
}

QString PdfFilter::menuText() const { return QStringLiteral("Archivo PDF..."); }

bool PdfFilter::run(const PreparedReport& report, int, const QString& reportName, QWidget* parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = m_askPath(parent, QDir(folder).filePath(reportName + QStringLiteral(".pdf")));
    // An empty path means the user cancelled, so nothing is written.
    if (path.isEmpty())
        return false;
    QProgressDialog progress(
        QStringLiteral("Exportando a PDF..."), QStringLiteral("Cancelar"), 0, report.pageCount(), parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    PdfOptions options;
    options.title = reportName;
    // Each call resets the maximum to the reported total and returns false once Cancel has been
    // pressed.
    options.progress = [&progress](qint64 done, qint64 total) {
        progress.setMaximum(int(total));
        progress.setValue(int(done));
        return !progress.wasCanceled();
    };
    return writePdf(report, path, options);
}

} // namespace quelvar::report
