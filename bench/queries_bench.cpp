// Opens the sales record over a company database and prints how long the fetch took, the peak
// memory of the process and the dataset's memory against the bytes of its values.
#include "bench_common.h"
#include "dataset.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The figures are read by the benchmark script, whatever the user's decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::fprintf(stderr, "uso: queries_bench BASE.fdb \"select ...\"\n");
        return 2;
    }
    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    sales.open(fdm.Quelvar);
    const double cpu = cpuSeconds() - cpuBefore;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("rows %lld\nopen_s %.3f\nopen_cpu_s %.3f\npeak_mb %.1f\nmemory_mb %.1f\npayload_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), seconds, cpu, double(peakKilobytes()) / 1024.0,
        double(sales.memoryBytes()) / 1048576.0, double(sales.payloadBytes()) / 1048576.0);
    return 0;
}
