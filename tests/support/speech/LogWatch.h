#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// The lines the shared diagnostics log receives from the watch's creation on, without their dates
// ("WARN [speech] classic recognizer error ..."). It writes a marker line to know where it began.
class LogWatch {
public:
    LogWatch();
    QStringList lines() const;
    // The new lines of one category, as "LEVEL message".
    QStringList lines(const QString &category) const;

private:
    QString m_marker;
};

} // namespace testing_support
