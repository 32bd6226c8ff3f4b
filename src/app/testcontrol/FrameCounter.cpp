#include "app/testcontrol/FrameCounter.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace testcontrol {

void FrameCounter::count(QQuickWindow *window)
{
    if (m_windows.contains(window))
        return;
    auto frames = std::make_shared<std::atomic<qint64>>(0);
    // frameSwapped comes from the render thread when the render loop is threaded.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    m_windows.insert(window, {window, frames});
}

qint64 FrameCounter::framesOf(QQuickWindow *window)
{
    count(window);
    return m_windows.value(window).frames->load();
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
        if (!it->window) {
            it = m_windows.erase(it);
            continue;
        }
        const QString name = it->window->objectName().isEmpty() ? it->window->title() : it->window->objectName();
        const qint64 frames = it->frames->load();
        windows.insert(name, windows.value(name).toInteger() + frames);
        total += frames;
        ++it;
    }
    return {{QStringLiteral("ok"), true}, {QStringLiteral("total"), total}, {QStringLiteral("windows"), windows}};
}

} // namespace testcontrol
