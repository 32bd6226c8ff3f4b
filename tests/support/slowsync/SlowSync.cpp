// A library preloaded (LD_PRELOAD) into the program under test that stands in for a slow or network disk: every
// fsync and fdatasync of the process waits ORVINTA_SLOW_SYNC_MS milliseconds (none when unset) before it syncs,
// and, when ORVINTA_SYNC_LOG names a file, each one is appended to it as a line
//   "<begin ms> <end ms> <tid> <main|other> <thread name> <path of the file synced>"
// (CLOCK_MONOTONIC milliseconds, to the nanosecond; "main" when the main thread synced), so a test or a benchmark
// sees which thread waited for the disk, for which file, and for how long. Only for tests and benchmarks: never
// linked into the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SyncFunction = int (*)(int);

double monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void waitAsConfigured()
{
    const char *text = std::getenv("ORVINTA_SLOW_SYNC_MS");
    const long milliseconds = text ? std::strtol(text, nullptr, 10) : 0;
    if (milliseconds <= 0)
        return;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void record(int fd, double begin, double end)
{
    const char *logPath = std::getenv("ORVINTA_SYNC_LOG");
    if (!logPath || !*logPath)
        return;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    const long tid = syscall(SYS_gettid);
    char line[4300];
    const int size = std::snprintf(line, sizeof line, "%.6f %.6f %ld %s %s %s\n", begin, end, tid,
                                   tid == getpid() ? "main" : "other", name, path);
    // One write of one line to a file opened for appending: lines of threads that sync at once do not mix.
    const int log = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log < 0)
        return;
    if (write(log, line, static_cast<size_t>(size < static_cast<int>(sizeof line) ? size : sizeof line - 1)) < 0) {
        // nothing to do: the line is lost, the sync itself is not
    }
    close(log);
}

int slowed(const char *name, int fd)
{
    static_assert(sizeof(void *) == sizeof(SyncFunction));
    const auto real = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
    const int savedErrno = errno;
    const double begin = monotonicMilliseconds();
    waitAsConfigured();
    errno = savedErrno;
    const int result = real ? real(fd) : (errno = ENOSYS, -1);
    const int resultErrno = errno;
    record(fd, begin, monotonicMilliseconds());
    errno = resultErrno;
    return result;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int fsync(int fd)
{
    return slowed("fsync", fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    return slowed("fdatasync", fd);
}

} // extern "C"
