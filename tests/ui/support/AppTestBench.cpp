/*
 * Puts the application together over the bench's fakes and takes it down again. The constructor
 * points the shared fake service and CloudAPI at the bench's manual clock, and the destructor
 * undoes this. app() makes the application on first use from parts(), and showMainWindow() and
 * signIn() both go through it. The factories in parts() capture the bench, so the application must
 * not outlive it.
 */
#include "ui/support/AppTestBench.h"

#include "core/Settings.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "services/account/AccountStore.h"
#include "services/api/CloudAPI.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"
#include "support/EventLoop.h"
#include "support/account/AccountTestBench.h"
#include "ui/panel/SubtitlePanelController.h"
#include "ui/support/QmlTestEngine.h"

#include <stdexcept>

namespace testing_support {

AppTestBench::AppTestBench() : service(sharedFakeService()), engine(makeQmlEngine())
{
    // The service is shared and not owned, so it is reset before this bench sets it up.
    service.reset();
    service.setReachable(true);
    service.accounts().setClock(clock());
    CloudAPI::setClock(&clock());
}

AppTestBench::~AppTestBench()
{
    // Comes before the wait below, which gives the requests in flight five seconds to end.
    service.releaseHeld();
    if (m_app)
        delete m_app->mainWindow(); // ends the window's own work, the update checks
    // Requests still in flight end while the stores and the clock they use are still there.
    runUntil([] { return CloudAPI::requestsInFlight() == 0; }, std::chrono::seconds(5));
    // The application goes while the fakes its stores refer to still exist; the clocks are put
    // back only after the events are drained.
    m_app.reset();
    drainEvents();
    CloudAPI::setClock(nullptr);
    service.accounts().setClock(core::Clock::system());
}

OrvintaApp::Parts AppTestBench::parts()
{
    // Notes the store's name, then makes it.
    const auto noting = [this](const char *name, auto make) {
        // The name is noted before `make` runs, so it is listed even if making the store throws.
        // The generic arguments let one wrapper serve factories without parameters and the
        // backup's, which takes two.
        return [this, name, make](auto &...arguments) {
            made << QString::fromLatin1(name);
            return make(arguments...);
        };
    };
    OrvintaApp::Parts parts;
    parts.desktop = desktop;
    parts.translation = meeting.translation;
    parts.clock = &clock();
    parts.settings = &core::Settings::standard();
    parts.diagnostics = diagnosticSources();
    // Copied here, so a test must set openStore before the first call of app().
    parts.openStore = openStore ? openStore : [] { return ModelContext::inMemory(); };
    parts.quit = [this] { ++quitRequests; };
    parts.stores.session =
        noting("session", [this] { return std::make_unique<MeetingSession>(meeting.environment()); });
    parts.stores.readiness = noting("readiness", [this] {
        return std::make_unique<Readiness>(meeting.translation, speech.environment(), meeting.settings);
    });
    parts.stores.account = noting("account", [this] {
        // The account store is given the standard settings, while readiness, sync, updates and
        // subtitles are given meeting.settings.
        return std::make_unique<AccountStore>(secrets, *desktop, clock(), core::Settings::standard());
    });
    parts.stores.sync = noting("sync", [this](ModelContext &context, AccountStore &account) {
        return std::make_unique<CloudSync>(context, account, meeting.settings, clock());
    });
    parts.stores.updates =
        noting("updates", [this] { return std::make_unique<UpdateChecker>(meeting.settings, clock()); });
    parts.stores.subtitles = noting("subtitles", [this] {
        return std::make_unique<SubtitlePanelController>(*engine, meeting.settings, clock());
    });
    return parts;
}

Diagnostics::Sources AppTestBench::diagnosticSources()
{
    return {&speech.classic, &speech.analyzer, platform::Capabilities{true, true}, meeting.translation, &system,
            &meeting.settings, [] { return true; }};
}

OrvintaApp &AppTestBench::app()
{
    if (!m_app)
        m_app = std::make_unique<OrvintaApp>(parts());
    return *m_app;
}

QQuickWindow &AppTestBench::showMainWindow()
{
    auto *window = app().showMainWindow(*engine);
    // An uncaught exception fails the test in gtest, whose ASSERT macros cannot be used in a
    // function that returns a value.
    if (!window)
        throw std::runtime_error("the main window could not be made");
    return *window;
}

void AppTestBench::signIn()
{
    auto &account = app().stores().account();
    // Waits for the restore to finish, so that it does not overlap the sign-in.
    if (!runUntil([&] { return account.isRestored(); }))
        throw std::runtime_error("the account store did not restore");
    signInByEmail(account, service);
}

} // namespace testing_support
