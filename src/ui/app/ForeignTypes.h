/*
 * Registers C++ classes with QML from the outside. Each struct is an empty gadget that is never
 * filled or passed around: QML_FOREIGN points its registration at the class named there, and
 * QML_NAMED_ELEMENT gives the name QML uses. Those names equal the class names, which are also the
 * property types AppEnvironment declares. An attempt to create one in QML fails with the
 * QML_UNCREATABLE text.
 */
#pragma once

#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"

#include <QObject>
#include <qqmlintegration.h>

// The stores as QML types (made by the application only), so the screens can hold them in typed properties and
// read their properties.
namespace ui::foreign {

struct MeetingSessionForeign {
    Q_GADGET
    QML_FOREIGN(MeetingSession)
    QML_NAMED_ELEMENT(MeetingSession)
    QML_UNCREATABLE("made by the application")
};

struct ReadinessForeign {
    Q_GADGET
    QML_FOREIGN(Readiness)
    QML_NAMED_ELEMENT(Readiness)
    QML_UNCREATABLE("made by the application")
};

struct AccountStoreForeign {
    Q_GADGET
    QML_FOREIGN(AccountStore)
    QML_NAMED_ELEMENT(AccountStore)
    QML_UNCREATABLE("made by the application")
};

struct CloudSyncForeign {
    Q_GADGET
    QML_FOREIGN(CloudSync)
    QML_NAMED_ELEMENT(CloudSync)
    QML_UNCREATABLE("made by the application")
};

struct UpdateCheckerForeign {
    Q_GADGET
    QML_FOREIGN(UpdateChecker)
    QML_NAMED_ELEMENT(UpdateChecker)
    QML_UNCREATABLE("made by the application")
};

// Not one of the six in AppStores: OrvintaApp opens it separately.
struct ModelContextForeign {
    Q_GADGET
    QML_FOREIGN(ModelContext)
    QML_NAMED_ELEMENT(ModelContext)
    QML_UNCREATABLE("made by the application")
};

} // namespace ui::foreign
