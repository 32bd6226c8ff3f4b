#include "app/firstframe/FirstFrameMark.h"

#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace firstframe {

void markFirstFrame(QQuickWindow *window)
{
    if (!window || qEnvironmentVariableIsEmpty(markVariable))
        return;
    // frameSwapped comes from the render thread when the render loop is threaded.
    auto marked = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [marked] {
            if (marked->exchange(true))
                return;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-frame %lld\n",
                         static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

} // namespace firstframe
