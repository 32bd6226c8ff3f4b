/*
 * Resolves the application's folders through QStandardPaths, creating them on request;
 * configureApplication must run first because the paths are built from the names it sets.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace core::AppPaths {

namespace {
QString ensured(QStandardPaths::StandardLocation location)
{
    const auto path = QStandardPaths::writableLocation(location);
    QDir().mkpath(path);
    return path;
}
} // namespace

void configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    // An empty organization name keeps an extra folder level out of the paths.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QString());
}

QString dataDir()
{
    return ensured(QStandardPaths::AppDataLocation);
}

QString configDir()
{
    return ensured(QStandardPaths::AppConfigLocation);
}

} // namespace core::AppPaths
