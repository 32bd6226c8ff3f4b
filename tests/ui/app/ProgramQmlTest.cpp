// The program's QML with the modules this machine has installed: every file of the application's module compiles
// (each import it names is found), and the dialogs it opens, whose implementations Qt loads only when they open,
// come up. A module that scripts/setup does not install fails here, not in front of a user.
#include "ui/support/QmlTestEngine.h"

#include "support/EventLoop.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// Every QML file of the application's module, in its resources.
QStringList programQmlFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/Orvinta"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Warnings that Qt writes while a dialog's implementation is loaded (it reports a missing module only so).
QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

} // namespace

TEST(ProgramQml, everyFileOfTheProgramCompilesWithTheInstalledModules)
{
    const QStringList files = programQmlFiles();
    ASSERT_GT(files.size(), 40) << "the module's files are not in the resources";
    auto engine = testing_support::makeQmlEngine();
    for (const QString &file : files) {
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + file));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    }
}

TEST(ProgramQml, theDialogsTheProgramOpensComeUp)
{
    auto engine = testing_support::makeQmlEngine();
    // The file dialog's own implementation, which Qt loads only when a file dialog opens, with the imports it
    // names (Qt 6.4 crashes on opening the dialog where one of them is missing).
    QString implementation;
    for (const QString &folder : engine->importPathList()) {
        const QString file = folder + QStringLiteral("/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml");
        if (QFileInfo::exists(file)) {
            implementation = file;
            break;
        }
    }
    ASSERT_FALSE(implementation.isEmpty()) << "the file dialog's implementation is not installed";
    QQmlComponent fileDialog(engine.get(), QUrl::fromLocalFile(implementation));
    ASSERT_TRUE(fileDialog.isReady()) << fileDialog.errorString().toStdString();

    // As the meeting page's "Save as Text…" and the main window's message make them.
    QQmlComponent component(engine.get());
    component.setData(R"qml(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Dialogs
        ApplicationWindow {
            width: 460; height: 660; visible: true
            property alias saveDialog: saveDialog
            property alias message: message
            FileDialog { id: saveDialog; fileMode: FileDialog.SaveFile; defaultSuffix: "txt"
                         nameFilters: ["Text Files (*.txt)"] }
            Dialog { id: message; modal: true; standardButtons: Dialog.Ok }
        })qml", QUrl(QStringLiteral("qrc:/ProgramQmlTest.qml")));
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    for (const char *dialog : {"saveDialog", "message"}) {
        SCOPED_TRACE(dialog);
        auto *object = window->property(dialog).value<QObject *>();
        ASSERT_NE(object, nullptr);
        QMetaObject::invokeMethod(object, "open");
        EXPECT_TRUE(testing_support::runUntil([&] { return object->property("visible").toBool(); }));
        QMetaObject::invokeMethod(object, "close");
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}
