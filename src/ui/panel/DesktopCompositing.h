#pragma once

class QWindow;

// Whether a compositing manager draws the desktop `window` is on, so that the window's transparent pixels show
// what lies below it. On X11 that holds only while some client owns the selection _NET_WM_CM_S<screen>; without
// one the X server shows a transparent pixel as black. Other platforms always composite.
bool desktopComposites(QWindow &window);
