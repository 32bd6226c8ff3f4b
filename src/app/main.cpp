#include "core/AppPaths.h"
#include "ui/app/OrvintaApp.h"
#include "ui/app/PlatformChoice.h"
#include "ui/app/QuitSignals.h"
#include "ui/i18n/Translations.h"

#include <QGuiApplication>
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
    ui::installTranslations(application);
#ifdef ORVINTA_TEST_CONTROL
    testcontrol::TestControl testControl;
    testControl.listenFromEnvironment();
#endif
    QuitSignals quitSignals;

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    OrvintaApp app(OrvintaApp::standardParts(engine));
    if (!app.showMainWindow(engine))
        return 1;
    return QGuiApplication::exec();
}
