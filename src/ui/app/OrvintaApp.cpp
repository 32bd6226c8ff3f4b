#include "ui/app/OrvintaApp.h"

#include "core/Settings.h"
#include "engine/log/AppLog.h"

#include <QCoreApplication>

OrvintaApp::OrvintaApp(QObject *parent) : QObject(parent)
{
    logInfo(QStringLiteral("app"), launchMessage());
    if (!AppLog::lastRunEndedCleanly())
        logWarn(QStringLiteral("app"), QStringLiteral("the previous run ended unexpectedly"));
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &OrvintaApp::appWillTerminate);
}

QString OrvintaApp::launchMessage()
{
    const auto env = AppLog::Environment::current();
    return QStringLiteral("launched ") + env.appVersion + QStringLiteral(" on ") + env.system + ' ' + env.device;
}

void OrvintaApp::appWillTerminate()
{
    logInfo(QStringLiteral("app"), QStringLiteral("quit"));
    core::Settings::standard().setBool(QStringLiteral("lastRunEndedCleanly"), true);
}
