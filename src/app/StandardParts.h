#pragma once

#include "ui/app/OrvintaApp.h"

class QQmlEngine;

namespace app {

// The running system's parts of the application: the Linux desktop and keyring, the store of meetings in the
// data folder, and the stores over the system's own services. This is the one place where they are chosen; tests
// make the application from fakes instead.
OrvintaApp::Parts standardParts(QQmlEngine &engine);

} // namespace app
