/*
 * Cuts the shared log's memory down to what came after a marker line written at construction. Each
 * call reads the log anew, so later calls also see later lines.
 */
#include "support/speech/LogWatch.h"

#include "engine/log/AppLog.h"

#include <QUuid>

namespace testing_support {

namespace {
// "2026-03-14 09:26:53.000 " in front of the level.
constexpr int dateLength = 24;
} // namespace

// The random UUID keeps one watch from starting at another's marker.
LogWatch::LogWatch() : m_marker(QStringLiteral("watch ") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    AppLog::shared().write(AppLog::Level::info, QStringLiteral("test"), m_marker);
}

QStringList LogWatch::lines() const
{
    // If the marker is not among these lines, the result is empty.
    const QStringList all = AppLog::shared().memoryLines();
    QStringList result;
    bool after = false;
    for (const QString &line : all) {
        if (after)
            result.append(line.mid(dateLength));
        else if (line.endsWith(m_marker))
            after = true;
    }
    return result;
}

QStringList LogWatch::lines(const QString &category) const
{
    const QString tag = QStringLiteral(" [") + category + QStringLiteral("] ");
    QStringList result;
    for (const QString &line : lines()) {
        const int at = line.indexOf(tag);
        // For "WARN [speech] text" the tag is found at 4, giving "WARN text".
        if (at > 0)
            result.append(line.left(at) + QLatin1Char(' ') + line.mid(at + tag.size()));
    }
    return result;
}

} // namespace testing_support
