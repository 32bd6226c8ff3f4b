#include "engine/log/LogFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogFile {

namespace {

// A descriptor that closes itself.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Opens `path` without blocking (a FIFO with no writer or reader would block an ordinary open) and checks that it
// is a regular file; false (with `reason`) otherwise.
bool openRegular(const QString &path, int flags, Descriptor &descriptor, QString *reason)
{
    descriptor.fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor.fd < 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(descriptor.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (reason)
            *reason = QStringLiteral("not a regular file");
        return false;
    }
    // Regular files never block; the flag only mattered for the open itself.
    ::fcntl(descriptor.fd, F_SETFL, ::fcntl(descriptor.fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool readFully(int fd, char *into, qint64 size, qint64 offset)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::pread(fd, into + done, static_cast<std::size_t>(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

void trimTail(const QString &path, qint64 threshold, qint64 keep)
{
    Descriptor source;
    if (!openRegular(path, O_RDONLY, source, nullptr))
        return;
    struct stat info {};
    if (::fstat(source.fd, &info) != 0 || info.st_size <= threshold)
        return;
    // The byte before the cut as well: the kept part begins after the first line feed from there, so it never
    // starts with the end of a line.
    QByteArray tailBytes(keep + 1, Qt::Uninitialized);
    if (!readFully(source.fd, tailBytes.data(), keep + 1, info.st_size - keep - 1))
        return;
    const qsizetype lineFeed = tailBytes.indexOf('\n');
    const QByteArray kept = lineFeed < 0 ? QByteArray() : tailBytes.sliced(lineFeed + 1);
    QFile tail(path + QStringLiteral(".trim"));
    if (!tail.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = tail.write(kept) == kept.size() && tail.flush();
    tail.close();
    if (!written || ::rename(QFile::encodeName(tail.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(tail.fileName());
}

bool openForAppend(QFile &file, QString *reason)
{
    Descriptor descriptor;
    if (!openRegular(file.fileName(), O_WRONLY | O_APPEND | O_CREAT, descriptor, reason))
        return false;
    // Append mode: every write lands at the end, even when another handle has written meanwhile.
    if (!file.open(descriptor.fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    descriptor.release();
    return true;
}

} // namespace LogFile
