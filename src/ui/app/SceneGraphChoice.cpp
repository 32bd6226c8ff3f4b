/*
 * Chooses the software renderer only when QT_QUICK_BACKEND and QMLSCENE_DEVICE are both unset or
 * empty.
 */
#include "ui/app/SceneGraphChoice.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace ui {

void preferSoftwareSceneGraph()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace ui
