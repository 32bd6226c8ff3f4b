#include "core/AppPaths.h"
#include "ui/app/OrvintaApp.h"
#include "ui/app/QuitSignals.h"
#include "ui/i18n/Translations.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#ifdef ORVINTA_TEST_CONTROL
#include "app/testcontrol/TestControl.h"
#endif

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

int main(int argc, char *argv[])
{
    core::AppPaths::configureApplication();
    QGuiApplication application(argc, argv);
    ui::installTranslations(application);
#ifdef ORVINTA_TEST_CONTROL
    testcontrol::TestControl testControl;
    testControl.listenFromEnvironment();
#endif
    QuitSignals quitSignals;
    OrvintaApp app;

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Orvinta/qml/Main.qml")));
    return QGuiApplication::exec();
}
