/*
 * Takes a process's memory and thread figures from text files under /proc; a file that cannot be
 * opened reads as empty, so an ended process yields 0 or no threads, not an error.
 */
#include "app/ProcessFigures.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace ProcessFigures {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

long residentKiB(long long pid)
{
    // A line "VmRSS: 5124 kB" loses its six-character label and is trimmed to "5124 kB", whose
    // first field gives 5124.
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

std::vector<ThreadTime> threadTimes(long long pid)
{
    std::vector<ThreadTime> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + QLatin1Char('/') + tid;
        const QByteArray schedstat = readAll(folder + QStringLiteral("/schedstat"));
        if (schedstat.isEmpty())
            continue; // the thread ended meanwhile
        // The trim drops comm's trailing newline, without which hasThread's exact comparison would
        // never match. A first schedstat field of 2500000000 becomes 2.5 seconds.
        threads.push_back({tid.toLongLong(), QString::fromUtf8(readAll(folder + QStringLiteral("/comm")).trimmed()),
                           schedstat.split(' ').value(0).toLongLong() / 1e9});
    }
    return threads;
}

bool hasThread(long long pid, const QString &name)
{
    const auto threads = threadTimes(pid);
    return std::any_of(threads.begin(), threads.end(), [&](const ThreadTime &thread) { return thread.name == name; });
}

} // namespace ProcessFigures
