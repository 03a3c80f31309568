// Time from process start to the first paint of the parameters window, against a bare Qt window
// with the same fonts, both started by this program in alternation.
//   startup_bench compare N   runs N pairs and prints the medians and their ratio
//   startup_bench window|bare (child) prints milliseconds since QUELVAR_BENCH_T0 at its first paint
#include "fonts.h"
#include "program.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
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

// Reports once, right after the first paint of `window` has been handed to the screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                const long long t0 = std::stoll(qgetenv("QUELVAR_BENCH_T0").toStdString());
                std::printf("%.3f\n", double(nowNs() - t0) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runWindow(int argc, char** argv)
{
    quelvar::Program program(argc, argv);
    FirstPaint probe(program.window());
    program.window().show();
    return QApplication::exec();
}

int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(355, 303);
    window.setFont(quelvar::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Este programa imprime un resumen de las ventas por canal")));
    auto* narrow = new QLabel(QStringLiteral("F2: Imprimir"));
    narrow->setFont(quelvar::pixelFont(QStringLiteral("Arial Narrow"), 11));
    layout->addWidget(narrow);
    FirstPaint probe(window);
    window.show();
    return QApplication::exec();
}

double spawnChild(const char* self, const char* mode)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string t0 = std::to_string(nowNs());
    setenv("QUELVAR_BENCH_T0", t0.c_str(), 1);
    char* args[] = { const_cast<char*>(self), const_cast<char*>(mode), nullptr };
    pid_t pid;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char buffer[64] = {};
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(buffer) : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "window")
        return runWindow(argc, argv);
    if (mode == "bare")
        return runBare(argc, argv);
    if (mode != "compare" || argc != 3) {
        std::fprintf(stderr, "uso: startup_bench compare N\n");
        return 2;
    }
    const int pairs = std::max(1, std::atoi(argv[2]));
    std::vector<double> window;
    std::vector<double> bare;
    // A first pair warms the file cache for both; it is not counted.
    spawnChild(argv[0], "window");
    spawnChild(argv[0], "bare");
    for (int i = 0; i < pairs; ++i) {
        window.push_back(spawnChild(argv[0], "window"));
        bare.push_back(spawnChild(argv[0], "bare"));
        if (window.back() < 0 || bare.back() < 0) {
            std::fprintf(stderr, "startup_bench: un proceso hijo falló\n");
            return 1;
        }
    }
    std::printf("startup_window_ms: %.1f\nstartup_bare_qt_ms: %.1f\nstartup_vs_bare_qt: %.2f\n",
        median(window), median(bare), median(window) / median(bare));
    return 0;
}
