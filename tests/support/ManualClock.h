#pragma once

#include "core/Clock.h"

#include <atomic>
#include <map>
#include <mutex>

namespace testing_support {

// A clock that moves only when a test advances it. Timers fire in deadline order, each at its own time, and the
// event loop runs between them, so a coroutine woken by one timer can schedule the next before time moves on.
class ManualClock final : public core::Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC));

    QDateTime now() const override;
    core::Duration monotonic() const override;
    std::uint64_t uptimeNanoseconds() const override;
    TimerId schedule(core::Duration deadline, std::function<void()> fire) override;
    void cancel(TimerId id) override;

    // Moves time forward by `step`, firing every timer that falls due on the way.
    void advance(core::Duration step);
    void advanceSeconds(double s) { advance(core::seconds(s)); }
    // Moves the wall clock only (a change of the machine's date).
    void setWallTime(const QDateTime &time);
    std::size_t pendingTimers() const;
    // The deadline of the earliest timer, if any.
    std::optional<core::Duration> nextDeadline() const;
    // Whether some timer falls due exactly at `deadline`.
    bool hasTimerAt(core::Duration deadline) const;

private:
    mutable std::mutex m_mutex;
    QDateTime m_wallStart;
    core::Duration m_wallOffset{0};
    std::atomic<std::int64_t> m_monotonic{1'000'000'000};
    TimerId m_nextId = 1;
    std::multimap<core::Duration, std::pair<TimerId, std::function<void()>>> m_timers;
};

} // namespace testing_support
