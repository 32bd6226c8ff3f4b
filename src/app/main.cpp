#include "app/StandardParts.h"
#include "app/firstframe/FirstFrameMark.h"
#include "app/instance/RunningCopy.h"
#include "core/AllocatorSetting.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "platform/desktop/DesktopAppearance.h"
#include "ui/app/AfterFirstFrame.h"
#include "ui/app/OrvintaApp.h"
#include "ui/app/PlatformChoice.h"
#include "ui/app/QuitSignals.h"
#include "ui/app/SceneGraphChoice.h"
#include "ui/i18n/Translations.h"
#include "ui/style/AppAppearance.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlEngine>

#include <cstdio>
#include <QtQml/qqmlextensionplugin.h>

#ifdef ORVINTA_TEST_CONTROL
#include "app/testcontrol/TestControl.h"
#endif

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

int main(int argc, char *argv[])
{
    firstframe::markStage("main");
    // Before any thread exists: the allocator's arenas (measured in bench/app and bench/api).
    core::applyAllocatorSetting();
    ui::preferX11Platform();
    ui::preferSoftwareSceneGraph();
    core::AppPaths::configureApplication();
    QGuiApplication application(argc, argv);
    firstframe::markStage("qt");
    // The installed desktop entry and icon (src/app/desktop) are named after the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvinta"));
    ui::installTranslations(application);
    // Light or dark as the desktop says, before the first window is made.
    ui::AppAppearance appearance(platform::DesktopAppearance::forThisUser(&application));
    firstframe::markStage("appearance");

    // One copy per data folder: a later launch shows the running copy's window and ends, before it opens anything.
    RunningCopy runningCopy(core::AppPaths::dataDir());
    QString reason;
    switch (runningCopy.claim(&reason)) {
    case RunningCopy::Claim::first:
        break;
    case RunningCopy::Claim::handedOver:
        return 0;
    case RunningCopy::Claim::failed:
        std::fprintf(stderr, "orvinta: cannot start: %s\n", qPrintable(reason));
        return 1;
    }
    QPointer<QQuickWindow> shown;
    if (!runningCopy.listen(
            [&shown] {
                if (shown) {
                    shown->show();
                    shown->raise();
                    shown->requestActivate();
                }
            },
            &reason))
        std::fprintf(stderr, "orvinta: a second launch cannot reach this copy: %s\n", qPrintable(reason));
#ifdef ORVINTA_TEST_CONTROL
    testcontrol::TestControl testControl;
    testControl.listenFromEnvironment();
#endif
    QuitSignals quitSignals;
    firstframe::markStage("running-copy");

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The settings are written on a thread of their own: what this run changed, to its clean-quit mark at the
    // end, reaches the file before the process ends and before a later launch can take over. Ended after `app`,
    // so its windows are gone by then and nothing waits on the screen.
    struct SettingsWrittenAtEnd {
        ~SettingsWrittenAtEnd() { core::Settings::standard().finishWrites(); }
    } settingsWrittenAtEnd;
    OrvintaApp app(app::standardParts(engine));
    firstframe::markStage("parts");
    // From here a signal quits as the window's close does: a running meeting is ended first.
    quitSignals.setHandler([app = QPointer<OrvintaApp>(&app)](const QString &signalName) {
        if (app)
            app->requestQuit(signalName);
        else
            QCoreApplication::quit();
    });
    QQuickWindow *window = app.showMainWindow(engine);
    if (!window)
        return 1;
    shown = window;
    firstframe::markFirstFrame(window);
    // The icon theme's index and the SVG icon engine are read once the first screen is up.
    ui::afterFirstFrame(*window, &application, [] {
        QGuiApplication::setWindowIcon(
            QIcon::fromTheme(QStringLiteral("orvinta"), QIcon(QStringLiteral(":/icons/orvinta.svg"))));
    });
    return QGuiApplication::exec();
}
