#include "ui/app/AfterFirstFrame.h"

#include <QQuickWindow>

#include <memory>

namespace ui {

void afterFirstFrame(QQuickWindow &window, QObject *context, std::function<void()> action)
{
    // frameSwapped comes from the render thread when the render loop is threaded: the action is queued to the
    // context, and only the first frame's call runs it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, context,
        [connection, action = std::move(action)] {
            if (!*connection)
                return;
            QObject::disconnect(*connection);
            *connection = {};
            action();
        },
        Qt::QueuedConnection);
}

} // namespace ui
