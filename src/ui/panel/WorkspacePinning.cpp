#include "ui/panel/WorkspacePinning.h"

#include "ui/panel/X11Display.h"

#include <QWindow>

namespace {

constexpr uint32_t allDesktops = 0xFFFFFFFF;

} // namespace

void showOnAllWorkspaces(QWindow &window)
{
    xcb_connection_t *connection = X11Display::connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t desktop = X11Display::atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;

    // The window manager reads the property when the window is mapped (and drops it when it is withdrawn).
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    if (window.isVisible()) {
        // A mapped window moves only when the window manager is asked through the root window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = desktop;
        event.data.data32[0] = allDesktops;
        event.data.data32[1] = 1; // the request comes from an application
        if (const auto root = X11Display::rootOf(connection, id); root != XCB_WINDOW_NONE)
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}
