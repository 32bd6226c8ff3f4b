// The gallery program: `test_ui_gallery <folder>` renders every scene to <folder>/<scene>.png, and fails when a
// scene has QML errors, draws nothing, or shows a text that does not stand out from its background in the light,
// the dark or qt6ct's darker palette.
#include "Gallery.h"
#include "Scenes.h"

#include "core/AppPaths.h"
#include "core/MemorySettings.h"
#include "ui/i18n/Translations.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(OrvintaPlugin)

namespace {

QStringList g_qmlWarnings;

// Warnings about the views (binding errors, unknown properties) name their QML file: they fail the run.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QStringLiteral("qrc:/")))
        g_qmlWarnings << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QStandardPaths::setTestModeEnabled(true);
    core::AppPaths::configureApplication();
    QGuiApplication application(argc, argv);
    core::MemorySettings settings;
    core::Settings::setStandard(&settings);
    ui::installTranslations(application);
    qInstallMessageHandler(collectQmlWarnings);

    const auto arguments = QCoreApplication::arguments();
    const QString folder = arguments.size() > 1 ? arguments.at(1) : QStringLiteral("gallery");

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    gallery::Gallery gallery(engine, folder);
    gallery::addStyleScenes(gallery);
    gallery::addPanelScenes(gallery);
    gallery::addRootScenes(gallery);
    gallery::addTranslateScenes(gallery);
    gallery::addDiagnosticsScenes(gallery);
    gallery::addAccountScenes(gallery);
    gallery::addHistoryScenes(gallery);

    core::Settings::setStandard(nullptr);
    for (const auto &warning : g_qmlWarnings)
        std::fprintf(stderr, "QML warning: %s\n", qPrintable(warning));
    for (const auto &failure : gallery.failures())
        std::fprintf(stderr, "failed scene: %s\n", qPrintable(failure));
    for (const auto &shortfall : gallery.shortfalls())
        std::fprintf(stderr, "too little contrast: %s\n", qPrintable(shortfall));
    std::printf("%d pictures written to %s\n", gallery.written(), qPrintable(folder));
    return gallery.failures().isEmpty() && gallery.shortfalls().isEmpty() && g_qmlWarnings.isEmpty() ? 0 : 1;
}
