// The main of the Qt Quick tests: the application's QML module from the resources, settings in memory, and the
// application over scripted parts with its main window shown, as `mainWindow` and `rootView` of every test.
#include "core/AppPaths.h"
#include "core/MemorySettings.h"
#include "ui/i18n/Translations.h"
#include "ui/root/RootViewModel.h"
#include "ui/support/AppTestBench.h"

#include <QCoreApplication>
#include <QQmlContext>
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

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_bench) {
            m_bench = std::make_unique<testing_support::AppTestBench>();
            m_bench->showMainWindow();
        }
        engine->rootContext()->setContextProperty(QStringLiteral("mainWindow"), m_bench->app().mainWindow());
        engine->rootContext()->setContextProperty(QStringLiteral("rootView"), m_bench->app().rootView());
    }

    void cleanupTestCase()
    {
        m_bench.reset();
        core::Settings::setStandard(nullptr);
    }

private:
    core::MemorySettings m_settings;
    std::unique_ptr<testing_support::AppTestBench> m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(orvinta_quick, Setup)

#include "QuickTestMain.moc"
