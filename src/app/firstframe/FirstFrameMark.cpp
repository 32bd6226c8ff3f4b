#include "app/firstframe/FirstFrameMark.h"

#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <link.h>
#include <memory>
#include <string_view>
#include <utility>

namespace firstframe {

namespace {

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// What the process holds at the moment of the first frame, after the time has been written.
void writeProcessState()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            // The program itself has an empty name; the kernel's vDSO has no file.
            const char *name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "(program)";
            if (std::string_view(name).find("linux-vdso") == std::string_view::npos)
                std::fprintf(stderr, "first-frame-shared-object %s\n", name);
            return 0;
        },
        nullptr);
    std::error_code error;
    long threads = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++threads;
    std::fprintf(stderr, "first-frame-threads %ld\n", threads);
}

// What the first screen is made of, read on the window's thread once the first frame is out: every object under
// the window, and its items by type (QML types show as their C++ base or as "<Name>_QMLTYPE_<n>").
void writeFirstScreen(QQuickWindow *window)
{
    QMap<QByteArray, int> types;
    int items = 0;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        ++items;
        ++types[item->metaObject()->className()];
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(window->contentItem());
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        std::fprintf(stderr, "first-screen-type %s %d\n", it.key().constData(), it.value());
    std::fprintf(stderr, "first-screen-objects %lld\n",
                 static_cast<long long>(window->findChildren<QObject *>().size()));
    std::fprintf(stderr, "first-screen-items %d\n", items);
    std::fflush(stderr);
}

} // namespace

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
            std::fprintf(stderr, "first-frame %lld\n", monotonicNanoseconds());
            writeProcessState();
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    auto counted = std::make_shared<bool>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, counted] {
            if (std::exchange(*counted, true))
                return;
            writeFirstScreen(window);
        },
        Qt::QueuedConnection);
}

void markStage(const char *name)
{
    if (qEnvironmentVariableIsEmpty(markVariable))
        return;
    std::fprintf(stderr, "stage %s %lld\n", name, monotonicNanoseconds());
    std::fflush(stderr);
}

} // namespace firstframe
