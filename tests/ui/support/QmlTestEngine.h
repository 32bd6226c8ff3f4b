#pragma once

#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace testing_support {

// A QML engine that imports the application's module "Orvinta" from the resources, as the application does.
std::unique_ptr<QQmlEngine> makeQmlEngine();

// Makes the component at `url` with the given initial properties; fails the current test (and returns null)
// when the component has errors.
std::unique_ptr<QObject> createQml(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties = {});

} // namespace testing_support
