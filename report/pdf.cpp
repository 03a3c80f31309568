#include "pdf.h"

#include "error.h"
#include "painter.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace quelvar::report {

namespace {

    constexpr int kResolution = 1200;

    QPageLayout layoutFor(QSizeF units)
    {
        const QSizeF mm = units / kUnitsPerMm;
        const bool landscape = mm.width() > mm.height();
        const QSizeF portrait = landscape ? mm.transposed() : mm;
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    }

} // namespace

bool writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options)
{
    const int first = std::max(options.firstPage, 0);
    const int last
        = options.lastPage < 0 ? report.pageCount() - 1 : std::min(options.lastPage, report.pageCount() - 1);
    QPdfWriter writer(path);
    writer.setResolution(kResolution);
    writer.setTitle(options.title);
    writer.setCreator(options.creator);
    if (first <= last)
        writer.setPageLayout(layoutFor(report.pageSize(first)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("No se pudo escribir el archivo PDF %1").arg(path));
    PagePainter pages;
    const double scale = kResolution / 96.0;
    for (int i = first; i <= last; ++i) {
        if (options.progress && !options.progress(i - first, last - first + 1)) {
            painter.end();
            QFile::remove(path);
            return false;
        }
        const QSizeF size = report.pageSize(i);
        if (i > first) {
            writer.setPageLayout(layoutFor(size));
            writer.newPage();
        }
        pages.paint(painter, report.page(i), QRectF(QPointF(0, 0), size * scale));
    }
    if (!painter.end())
        throw Error(QStringLiteral("No se pudo escribir el archivo PDF %1").arg(path));
    return true;
}

} // namespace quelvar::report
