#pragma once

#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <mutex>

class QQuickWindow;

namespace testcontrol {

// Counts the frames each window of the application has drawn (swapped to the screen), and keeps when the last
// ones were drawn, for benchmarks that measure what a screen costs and when something came on the screen. A
// window is counted from the first request that finds it open.
class FrameCounter {
public:
    // {"ok": true, "total": n, "windows": {"<objectName or title>": n, ...}}: the frames drawn so far by every
    // counted window, after starting to count the windows opened since the last request.
    QJsonObject counts();
    // The frames `window` has drawn since it was first counted (counting starts now when it was not yet).
    qint64 framesOf(QQuickWindow *window);
    // {"ok": true, "first": k, "times": [ms, ...]}: when `window` drew its frames numbered from `after` + 1 on, in
    // CLOCK_MONOTONIC milliseconds ("first" numbers the first time given); the last 64 frames are kept.
    QJsonObject timesOf(QQuickWindow *window, qint64 after);

private:
    // Written on the thread that draws the window, read on the main thread.
    struct Frames {
        std::mutex mutex;
        qint64 count = 0;
        std::deque<double> times; // of the last frames, the newest last
    };
    struct Counted {
        QPointer<QQuickWindow> window;
        std::shared_ptr<Frames> frames;
    };

    void count(QQuickWindow *window);
    static qint64 countOf(Frames &frames);

    QHash<QQuickWindow *, Counted> m_windows;
};

} // namespace testcontrol
