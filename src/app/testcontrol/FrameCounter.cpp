/*
 * Counts frame swaps per window and answers queries about them. Each query first starts counting
 * its windows where needed; from then on the swap signal adds to a window's shared record and
 * queries read it, both under that record's mutex. Frames swapped before a window's first query
 * are not counted.
 */
#include "app/testcontrol/FrameCounter.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>

namespace testcontrol {

namespace {

constexpr std::size_t keptTimes = 64;

} // namespace

void FrameCounter::count(QQuickWindow *window)
{
    if (m_windows.contains(window))
        return;
    // Shared with the lambda below, so a swap still has a record to write to after counts() drops
    // the entry or this counter is gone.
    auto frames = std::make_shared<Frames>();
    // frameSwapped comes from the render thread when the render loop is threaded.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [frames] {
            // steady_clock is CLOCK_MONOTONIC, the clock benchmarks read.
            const double now =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
            std::lock_guard lock(frames->mutex);
            ++frames->count;
            frames->times.push_back(now);
            if (frames->times.size() > keptTimes)
                frames->times.pop_front();
        },
        Qt::DirectConnection);
    m_windows.insert(window, {window, frames});
}

qint64 FrameCounter::countOf(Frames &frames)
{
    std::lock_guard lock(frames.mutex);
    return frames.count;
}

qint64 FrameCounter::framesOf(QQuickWindow *window)
{
    count(window);
    return countOf(*m_windows.value(window).frames);
}

QJsonObject FrameCounter::timesOf(QQuickWindow *window, qint64 after)
{
    count(window);
    Frames &frames = *m_windows.value(window).frames;
    std::lock_guard lock(frames.mutex);
    // The kept times number from count - size + 1 to count.
    const qint64 oldestKept = frames.count - qint64(frames.times.size()) + 1;
    // With 100 frames counted, times 37 to 100 are kept: `after` 98 gives frames 99 and 100 from
    // indices 62 and 63, `after` 10 starts at 37, and `after` 100 gives "first" 101 with no times.
    const qint64 first = std::max(after + 1, oldestKept);
    QJsonArray times;
    for (qint64 number = first; number <= frames.count; ++number)
        times.append(frames.times[std::size_t(number - oldestKept)]);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("first"), first}, {QStringLiteral("times"), times}};
}

QJsonObject FrameCounter::counts()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            count(quick);
    }
    QJsonObject windows;
    qint64 total = 0;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // The weak pointer turns null once the window is destroyed; its frames then leave the
        // total too.
        if (!it->window) {
            it = m_windows.erase(it);
            continue;
        }
        const QString name = it->window->objectName().isEmpty() ? it->window->title() : it->window->objectName();
        const qint64 frames = countOf(*it->frames);
        // Windows that share a name are summed under it; a name not yet present reads as 0.
        windows.insert(name, windows.value(name).toInteger() + frames);
        total += frames;
        ++it;
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("total"), total}, {QStringLiteral("windows"), windows}};
}

} // namespace testcontrol
