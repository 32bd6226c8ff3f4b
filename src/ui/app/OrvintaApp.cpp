#include "ui/app/OrvintaApp.h"

#include "core/Settings.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "platform/desktop/Desktop.h"
#include "ui/app/AfterFirstFrame.h"
#include "ui/app/AppEnvironment.h"
#include "ui/app/WindowFit.h"
#include "ui/i18n/Translations.h"
#include "ui/panel/FrameAutosave.h"
#include "ui/panel/SessionSubtitles.h"
#include "ui/root/RootViewModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>

namespace {
const QUrl mainWindowSource(QStringLiteral("qrc:/Orvinta/qml/Main.qml"));
}

OrvintaApp::OrvintaApp(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)),
      m_stores(std::move(m_parts.stores), [this]() -> ModelContext & { return openedStore(); })
{
    if (!m_parts.quit)
        m_parts.quit = [] { QCoreApplication::quit(); };
    logInfo(QStringLiteral("app"), launchMessage());
    if (m_parts.diagnostics.lastRunEndedCleanly && !m_parts.diagnostics.lastRunEndedCleanly())
        logWarn(QStringLiteral("app"), QStringLiteral("the previous run ended unexpectedly"));
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &OrvintaApp::appWillTerminate);
    // Quits that Qt itself asks for (the desktop session's end, say) come as the application's quit event.
    QCoreApplication::instance()->installEventFilter(this);
}

OrvintaApp::~OrvintaApp()
{
    if (m_updateChecks)
        m_updateChecks->cancel();
    m_frameAutosave.reset(); // saves a move still waiting, while the window is there
    delete m_window.data(); // the views go before the stores they show
}

QString OrvintaApp::launchMessage()
{
    const auto env = AppLog::Environment::current();
    return QStringLiteral("launched ") + env.appVersion + QStringLiteral(" on ") + env.system + ' ' + env.device;
}

void OrvintaApp::requestQuit(const QString &reason)
{
    if (m_quitting == Quitting::endingMeeting)
        return;
    if (m_quitting == Quitting::no)
        logInfo(QStringLiteral("app"), QStringLiteral("quit requested: ") + reason);
    MeetingSession *session = m_stores.isSessionMade() ? &m_stores.session() : nullptr;
    if (m_quitting == Quitting::yes || !session || session->phase() == MeetingSession::Phase::idle) {
        m_quitting = Quitting::yes;
        m_parts.quit();
        return;
    }
    m_quitting = Quitting::endingMeeting;
    logInfo(QStringLiteral("app"), QStringLiteral("ending the running meeting before quitting"));
    core::spawn([app = QPointer<OrvintaApp>(this), session = QPointer<MeetingSession>(session)](
                    core::CancelToken) -> QCoro::Task<void> {
        if (session)
            co_await session->stopForQuit();
        if (app) {
            app->m_quitting = Quitting::yes;
            app->m_parts.quit();
        }
    });
}

void OrvintaApp::appWillTerminate()
{
    if (m_stores.isSessionMade())
        m_stores.session().closeAtQuit();
    logInfo(QStringLiteral("app"), QStringLiteral("quit"));
    m_parts.settings->setBool(QStringLiteral("lastRunEndedCleanly"), true);
}

QQuickWindow *OrvintaApp::showMainWindow(QQmlEngine &engine)
{
    if (m_window)
        return m_window;
    const auto stage = [this](const char *name) {
        if (m_parts.startupStage)
            m_parts.startupStage(name);
    };
    openedStore();
    stage("store");
    buildWindowContent();
    stage("stores");

    QQmlComponent component(&engine, mainWindowSource);
    std::unique_ptr<QObject> object(component.createWithInitialProperties({
        {QStringLiteral("app"), QVariant::fromValue(m_environment.get())},
        {QStringLiteral("rootView"), QVariant::fromValue(m_rootView.get())},
        {QStringLiteral("application"), QVariant::fromValue(this)},
    }));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    object.release();
    m_window = window;
    // Where the user left it in an earlier run, brought within the screen's free area, which a laptop's screen
    // at a scale of 125 % and more makes smaller than the window's default height.
    m_frameAutosave = std::make_unique<FrameAutosave>(
        *window, QStringLiteral("MainWindow"), *m_parts.settings,
        m_parts.clock ? *m_parts.clock : core::Clock::system(), FrameAutosave::Keeps::placeAndSize);
    ui::WindowFit::keepOnScreen(*window, m_frameAutosave->holdsUsersPlace(), this);
    window->show();
    stage("window");
    // The floating panel keeps clear of the window it belongs to.
    m_stores.subtitles().setMainWindow(window);
    // The floating panel is a window of its own that would keep the application running: the main window's
    // close ends the application.
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] {
        if (m_updateChecks)
            m_updateChecks->cancel();
    });
    // The first check's network set-up is not on the first screen: it waits for the window's first frame.
    ui::afterFirstFrame(*window, this, [this] { runUpdateChecks(); });
    return window;
}

