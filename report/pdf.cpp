/*
 * Writes chosen report pages to a PDF at 1200 dpi by painting each resolved page with the same
 * page painter the preview uses. Painting goes into a temporary target that is committed only
 * after the painter ends without error. Each page gets a page layout derived from its own size, so
 * one document can mix sizes and orientations. Author and subject travel in an XMP packet built
 * from the options.
 */
#include "pdf.h"

#include "error.h"
#include "painter.h"
#include "target_file.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace quelvar::report {

namespace {

    // Device dots per inch of the writer; writePdf scales report units by kResolution / 96, so one
    // report unit is 1/96 inch: 816 units become 10200 dots, 8.5 inches.
    constexpr int kResolution = 1200;

    QPageLayout layoutFor(QSizeF units)
    {
        const QSizeF mm = units / kUnitsPerMm;
        // The size is passed in portrait form with a separate orientation, so a page wider than
        // tall becomes a transposed size plus Landscape; FuzzyMatch lets QPageSize snap to a
        // nearby standard paper, and zero margins let the painter cover the whole sheet.
        const bool landscape = mm.width() > mm.height();
        const QSizeF portrait = landscape ? mm.transposed() : mm;
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    }

    // QPdfWriter keeps only title and creator in the document information; the author and the
    // subject go to the metadata stream that readers show beside them.
    QByteArray xmpMetadata(const PdfOptions& options)
    {
        // Each value is HTML-escaped so characters such as < or & in a title cannot break the XML.
        const auto escaped = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
        return QByteArray("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                          "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                          "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                          "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                          "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>")
            + escaped(options.title) + "</rdf:li></rdf:Alt></dc:title>\n<dc:creator><rdf:Seq><rdf:li>"
            + escaped(options.author)
            + "</rdf:li></rdf:Seq></dc:creator>\n<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>"
            + escaped(options.subject)
            + "</rdf:li></rdf:Alt></dc:description>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
              "<?xpacket end='w'?>";
    }

} // namespace

bool writePdf(const PreparedReport& report, const QString& path, const PdfOptions& options)
{
    // An empty page list means every page, counted from 0.
    std::vector<int> pages = options.pages;
    if (pages.empty()) {
        for (int p = 0; p < report.pageCount(); ++p)
            pages.push_back(p);
    }
    TargetFile target(path);
    {
        // Through the file's device, not its name: a writer that opens the file itself drops the
        // system's write errors, and a full disk would leave a cut-off PDF in place of the target.
        QPdfWriter writer(&target.device());
        writer.setResolution(kResolution);
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        writer.setDocumentXmpMetadata(xmpMetadata(options));
        // Set before begin(), because the first page takes the layout in force when painting
        // starts; later pages change it just before newPage().
        if (!pages.empty())
            writer.setPageLayout(layoutFor(report.pageSize(pages.front())));
        QPainter painter;
        if (!painter.begin(&writer))
            target.fail(QStringLiteral("no se pudo abrir para escribir"));
        PagePainter painted;
        const double scale = kResolution / 96.0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Asked before each page, with the pages done and the total; a cancel returns before
            // commit(), so the target is never committed.
            if (options.progress && !options.progress(qint64(i), qint64(pages.size()))) {
                painter.end();
                return false;
            }
            const QSizeF size = report.pageSize(pages[i]);
            if (i > 0) {
                writer.setPageLayout(layoutFor(size));
                writer.newPage();
            }
            painted.paint(painter, report.page(pages[i]), QRectF(QPointF(0, 0), size * scale));
        }
        if (!painter.end())
            target.fail(QStringLiteral("no se pudo terminar el documento"));
    }
    // The writer's scope has closed by now, so it no longer uses the device when the file is
    // committed.
    target.commit();
    return true;
}

} // namespace quelvar::report
