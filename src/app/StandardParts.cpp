#include "app/StandardParts.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "platform/desktop/LinuxDesktop.h"
#include "platform/secrets/LibsecretStore.h"
#include "platform/translation/LinuxService.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"
#include "ui/panel/SubtitlePanelController.h"

namespace app {

OrvintaApp::Parts standardParts(QQmlEngine &engine)
{
    auto desktop = std::make_shared<platform::LinuxDesktop>();
    auto secrets = std::make_shared<platform::LibsecretStore>();
    // The translator of the session and the readiness checks ask the same translation engine.
    std::shared_ptr<platform::translation::Service> translation =
        std::make_shared<platform::translation::LinuxService>();

    OrvintaApp::Parts parts;
    parts.desktop = desktop;
    parts.translation = translation;
    parts.diagnostics = Diagnostics::Sources::standard();
    parts.diagnostics.translation = translation;
    parts.openStore = [] { return ModelContext::open(ModelContext::defaultStorePath()); };
    parts.stores.session = [translation] {
        auto environment = MeetingEnvironment::standard();
        environment.translation = translation;
        return std::make_unique<MeetingSession>(std::move(environment));
    };
    parts.stores.readiness = [translation] { return std::make_unique<Readiness>(translation); };
    parts.stores.account = [secrets, desktop] { return std::make_unique<AccountStore>(*secrets, *desktop); };
    parts.stores.sync = [] { return std::make_unique<CloudSync>(); };
    parts.stores.updates = [] { return std::make_unique<UpdateChecker>(core::Settings::standard()); };
    parts.stores.subtitles = [&engine] {
        return std::make_unique<SubtitlePanelController>(engine, core::Settings::standard(), core::Clock::system());
    };
    return parts;
}

} // namespace app
