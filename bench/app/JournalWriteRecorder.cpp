// A library put in front of the C library (LD_PRELOAD) of the application under a benchmark: it notes, in the file
// that ORVINTA_JOURNAL_WRITES names, each write to the store's journal ("W <ns> <thread>", on the monotonic clock,
// after the real call). The benchmark reads the notes after the run. The waits for the disk are noted by the
// slow-disk library of the tests (tests/support/slowsync), put in front beside this one, with no wait of its own.
#include <dlfcn.h>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

pthread_mutex_t noteLock = PTHREAD_MUTEX_INITIALIZER;
int noteFile = -2;

long long nanoseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Whether `fd` is the store's journal.
bool isJournal(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = 0;
    const char *name = strrchr(target, '/');
    name = name ? name + 1 : target;
    return strcmp(name, "meetings.sqlite-wal") == 0;
}

void note(const char *line, int length)
{
    pthread_mutex_lock(&noteLock);
    if (noteFile == -2) {
        const char *path = getenv("ORVINTA_JOURNAL_WRITES");
        noteFile = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (noteFile >= 0) {
        // The note itself must not count: it goes through the system call, not through write().
        syscall(SYS_write, noteFile, line, static_cast<size_t>(length));
    }
    pthread_mutex_unlock(&noteLock);
}

// The real positioned write `name`, noted when it went to the journal.
ssize_t written(const char *name, int fd, const void *buffer, size_t size, off_t offset)
{
    const auto real = reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(dlsym(RTLD_NEXT, name));
    const ssize_t result = real(fd, buffer, size, offset);
    const int error = errno;
    if (isJournal(fd)) {
        char line[96];
        const int length =
            snprintf(line, sizeof line, "W %lld %ld\n", nanoseconds(), static_cast<long>(syscall(SYS_gettid)));
        note(line, length);
    }
    errno = error;
    return result;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buffer, size_t size, off_t offset)
{
    return written("pwrite64", fd, buffer, size, offset);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    return written("pwrite", fd, buffer, size, offset);
}

} // extern "C"
