#pragma once

#include "ui/app/OrvintaApp.h"

#include "support/ManualClock.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/session/FakeMeetingParts.h"
#include "support/speech/FakeSpeech.h"
#include "support/system/FakeSystemProbe.h"

#include <QQmlEngine>
#include <QStringList>

#include <memory>

namespace testing_support {

// The application over scripted parts: meetings on fake captures and recognizers, readiness on the fake speech
// and translation services, the account and the backup against the shared fake service (which also answers the
// update check), secrets in memory, a recording desktop, the meetings' store in memory and one manual clock for
// all of them. Closing the main window counts a quit instead of ending the test program.
class AppTestBench {
public:
    AppTestBench();
    ~AppTestBench();
    AppTestBench(const AppTestBench &) = delete;
    AppTestBench &operator=(const AppTestBench &) = delete;

    // Parts for an OrvintaApp over the fakes; each store factory appends the store's name to `made` when it runs.
    OrvintaApp::Parts parts();
    // The application made from parts(), on first use.
    OrvintaApp &app();
    // Shows the main window (building its content); fails the test when it cannot be made.
    QQuickWindow &showMainWindow();

    // Signs a user in on the app's account store through the fake service's e-mail flow.
    void signIn();

    FakeMeetingParts meeting;  // its clock is the bench's clock
    FakeSpeech speech;
    FakeSystemProbe system;
    FakeSecretStore secrets;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    FakeService &service;
    std::unique_ptr<QQmlEngine> engine;
    QStringList made;
    int quitRequests = 0;
    // Opens the meetings' store at launch; unset: a store in memory.
    std::function<std::unique_ptr<ModelContext>()> openStore;

    ManualClock &clock() { return meeting.clock; }
    // What the diagnostic report reads besides the stores: the fakes above.
    Diagnostics::Sources diagnosticSources();

private:
    std::unique_ptr<OrvintaApp> m_app;
};

} // namespace testing_support
