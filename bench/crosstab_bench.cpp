// Opens the sales record over a company database and prepares the channels-by-day table of the
// installation's fourth template on it, printing both times, in CPU and wall seconds.
#include "bench_common.h"
#include "dataset.h"
#include "engine.h"
#include "listing.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    if (argc != 3) {
        std::fprintf(stderr, "uso: crosstab_bench BASE.fdb \"select ...\"\n");
        return 2;
    }
    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    sales.open(fdm.Quelvar);
    const double openWall = double(timer.nsecsElapsed()) / 1e9, openCpu = cpuSeconds() - cpu;

    using namespace quelvar::report;
    const ReportDefinition table = salesByChannelAndDay();
    timer.restart();
    cpu = cpuSeconds();
    const PrepareResult prepared = prepareReport(table, { { QStringLiteral("frxDBDataset1"), &sales } });
    const double buildWall = double(timer.nsecsElapsed()) / 1e9, buildCpu = cpuSeconds() - cpu;
    if (!prepared.problems.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.message()));
        return 1;
    }
    // Every page resolved once, as an export would: the table's cells come from the one build.
    timer.restart();
    std::size_t cells = 0;
    for (int p = 0; p < prepared.report.pageCount(); ++p)
        cells += prepared.report.page(p).items.size();
    const double resolve = double(timer.nsecsElapsed()) / 1e9;

    std::printf("rows %lld\npages %d\nitems %zu\nopen_s %.3f\nopen_cpu_s %.3f\nbuild_s %.3f\n"
                "build_cpu_s %.3f\nresolve_s %.3f\nbuild_vs_open %.3f\npeak_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), prepared.report.pageCount(), cells, openWall, openCpu,
        buildWall, buildCpu, resolve, buildCpu / openCpu, double(peakKilobytes()) / 1024.0);
    return 0;
}
