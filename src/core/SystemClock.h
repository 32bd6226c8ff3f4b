#pragma once

#include "core/Clock.h"

#include <QObject>

#include <map>

class QTimer;

namespace core {

// The machine's clocks; timers are Qt precise timers on the main thread.
class SystemClock final : public QObject, public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    QDateTime now() const override;
    Duration monotonic() const override;
    std::uint64_t uptimeNanoseconds() const override;
    TimerId schedule(Duration deadline, std::function<void()> fire) override;
    void cancel(TimerId id) override;

private:
    TimerId m_nextId = 1;
    std::map<TimerId, QTimer *> m_timers;
};

} // namespace core
