/*
 * Finds the X screen of the window and asks the server who owns that screen's compositing
 * selection, _NET_WM_CM_S0 for screen 0; without an X connection the answer is true.
 */
#include "ui/panel/DesktopCompositing.h"

#include "ui/panel/X11Display.h"

#include <QWindow>

#include <cstdlib>
#include <string>

bool desktopComposites(QWindow &window)
{
    xcb_connection_t *connection = X11Display::connection();
    if (!connection)
        return true;
    const auto root = X11Display::rootOf(connection, static_cast<xcb_window_t>(window.winId()));
    const std::string selection = "_NET_WM_CM_S" + std::to_string(X11Display::screenNumberOf(connection, root));
    const xcb_atom_t atom = X11Display::atom(connection, selection.c_str());
    if (atom == XCB_ATOM_NONE)
        return false;
    // A failed request gives a null reply, which counts as no owner. The reply is the caller's to
    // free, after owner has been read.
    auto *reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
