// Printing and page setup of the preview: both go through Qt's dialogs and the one page painter.
#include "error.h"
#include "painter.h"
#include "preview_window.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace quelvar::report {

namespace {
    // Windows keeps paper sizes by the codes of its printer drivers; the page keeps the code.
    int paperCodeOf(QPageSize::PageSizeId id)
    {
        switch (id) {
        case QPageSize::Letter:
            return 1;
        case QPageSize::Legal:
            return 5;
        case QPageSize::A4:
            return 9;
        default:
            return 0;
        }
    }

    QPageLayout layoutOf(const ReportPage& page)
    {
        const bool landscape = page.orientation == Orientation::Landscape;
        const QSizeF portrait = landscape ? QSizeF(page.paperHeight, page.paperWidth)
                                          : QSizeF(page.paperWidth, page.paperHeight);
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
            QPageLayout::Millimeter);
    }

    // The page as large as the paper allows without being distorted, centred on it.
    QRectF fitted(const QRectF& paper, const QSizeF& page)
    {
        const double scale = std::min(paper.width() / page.width(), paper.height() / page.height());
        QRectF target(QPointF(), page * scale);
        target.moveCenter(paper.center());
        return target;
    }
}

void PreviewWindow::print()
{
    finishPreparation();
    const int count = m_report.pageCount();
    if (count == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_hooks.reportName);
    printer.setFullPage(true);
    printer.setFromTo(1, count);
    // The paper of the report's pages, unless the user chooses another in the dialog.
    const QSizeF paper = m_report.pageSize(std::max(0, currentPage())) / kUnitsPerMm;
    const bool landscape = paper.width() > paper.height();
    printer.setPageLayout(
        QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Millimeter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    // Printing to a PDF file is offered beside the printers, as the one choice where there is none.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
        | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies
        | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, count);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0, last = count - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        first = std::max(1, printer.fromPage()) - 1;
        last = std::min(count, printer.toPage()) - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = std::max(0, currentPage());
    }
    // Copies the printer cannot make itself are printed one after the other.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("No se puede imprimir en \"%1\"").arg(printer.printerName()));
    PagePainter pagePainter;
    bool firstSheet = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int p = first; p <= last; ++p) {
            if (!firstSheet)
                printer.newPage();
            firstSheet = false;
            // The page's own margins are part of it: the whole page goes onto the paper.
            const PreparedPage page = m_report.page(p);
            if (!page.size.isEmpty())
                pagePainter.paint(painter, page, fitted(printer.paperRect(QPrinter::DevicePixel), page.size));
        }
    }
    painter.end();
}

void PreviewWindow::pageSetup()
{
    if (m_component.definition.pages.empty())
        return;
    ReportPage& reference = m_component.definition.pages.front();
    QPrinter printer;
    printer.setPageLayout(layoutOf(reference));
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Configurar página"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    for (ReportPage& page : m_component.definition.pages) {
        page.paperCode = paperCodeOf(layout.pageSize().id());
        page.paperWidth = paper.width();
        page.paperHeight = paper.height();
        page.orientation
            = layout.orientation() == QPageLayout::Landscape ? Orientation::Landscape : Orientation::Portrait;
        page.marginLeft = margins.left();
        page.marginTop = margins.top();
        page.marginRight = margins.right();
        page.marginBottom = margins.bottom();
    }
    reprepare();
}

} // namespace quelvar::report
