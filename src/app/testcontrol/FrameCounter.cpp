#include "app/testcontrol/FrameCounter.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace testcontrol {

QJsonObject FrameCounter::counts()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || m_windows.contains(quick))
            continue;
        auto frames = std::make_shared<std::atomic<qint64>>(0);
        // frameSwapped comes from the render thread when the render loop is threaded.
        QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [frames] { ++*frames; }, Qt::DirectConnection);
        m_windows.insert(quick, {quick, frames});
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
