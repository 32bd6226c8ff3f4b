#include "app/StandardParts.h"
#include "app/firstframe/FirstFrameMark.h"
#include "core/AppPaths.h"
#include "ui/app/OrvintaApp.h"
#include "ui/app/PlatformChoice.h"
#include "ui/app/QuitSignals.h"
#include "ui/i18n/Translations.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#ifdef ORVINTA_TEST_CONTROL
#include "app/testcontrol/TestControl.h"
#endif

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

int main(int argc, char *argv[])
{
    ui::preferX11Platform();
    core::AppPaths::configureApplication();
    QGuiApplication application(argc, argv);
    // The installed desktop entry and icon (src/app/desktop) are named after the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvinta"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvinta"), QIcon(QStringLiteral(":/icons/orvinta.svg"))));
    ui::installTranslations(application);
#ifdef ORVINTA_TEST_CONTROL
    testcontrol::TestControl testControl;
    testControl.listenFromEnvironment();
#endif
    QuitSignals quitSignals;

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    OrvintaApp app(app::standardParts(engine));
    QQuickWindow *window = app.showMainWindow(engine);
    if (!window)
        return 1;
    firstframe::markFirstFrame(window);
    return QGuiApplication::exec();
}
