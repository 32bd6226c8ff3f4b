#pragma once

#include <QDBusConnection>

namespace platform::system {

// Whether power-profiles-daemon on `bus` (the system bus, normally) has the "power-saver" profile active. Asks
// the daemon's current name first and its older one second; false when neither answers within `timeoutMs`.
// Blocks while it waits: call it off the main thread.
bool powerSaverActive(const QDBusConnection &bus, int timeoutMs = 1000);

} // namespace platform::system
