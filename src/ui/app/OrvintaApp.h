#pragma once

#include "core/TaskHandle.h"
#include "services/diagnostics/Diagnostics.h"
#include "ui/app/AppStores.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class FrameAutosave;
class ModelContext;
class QQmlEngine;
class RootViewModel;
class SessionSubtitles;

namespace core {
class Clock;
class Settings;
}
namespace platform {
class Desktop;
}
namespace platform::translation {
class Service;
}

// The application: its start-up lines and clean-quit hook, the six stores, the store of meetings, the main
// window with the root view, the update checks that run as long as the window's content, and the Help menu's
// two commands. Closing the main window quits the application, whatever other windows are shown; every quit
// (the window's close, a signal, the desktop's) ends a running meeting first, as Stop does.
class OrvintaApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application itself")
    // What the window tells the user when nothing on the desktop could show the log file (empty otherwise).
    Q_PROPERTY(QString logFileNotShown READ logFileNotShown NOTIFY logFileNotShownChanged)
public:
    // What the application is made of: the running system's (app::standardParts) or, in tests, fakes.
    struct Parts {
        std::shared_ptr<platform::Desktop> desktop;
        std::function<std::unique_ptr<ModelContext>()> openStore;
        AppStores::Factories stores;
        // The translation engine the stores share, for the screens that lend its sessions.
        std::shared_ptr<platform::translation::Service> translation;
        core::Clock *clock = nullptr; // null: the system clock
        // The settings of the screens and of the clean-quit mark; required.
        core::Settings *settings = nullptr;
        // What the diagnostic report reads besides the stores; its lastRunEndedCleanly also decides the launch warning.
        Diagnostics::Sources diagnostics;
        std::function<void()> quit; // null: QCoreApplication::quit
        // Told the end of each stage of showing the main window ("store", "stores", "window"); may be null.
        std::function<void(const char *)> startupStage;
    };

    // Writes the launch line and, when the previous run did not quit cleanly, the warning; hooks the clean quit.
    // Makes no store.
    explicit OrvintaApp(Parts parts, QObject *parent = nullptr);
    ~OrvintaApp() override;

    // Opens the store of meetings, builds the window's content in `engine` (which makes the six stores, in
    // order, the first time) and shows the main window where the user left it, within the screen's free area;
    // the update checks run from the window's first frame on until the content goes away. Returns null when the
    // window could not be made.
    QQuickWindow *showMainWindow(QQmlEngine &engine);

    AppStores &stores() { return m_stores; }
    ModelContext *modelContext() const { return m_context.get(); }
    AppEnvironment *environment() const { return m_environment.get(); }
    RootViewModel *rootView() const { return m_rootView.get(); }
    QQuickWindow *mainWindow() const { return m_window; }
    const std::optional<core::TaskHandle<void>> &updateChecks() const { return m_updateChecks; }

    // The Help menu: the diagnostic report on the clipboard, and the log file shown in the file manager.
    Q_INVOKABLE void copyDiagnosticLog();
    Q_INVOKABLE void showLogFileInFileManager();
    QString logFileNotShown() const { return m_logFileNotShown; }
    // The user has read the message.
    Q_INVOKABLE void dismissLogFileNotShown();

    // Quits the application (`reason`, for the log, says what asked: a signal's name, the main window's close...).
    // A meeting that runs is ended first as Stop ends it, within MeetingSession::quitStopLimit; the quit never
    // waits longer than that. Further requests while the meeting is being ended change nothing.
    void requestQuit(const QString &reason);

    // The handler of the application's quit: closes a meeting record still open (a quit that did not come through
    // requestQuit), writes "quit" and records the clean end.
    void appWillTerminate();

    static QString launchMessage();

signals:
    void logFileNotShownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The store of meetings, opened on first use.
    ModelContext &openedStore();
    void buildWindowContent();
    void runUpdateChecks();
    static QCoro::Task<void> copyReport(QPointer<OrvintaApp> app);

    enum class Quitting { no, endingMeeting, yes };

    Parts m_parts;
    Quitting m_quitting = Quitting::no;
    std::unique_ptr<ModelContext> m_context;
    // Made after the stores, destroyed after them: the panel (a store's) shows it to its end.
    std::unique_ptr<SessionSubtitles> m_subtitlesContent;
    AppStores m_stores;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<RootViewModel> m_rootView;
    QPointer<QQuickWindow> m_window;
    // The main window's place and size as the user leaves them, for the next launch.
    std::unique_ptr<FrameAutosave> m_frameAutosave;
    std::optional<core::TaskHandle<void>> m_updateChecks;
    QString m_logFileNotShown;
};
