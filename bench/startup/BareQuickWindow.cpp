// The baseline of the start-up benchmark: the least a Qt Quick program does to show a window, an empty Window of
// the main window's size loaded by a QML engine, with the same first-frame mark as the application. It draws with
// the renderer QT_QUICK_BACKEND names, which the benchmark sets for both programs alike.
#include "app/firstframe/FirstFrameMark.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    firstframe::markStage("main");
    QGuiApplication application(argc, argv);
    firstframe::markStage("qt");
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 460; height: 660; title: \"Bare\" }\n");
    firstframe::markStage("window");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    firstframe::markFirstFrame(window);
    return QGuiApplication::exec();
}
