#pragma once

#include <QByteArray>

namespace ui {

// The floating panel must stay above other windows and place itself, which Wayland does not let a client do:
// where an X server is reachable too (XWayland on a Wayland desktop), the application runs on it. The user's own
// QT_QPA_PLATFORM wins; without an X display Qt's own choice stands.

// The platform plug-in to ask for given the environment's QT_QPA_PLATFORM and DISPLAY; empty for Qt's own choice.
QByteArray preferredPlatform(const QByteArray &requestedPlatform, const QByteArray &display);

// Applies that choice to this process's environment; call before the application object is made.
void preferX11Platform();

} // namespace ui
