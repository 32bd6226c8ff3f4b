#pragma once

#include <QFile>
#include <QRegularExpression>

namespace testing_support {

// The process's peak resident memory since the last reset (VmHWM), for tests that bound what a piece of work may
// take. Resetting writes "5" to /proc/self/clear_refs, which sets the peak back to the memory resident now.
class PeakMemory {
public:
    // Whether the kernel let the peak be reset; without that the figure says nothing about the work measured.
    static bool reset()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    static qint64 peakBytes() { return statusKiB("VmHWM") * 1024; }
    static qint64 residentBytes() { return statusKiB("VmRSS") * 1024; }

private:
    static qint64 statusKiB(const char *key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
    }
};

} // namespace testing_support
