#pragma once

#include "platform/translation/Configuration.h"
#include "platform/translation/Session.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace platform::translation {

// How far this system can translate from one language into another.
enum class Availability {
    installed,   // the models are on the device: a session can translate at once
    supported,   // the engine knows the pair but its models still have to be downloaded
    unsupported, // the engine cannot translate the pair
};

// The system's translation engine: what it can translate and the sessions that do it. Main-thread calls.
class Service {
public:
    virtual ~Service() = default;

    // The availability of translating from `source` into `target` (language identifiers).
    virtual QCoro::Task<Availability> status(QString source, QString target) = 0;

    // A session over the models installed on the device, usable without a window.
    virtual std::shared_ptr<Session> installedSession(QString source, QString target) = 0;

    // The session that a host (a screen on which translation may ask the user for a download) opens for a
    // configuration.
    virtual std::shared_ptr<Session> hostedSession(Configuration configuration) = 0;
};

} // namespace platform::translation
