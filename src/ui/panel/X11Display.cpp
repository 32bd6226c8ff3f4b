/*
 * Asks the X server a few questions over the connection Qt already holds. `atom` and `rootOf` each
 * wait for a reply, while `screenNumberOf` reads the setup data kept since the connection was
 * made.
 */
#include "ui/panel/X11Display.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

xcb_connection_t *X11Display::connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Display::atom(xcb_connection_t *connection, const char *name)
{
    if (!connection)
        return XCB_ATOM_NONE;
    // The 0 lets the server create an atom nobody has named yet.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    auto *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // Replies come from malloc and belong to the caller; free accepts the null of a failed request
    // too.
    std::free(reply);
    return result;
}

xcb_window_t X11Display::rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    if (!connection)
        return XCB_WINDOW_NONE;
    auto *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

int X11Display::screenNumberOf(xcb_connection_t *connection, xcb_window_t root)
{
    if (!connection)
        return 0;
    int number = 0;
    // The count follows the server's root order: a match on the second root gives 1.
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens), ++number) {
        if (screens.data->root == root)
            return number;
    }
    return 0;
}
