// Opens the sales record over a company database, prepares the stored listing on it and writes
// its PDF, printing the time of each step against the open, the memory of the prepared pages and
// the peak memory of the process.
#include "bench_common.h"
#include "dataset.h"
#include "engine.h"
#include "listing.h"
#include "pdf.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <clocale>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "uso: engine_bench BASE.fdb \"select ...\" SALIDA.pdf [PÁGINAS_PDF]\n");
        return 2;
    }
    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    QElapsedTimer timer;
    timer.start();
    sales.open(fdm.Quelvar);
    const double open = seconds(timer);

    using namespace quelvar::report;
    ReportDefinition listing = salesListing();
    setText(*findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    setText(*findTextObject(listing, u"Tit"), u"Todas las ventas");
    setText(*findTextObject(listing, u"Usuario"), u"Impreso por:SYSDBA");
    setText(*findTextObject(listing, u"Version"), u"QUELvar versión 2011");
    timer.restart();
    const PrepareResult prepared = prepareReport(listing, { { QStringLiteral("frxDBDataset1"), &sales } });
    const double prepare = seconds(timer);
    const PreparedReport& report = prepared.report;

    // The PDF of the first pages, or of all of them: writing 40,000 pages is a matter of minutes.
    const int pdfPages = argc == 5 ? std::min(report.pageCount(), std::atoi(argv[4])) : report.pageCount();
    PdfOptions options;
    for (int p = 0; p < pdfPages; ++p)
        options.pages.push_back(p);
    timer.restart();
    writePdf(report, QString::fromLocal8Bit(argv[3]), options);
    const double pdf = seconds(timer);

    std::printf(
        "rows %lld\npages %d\nopen_s %.3f\nprepare_s %.3f\nprepare_vs_open %.3f\n"
        "prepared_pages_mb %.1f\nprepared_file_mb %.1f\npdf_pages %d\npdf_s %.3f\npdf_pages_per_s %.0f\n"
        "peak_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), report.pageCount(), open, prepare, prepare / open,
        double(report.memoryBytes()) / 1048576.0, double(report.fileBytes()) / 1048576.0, pdfPages, pdf,
        pdfPages / pdf, double(peakKilobytes()) / 1024.0);
    return 0;
}
