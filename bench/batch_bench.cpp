// Runs one command as a scheduler would and prints what it cost: wall time, CPU time (user and
// system, its threads included) and peak memory, read from the ended process itself.
//   batch_bench PROGRAM [ARGUMENTS...]
// Its standard output goes to /dev/null; its standard error stays, so a failure shows.
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double nowSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("uso: batch_bench PROGRAMA [ARGUMENTOS...]\n", stderr);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = nowSeconds();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double wall = nowSeconds() - start;
    posix_spawn_file_actions_destroy(&actions);
    std::printf("exit: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("wall_s: %.3f\n", wall);
    std::printf("cpu_s: %.3f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
    std::printf("peak_mb: %.1f\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
