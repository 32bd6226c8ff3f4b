#include "support/ManualClock.h"

#include "support/EventLoop.h"

namespace testing_support {

ManualClock::ManualClock(QDateTime start) : m_wallStart(std::move(start)) {}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    const auto elapsed = core::Duration(m_monotonic.load()) - core::Duration(1'000'000'000) + m_wallOffset;
    return m_wallStart.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

core::Duration ManualClock::monotonic() const
{
    return core::Duration(m_monotonic.load());
}

std::uint64_t ManualClock::uptimeNanoseconds() const
{
    return static_cast<std::uint64_t>(m_monotonic.load());
}

core::Clock::TimerId ManualClock::schedule(core::Duration deadline, std::function<void()> fire)
{
    std::lock_guard lock(m_mutex);
    const auto id = m_nextId++;
    m_timers.emplace(deadline, std::make_pair(id, std::move(fire)));
    return id;
}

void ManualClock::cancel(TimerId id)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.first == id) {
            m_timers.erase(it);
            return;
        }
    }
}

void ManualClock::advance(core::Duration step)
{
    drainEvents();
    const auto target = monotonic() + step;
    for (;;) {
        std::function<void()> fire;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_timers.begin();
            if (it == m_timers.end() || it->first > target)
                break;
            if (it->first > core::Duration(m_monotonic.load()))
                m_monotonic.store(it->first.count());
            fire = std::move(it->second.second);
            m_timers.erase(it);
        }
        fire();
        drainEvents();
    }
    m_monotonic.store(target.count());
    drainEvents();
}

void ManualClock::setWallTime(const QDateTime &time)
{
    std::lock_guard lock(m_mutex);
    const auto current = m_wallStart.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(core::Duration(m_monotonic.load()) - core::Duration(1'000'000'000) + m_wallOffset).count());
    m_wallOffset += std::chrono::milliseconds(current.msecsTo(time));
}

std::size_t ManualClock::pendingTimers() const
{
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

std::optional<core::Duration> ManualClock::nextDeadline() const
{
    std::lock_guard lock(m_mutex);
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first;
}

bool ManualClock::hasTimerAt(core::Duration deadline) const
{
    std::lock_guard lock(m_mutex);
    return m_timers.contains(deadline);
}

} // namespace testing_support
