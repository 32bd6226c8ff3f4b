#pragma once

#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QQuickWindow;

namespace testcontrol {

// Counts the frames each window of the application has drawn (swapped to the screen), for benchmarks that
// measure what a screen costs. A window is counted from the first request that finds it open.
class FrameCounter {
public:
    // {"ok": true, "total": n, "windows": {"<objectName or title>": n, ...}}: the frames drawn so far by every
    // counted window, after starting to count the windows opened since the last request.
    QJsonObject counts();
    // The frames `window` has drawn since it was first counted (counting starts now when it was not yet).
    qint64 framesOf(QQuickWindow *window);

private:
    void count(QQuickWindow *window);

    struct Counted {
        QPointer<QQuickWindow> window;
        std::shared_ptr<std::atomic<qint64>> frames;
    };
    QHash<QQuickWindow *, Counted> m_windows;
};

} // namespace testcontrol
