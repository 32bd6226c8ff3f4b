#include "support/display/DisplayHold.h"

#include "support/EventLoop.h"

#include <QDeadlineTimer>

namespace testing_support {

bool DisplayHold::hold(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!isHeld() && !deadline.hasExpired()) {
        // xprop -spy says the property's value (or that it has none) once it is connected, then stays. It ends at
        // once when the server refused it: then it is started again.
        m_client.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy"),
                                                QStringLiteral("_NET_ACTIVE_WINDOW")});
        if (!m_client.waitForStarted())
            return false;
        runUntil([&] { return m_client.canReadLine() || m_client.state() == QProcess::NotRunning; },
                 std::chrono::milliseconds(deadline.remainingTime()));
        if (!m_client.canReadLine() && isHeld())
            release();
    }
    return isHeld();
}

void DisplayHold::release()
{
    if (!isHeld())
        return;
    m_client.terminate();
    if (!m_client.waitForFinished(10000)) {
        m_client.kill();
        m_client.waitForFinished(10000);
    }
}

} // namespace testing_support
