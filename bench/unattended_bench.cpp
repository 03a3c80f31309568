// An unattended start from process start to the first page painted in the preview, against the sum
// of its parts measured in the same run: a bare Qt window's start, the connect, the data set's
// open, the report's preparation and the painting of its first page.
//   unattended_bench compare N SERVER   runs N rounds and prints the medians and their ratio
// Children, chosen by QUELVAR_BENCH_MODE so that the command line stays the suite's:
//   whole  the program started as the suite's menu starts it
//   parts  the parts one after the other, each timed
#include "bench_common.h"
#include "engine.h"
#include "listing.h"
#include "page_view.h"
#include "painter.h"
#include "program.h"
#include "sales_query.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double sinceStartMs()
{
    return double(nowNs() - std::stoll(qgetenv("QUELVAR_BENCH_T0").toStdString())) / 1e6;
}

// Reports once the preview's page view has painted a page, then ends the process at once.
class FirstPreviewPage : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto* view = dynamic_cast<quelvar::report::PageView*>(watched->parent())) {
                QTimer::singleShot(0, [view] {
                    if (view->pagesPainted() > 0) {
                        std::printf("%.3f\n", sinceStartMs());
                        std::fflush(stdout);
                        _exit(0);
                    }
                });
            }
        }
        return false;
    }
};

int runWhole(int argc, char** argv)
{
    quelvar::Program program(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by the parent
    FirstPreviewPage probe;
    qApp->installEventFilter(&probe);
    program.window().show();
    program.window().activateWindow();
    return QApplication::exec();
}

int runParts(const char* server)
{
    int argc = 1;
    char name[] = "unattended_bench";
    char* argv[] = { name, nullptr };
    QElapsedTimer timer;
    timer.start();
    // A bare window's start stands for the program's own start.
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by the parent
    QWidget window;
    window.resize(355, 303);
    bool painted = false;
    struct Painted : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *flag = true;
            return false;
        }
    } probe;
    probe.flag = &painted;
    window.installEventFilter(&probe);
    window.show();
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double start = sinceStartMs();

    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    timer.restart();
    const QString database = QString::fromLocal8Bit(server) + QStringLiteral("/datos/001/quelvar.fdb");
    fdm.Quelvar.params().setValue(QStringLiteral("Database"), database);
    fdm.Quelvar.open();
    const double connect = double(timer.nsecsElapsed()) / 1e6;
    const QDate today = QDate::currentDate();
    sales.setCommandText(quelvar::salesCommandText(QStringLiteral("0"), QStringLiteral("999999"),
        QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth()),
        false));
    timer.restart();
    sales.open(fdm.Quelvar);
    const double open = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    // The program prepares the pages of its first screen before the preview opens.
    quelvar::report::PrepareOptions options;
    options.firstPages = 2;
    quelvar::report::PrepareResult prepared = quelvar::report::prepareReport(
        quelvar::report::salesListing(), { { QStringLiteral("frxDBDataset1"), &sales } }, options);
    const double prepare = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    QImage page(1100, 850, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    quelvar::report::PagePainter().paint(painter, prepared.report.page(0), QRectF(page.rect()));
    const double paint = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", start, connect, open, prepare, paint);
    return 0;
}

std::string spawnChild(const char* self, const char* mode, std::vector<std::string> arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    setenv("QUELVAR_BENCH_MODE", mode, 1);
    setenv("QUELVAR_BENCH_T0", std::to_string(nowNs()).c_str(), 1);
    std::vector<char*> args { const_cast<char*>(self) };
    for (std::string& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv("QUELVAR_BENCH_MODE");
    if (mode == "whole")
        return runWhole(argc, argv);
    if (mode == "parts")
        return argc == 2 ? runParts(argv[1]) : 2;
    if (argc != 4 || std::string(argv[1]) != "compare") {
        std::fprintf(stderr, "uso: unattended_bench compare N CARPETA_SERVIDOR\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    const std::string server = argv[3];
    const std::vector<std::string> suite { server, "bench", "bench", "001", "-", "-", "-", "-", "-", "auto" };
    std::vector<double> whole;
    std::vector<double> parts;
    for (int i = 0; i < rounds; ++i) {
        const std::string w = spawnChild(argv[0], "whole", suite);
        const std::string p = spawnChild(argv[0], "parts", { server });
        double start, connect, open, prepare, paint;
        if (w.empty()
            || std::sscanf(p.c_str(), "%lf %lf %lf %lf %lf", &start, &connect, &open, &prepare, &paint)
                != 5) {
            std::fprintf(stderr, "unattended_bench: un proceso hijo falló\n");
            return 1;
        }
        whole.push_back(std::atof(w.c_str()));
        parts.push_back(start + connect + open + prepare + paint);
    }
    std::printf("unattended_ms: %.1f\nunattended_parts_ms: %.1f\nunattended_vs_parts: %.2f\n", median(whole),
        median(parts), median(whole) / median(parts));
    return 0;
}
