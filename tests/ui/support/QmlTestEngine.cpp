/*
 * Makes QML engines that find modules in the program's resources, and creates objects from
 * component URLs with them.
 */
#include "ui/support/QmlTestEngine.h"

#include <QQmlComponent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Brings in the statically linked plugin, which the engine could not otherwise load.
Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

namespace testing_support {

std::unique_ptr<QQmlEngine> makeQmlEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    return engine;
}

std::unique_ptr<QObject> createQml(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties)
{
    QQmlComponent component(&engine, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

} // namespace testing_support
