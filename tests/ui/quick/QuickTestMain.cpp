// The main of the Qt Quick tests: the application's QML module from the resources, settings in memory.
#include "core/AppPaths.h"
#include "core/MemorySettings.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        core::AppPaths::configureApplication();
        core::Settings::setStandard(&m_settings);
        ui::installTranslations(*QCoreApplication::instance());
    }

    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

    void cleanupTestCase() { core::Settings::setStandard(nullptr); }

private:
    core::MemorySettings m_settings;
};

QUICK_TEST_MAIN_WITH_SETUP(orvinta_quick, Setup)

#include "QuickTestMain.moc"
