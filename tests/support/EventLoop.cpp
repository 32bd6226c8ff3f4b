#include "support/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace testing_support {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(5);

} // namespace

void drainEvents()
{
    auto *dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    for (int i = 0; i < 100000; ++i) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
    QCoreApplication::sendPostedEvents();
}

bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    auto *dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    // The loop sleeps until an event comes. This timer wakes it now and then as well: `done` may turn true through
    // another thread that posts nothing here, and the limit must end the wait.
    QTimer wake;
    wake.start(pollInterval);
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::sendPostedEvents();
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace testing_support
