/*
 * Reads the system's clocks and runs timers as single-shot QTimers. schedule() files each timer
 * under a fresh id, and whichever comes first, firing or cancel(), takes it out of the map, so a
 * later cancel of that id does nothing. No lock guards the map, so scheduling, firing and
 * cancelling belong on one thread with an event loop.
 */
#include "core/SystemClock.h"

#include <QTimer>

#include <ctime>

namespace core {

namespace {
Duration readClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
} // namespace

Clock &Clock::system()
{
    static SystemClock *clock = new SystemClock(); // lives for the whole process
    return *clock;
}

SystemClock::SystemClock() = default;

SystemClock::~SystemClock()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

Duration SystemClock::monotonic() const
{
    // Unlike CLOCK_MONOTONIC, this clock also counts time the machine spends suspended.
    return readClock(CLOCK_BOOTTIME);
}

std::uint64_t SystemClock::uptimeNanoseconds() const
{
    return static_cast<std::uint64_t>(readClock(CLOCK_MONOTONIC).count());
}

Clock::TimerId SystemClock::schedule(Duration deadline, std::function<void()> fire)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer takes an interval, so the deadline becomes the time left in whole milliseconds: 1.9
    // ms gives 1, and a deadline already past gives 0.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - monotonic());
    timer->setInterval(std::max<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(0)));
    QObject::connect(timer, &QTimer::timeout, this, [this, id, fire = std::move(fire)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // Deleted later because the timer is still emitting timeout. Its entry goes before fire()
        // runs, so a cancel of this id from inside fire() finds nothing.
        it->second->deleteLater();
        m_timers.erase(it);
        fire();
    });
    m_timers.emplace(id, timer);
    timer->start();
    return id;
}

void SystemClock::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

} // namespace core
