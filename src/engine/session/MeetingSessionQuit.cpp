// The end of a meeting when the application quits: Stop, within a bound the desktop's patience allows.
#include "engine/session/MeetingSession.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"

#include <chrono>

QCoro::Task<void> MeetingSession::stopForQuit(core::Duration limit)
{
    if (m_phase == Phase::idle)
        co_return;
    const QPointer<MeetingSession> self(this);
    core::CancelToken expired;
    core::Clock &clock = m_clock;
    const auto timer = clock.schedule(clock.monotonic() + limit, [expired] { expired.cancel(); });

    // The meeting has ended when the phase is back at idle: after this Stop, after a Stop already under way, or
    // after a start under way that failed. A start that comes through is stopped as soon as it runs.
    const core::OneShot<void> ended;
    std::optional<core::TaskHandle<void>> stopping;
    const auto follow = [this, ended, &stopping] {
        if (m_phase == Phase::idle)
            ended.send();
        else if (m_phase == Phase::running && !stopping)
            stopping = core::spawn([this](core::CancelToken) { return stop(); });
    };
    // Queued: a start that has just set the phase to running finishes its own steps before it is stopped.
    const auto connection = connect(this, &MeetingSession::phaseChanged, this, follow, Qt::QueuedConnection);
    follow();
    try {
        co_await ended.wait(expired);
    } catch (const core::CancelledError &) {
        // The bound has passed.
    }
    if (!self)
        co_return;
    disconnect(connection);
    clock.cancel(timer);
    if (m_record) {
        logWarn(QStringLiteral("meeting"),
                QStringLiteral("the meeting did not end within %1 ms of the quit: closed with its lines as they are")
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
        closeAtQuit();
    }
}

void MeetingSession::closeAtQuit()
{
    // What the stop under way does after this finds no record and stores nothing more.
    closeRecord();
}
