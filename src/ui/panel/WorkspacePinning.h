#pragma once

class QWindow;

// Puts a window on every workspace of the X11 desktop (_NET_WM_DESKTOP = 0xFFFFFFFF): set on the window before it
// is mapped, and asked of the window manager when it is already shown. Does nothing on other platforms.
void showOnAllWorkspaces(QWindow &window);
