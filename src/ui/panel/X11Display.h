#pragma once

#include <xcb/xcb.h>

class QWindow;

// The X server the application draws on, for the few things Qt does not tell: null connection (and every call a
// no-op answer) on other platforms.
class X11Display {
public:
    // The application's connection to the X server; null when it does not run on X11.
    static xcb_connection_t *connection();
    // The atom of `name` (XCB_ATOM_NONE when there is no connection).
    static xcb_atom_t atom(xcb_connection_t *connection, const char *name);
    // The root window of the screen `window` stands on (XCB_WINDOW_NONE when it cannot be asked).
    static xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window);
    // The number of the X screen whose root window is `root` (0 when it is none of them).
    static int screenNumberOf(xcb_connection_t *connection, xcb_window_t root);
};
