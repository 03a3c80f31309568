// The preview's first page and its page painting over the sales listing of 100 and of all the rows
// of a company database, in alternating rounds in one process:
//   first page   from the end of preparation to the first page painted in a new preview window;
//                large against small, on the process's CPU time, shows whether the window's work
//                grows with the report
//   from data    from the open data set to the first page painted, as the report run goes: the
//                preview opens on the first prepared pages and prepares the rest afterwards
//   page paint   one page of the listing drawn at 100 % where it was not drawn before, the cost of
//                a page scrolled into view, as a median over pages across the report, in CPU time
#include "bench_common.h"
#include "engine.h"
#include "listing.h"
#include "preview_window.h"
#include "sales_query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

using namespace quelvar;
using namespace quelvar::report;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Wall time, and the process's CPU time, steadier on a machine shared with other work.
struct Stopwatch {
    QElapsedTimer wall;
    double cpu = 0;
    Stopwatch() { restart(); }
    void restart()
    {
        wall.start();
        cpu = cpuSeconds();
    }
    double wallMs() const { return msSince(wall); }
    double cpuMs() const { return (cpuSeconds() - cpu) * 1e3; }
};

struct Times {
    double wall = -1;
    double cpu = -1;
};

ReportDefinition listing()
{
    ReportDefinition definition = salesListing();
    setText(*findTextObject(definition, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    setText(*findTextObject(definition, u"Tit"), u"Todas las ventas");
    setText(*findTextObject(definition, u"Usuario"), u"Impreso por:SYSDBA");
    setText(*findTextObject(definition, u"Version"), u"QUELvar versión 2011");
    return definition;
}

PreparedReport prepare(const Dataset& sales, int firstPages)
{
    PrepareOptions options;
    options.locale = QLocale();
    options.firstPages = firstPages;
    return prepareReport(listing(), { { QStringLiteral("frxDBDataset1"), &sales } }, options).report;
}

// A maximized preview as the report run opens it, shown until its first page is painted; `times`
// receives the times from `start` to the end of that paint. Later work in the same turn of the
// event loop, after the page is on the screen, does not count.
std::unique_ptr<PreviewWindow> showPreview(
    ReportComponent& component, PreparedReport report, const Stopwatch& start, Times& times)
{
    auto window = std::make_unique<PreviewWindow>(component, std::move(report), PreviewHooks());
    times = {};
    PageView* view = window->view();
    QObject::connect(view, &PageView::painted, view, [&] {
        if (times.wall < 0 && view->pagesPainted() > 0)
            times = { start.wallMs(), start.cpuMs() };
    });
    window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window->setWindowState(Qt::WindowMaximized);
    window->show();
    QElapsedTimer deadline;
    deadline.start();
    while (times.wall < 0 && deadline.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return window;
}

void close(std::unique_ptr<PreviewWindow> window)
{
    window->reject();
    window.reset();
    QCoreApplication::processEvents();
}

// Paints pages spread over the report, each where the view had not drawn it, and returns the
// median CPU milliseconds per page drawn.
double pagePaintMs(PreviewWindow& window)
{
    window.finishPreparation();
    const int pages = window.report().pageCount();
    const int samples = std::min(pages, 41);
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        window.goToPage(int(qint64(pages - 1) * i / std::max(1, samples - 1)));
        PageView* view = window.view();
        const int before = view->pagesPainted();
        const Stopwatch clock;
        view->viewport()->repaint();
        const double ms = clock.cpuMs();
        if (view->pagesPainted() > before)
            times.push_back(ms / (view->pagesPainted() - before));
    }
    return times.empty() ? 0 : median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "uso: preview_bench BASE.fdb \"select ...\" [RONDAS]\n");
        return 2;
    }
    const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
    Tfdm fdm;
    Dataset large(salesRecordFields());
    prepareSales(fdm, large, argv[1], argv[2]);
    large.open(fdm.Quelvar);
    Dataset small(salesRecordFields());
    small.setCommandText(QStringLiteral("select first 100 * from (%1)").arg(QString::fromLocal8Bit(argv[2])));
    small.open(fdm.Quelvar);

    QTemporaryDir settings;
    ReportComponent component;
    component.preview.settingsLocation = settings.filePath(QStringLiteral("vista-previa.ini"));

    std::vector<double> firstSmall, firstLarge, firstSmallCpu, firstLargeCpu, fromData, prepareWhole, paint;
    int largePages = 0;
    for (int round = 0; round < rounds; ++round) {
        for (Dataset* sales : { &small, &large }) {
            Stopwatch clock;
            PreparedReport report = prepare(*sales, 0);
            if (sales == &large)
                prepareWhole.push_back(clock.wallMs());
            clock.restart();
            Times times;
            auto window = showPreview(component, std::move(report), clock, times);
            (sales == &small ? firstSmall : firstLarge).push_back(times.wall);
            (sales == &small ? firstSmallCpu : firstLargeCpu).push_back(times.cpu);
            if (sales == &large) {
                largePages = window->report().pageCount();
                paint.push_back(pagePaintMs(*window));
            }
            close(std::move(window));
        }
        Stopwatch clock;
        Times times;
        auto window = showPreview(component, prepare(large, 2), clock, times);
        fromData.push_back(times.wall);
        close(std::move(window));
    }
    std::printf("rows_small: %lld\nrows_large: %lld\npages_large: %d\n",
        static_cast<long long>(small.rowCount()), static_cast<long long>(large.rowCount()), largePages);
    // The ratio on CPU time: the wall times also hold whatever else the machine was doing.
    std::printf("first_page_small_ms: %.1f\nfirst_page_large_ms: %.1f\nfirst_page_small_cpu_ms: %.1f\n"
                "first_page_large_cpu_ms: %.1f\nfirst_page_large_vs_small: %.2f\n",
        median(firstSmall), median(firstLarge), median(firstSmallCpu), median(firstLargeCpu),
        median(firstLargeCpu) / median(firstSmallCpu));
    std::printf("prepare_whole_large_ms: %.1f\nfirst_page_from_data_large_ms: %.1f\npage_paint_ms: %.1f\n",
        median(prepareWhole), median(fromData), median(paint));
    return 0;
}
