#pragma once

#include "platform/capabilities/Capabilities.h"
#include "services/sync/CloudSync.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

class AccountStore;
class Readiness;

namespace core {
class Settings;
}
namespace platform::speech {
class AnalyzerService;
class ClassicService;
} // namespace platform::speech
namespace platform::system {
class SystemProbe;
}
namespace platform::translation {
class Service;
}

// The environment lines of the diagnostic report: a snapshot of this installation and machine that helps to
// understand a problem (models, settings, account and backup, the previous run, permissions, recognizers,
// translation, machine facts, proxies and VPN). They carry no recognized or translated text and of the user only
// whether somebody is signed in.
namespace Diagnostics {

// Where the lines are read besides the stores: the running system's (made where the application is wired) or fakes.
struct Sources {
    platform::speech::ClassicService *classic = nullptr;
    platform::speech::AnalyzerService *analyzer = nullptr;
    platform::Capabilities capabilities;
    std::shared_ptr<platform::translation::Service> translation;
    platform::system::SystemProbe *system = nullptr;
    core::Settings *settings = nullptr;
    std::function<bool()> lastRunEndedCleanly;
};

// The lines in report order, without line feeds. Asks the speech, translation and system services one after
// another, so it takes a moment; never fails. Without `sync` the account line leaves out the backup status. The
// stores must outlive the call. Main thread.
QCoro::Task<QStringList> environmentLines(const Readiness &readiness, const AccountStore &account,
                                          const CloudSync *sync, Sources sources);

// The backup status as the account line shows it: idle, syncing, or failed("<message>") with quotation marks,
// backslashes and line breaks in the message escaped by a backslash.
QString syncStatusText(const CloudSync::Status &status);

} // namespace Diagnostics