ModelContext &OrvintaApp::openedStore()
{
    if (!m_context) {
        m_context = m_parts.openStore();
        // Changes are saved a moment after they are made; what is still pending is saved at a normal quit.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_context.get(),
                &ModelContext::saveBeforeQuit);
    }
    return *m_context;
}

bool OrvintaApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_quitting == Quitting::no)
        requestQuit(QStringLiteral("the main window was closed"));
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && m_quitting != Quitting::yes) {
        requestQuit(QStringLiteral("the application was asked to quit"));
        return true; // it quits once the meeting has ended
    }
    return QObject::eventFilter(watched, event);
}

void OrvintaApp::buildWindowContent()
{
    if (m_environment)
        return;
    // Read in this order, so the stores come into being in it.
    auto &session = m_stores.session();
    auto &readiness = m_stores.readiness();
    auto &account = m_stores.account();
    auto &sync = m_stores.sync();
    auto &updates = m_stores.updates();
    auto &subtitles = m_stores.subtitles();

    // The translate screen's error banner shows, for as long as it holds, that this run's meetings cannot be kept
    // on disk, and tells once where a store file that could not be used was kept.
    session.watchStore(m_context.get());

    m_subtitlesContent = std::make_unique<SessionSubtitles>(session);
    subtitles.setContent(&m_subtitlesContent->overlay());
    m_environment = std::make_unique<AppEnvironment>(AppEnvironment::Parts{
        session, readiness, account, sync, updates, subtitles, *m_context, *m_parts.settings,
        *m_parts.desktop, m_parts.clock ? *m_parts.clock : core::Clock::system(), m_parts.translation,
        m_parts.diagnostics});
    m_rootView = std::make_unique<RootViewModel>(RootViewModel::Stores{
        updates, session, account, sync, *m_context, *m_parts.settings, *m_parts.desktop});
    QQmlEngine::setObjectOwnership(m_environment.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_rootView.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void OrvintaApp::runUpdateChecks()
{
    m_updateChecks = core::spawn([updates = QPointer<UpdateChecker>(&m_stores.updates())](core::CancelToken cancel)
                                     -> QCoro::Task<void> {
        if (updates)
            co_await updates->run(std::move(cancel));
    });
}

void OrvintaApp::copyDiagnosticLog()
{
    copyReport(this);
}

QCoro::Task<void> OrvintaApp::copyReport(QPointer<OrvintaApp> app)
{
    if (!app || !app->m_environment)
        co_return;
    const QString report = co_await app->m_environment->reports()->make();
    if (app)
        app->m_parts.desktop->copyText(report);
}

void OrvintaApp::showLogFileInFileManager()
{
    const QString path = AppLog::logFileURL();
    m_parts.desktop->revealFile(path, [app = QPointer<OrvintaApp>(this), path](bool shown) {
        if (!app || shown)
            return;
        logWarn(QStringLiteral("app"), QStringLiteral("no file manager could show the log file"));
        app->m_logFileNotShown =
            QCoreApplication::translate(ui::textContext, "No file manager could show the log file. It is at %1")
                .arg(path);
        emit app->logFileNotShownChanged();
    });
}

void OrvintaApp::dismissLogFileNotShown()
{
    if (m_logFileNotShown.isEmpty())
        return;
    m_logFileNotShown.clear();
    emit logFileNotShownChanged();
}
