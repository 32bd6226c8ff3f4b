/*
 * Builds the set of parts the application runs on, choosing the concrete desktop, keyring, speech
 * and translation classes. Shared objects are made at once, while the meeting store and the other
 * stores are only described by factories that run when the caller invokes them. The factories
 * share ownership of what is made here on the heap and merely refer to the settings, the clock and
 * the QML engine, so the engine must still exist when the subtitles factory runs.
 */
#include "app/StandardParts.h"

#include "app/firstframe/FirstFrameMark.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "platform/desktop/LinuxDesktop.h"
#include "platform/secrets/LibsecretStore.h"
#include "platform/speech/PocketsphinxSpeech.h"
#include "platform/system/SystemProbe.h"
#include "platform/translation/LinuxService.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"
#include "ui/panel/SubtitlePanelController.h"

namespace app {

OrvintaApp::Parts standardParts(QQmlEngine &engine)
{
    // The one settings file of the process; everything below reads and writes it through what it is handed.
    core::Settings &settings = core::Settings::standard();
    core::Clock &clock = core::Clock::system();
    // Live as long as the process: the stores and the diagnostic report keep pointers to them.
    static platform::speech::PocketsphinxSpeech speech(settings);
    static LastRunFlag lastRun(settings);

    auto desktop = std::make_shared<platform::LinuxDesktop>();
    auto secrets = std::make_shared<platform::LibsecretStore>();
    // The translator of the session, the readiness checks and the diagnostic report ask the same translation
    // engine.
    std::shared_ptr<platform::translation::Service> translation =
        std::make_shared<platform::translation::LinuxService>();
    // Copied into the session and readiness factories. It holds plain pointers, which is why the
    // speech object has to be static rather than a local of this function.
    const SpeechEnvironment speechEnvironment{&speech, &speech, &clock, platform::Capabilities::current(), &settings};

    OrvintaApp::Parts parts;
    parts.desktop = desktop;
    parts.translation = translation;
    parts.clock = &clock;
    parts.settings = &settings;
    parts.startupStage = firstframe::markStage;
    // The last-run flag is read when the report calls this function, not here; being static, it
    // needs no capture.
    parts.diagnostics = {&speech,      &speech,   platform::Capabilities::current(),
                         translation,  &platform::system::SystemProbe::standard(),
                         &settings,    [] { return lastRun.read(); }};
    parts.openStore = [] { return ModelContext::open(ModelContext::defaultStorePath()); };
    parts.stores.session = [translation, speechEnvironment] {
        return std::make_unique<MeetingSession>(MeetingEnvironment::system(speechEnvironment, translation));
    };
    parts.stores.readiness = [translation, speechEnvironment, &settings] {
        return std::make_unique<Readiness>(translation, speechEnvironment, settings);
    };
    // AccountStore receives plain references, and this closure holds the only lasting ownership of
    // the keyring store, so the factory must outlive the account store it makes.
    parts.stores.account = [secrets, desktop, &settings, &clock] {
        return std::make_unique<AccountStore>(*secrets, *desktop, clock, settings);
    };
    // Takes the opened meeting store and the account store as arguments, so both must be made
    // before the sync.
    parts.stores.sync = [&settings](ModelContext &context, AccountStore &account) {
        return std::make_unique<CloudSync>(context, account, settings);
    };
    parts.stores.updates = [&settings] { return std::make_unique<UpdateChecker>(settings); };
    parts.stores.subtitles = [&engine, &settings, &clock] {
        return std::make_unique<SubtitlePanelController>(engine, settings, clock);
    };
    return parts;
}

} // namespace app
