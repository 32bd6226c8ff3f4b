#include "startup/FirstPixelsWatch.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr int smallestWindow = 100;

} // namespace

FirstPixelsWatch::FirstPixelsWatch()
{
    if (!valid())
        return;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_server.connection(), m_server.root(), XCB_CW_EVENT_MASK, &rootEvents);
    // Every drawing on the screen, reported from the start: a damage object made per window once its creation
    // had been read came too late for a window drawn within milliseconds of its making, and caught a later frame.
    m_server.reportEveryDrawing();
}

void FirstPixelsWatch::reset()
{
    firstPixels();
    m_first.reset();
    m_windows.clear();
}

std::optional<double> FirstPixelsWatch::firstPixels()
{
    if (!valid())
        return std::nullopt;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_server.connection())) {
        handle(event);
        std::free(event);
    }
    return m_first;
}

void FirstPixelsWatch::handle(void *generic)
{
    const auto *event = static_cast<xcb_generic_event_t *>(generic);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
        const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (created->parent == m_server.root())
            m_windows[created->window] = QRect(created->x, created->y, created->width, created->height);
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (auto found = m_windows.find(configured->window); found != m_windows.end())
            found->second = QRect(configured->x, configured->y, configured->width, configured->height);
    } else if (m_server.isDamageReport(event)) {
        // A drawing on the screen (the root window's damage): counted when it is at least 100×100 pixels and
        // within a window made since reset().
        const auto *damaged = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
        const QRect drawn(damaged->area.x, damaged->area.y, damaged->area.width, damaged->area.height);
        if (m_first || drawn.width() < smallestWindow || drawn.height() < smallestWindow)
            return;
        for (const auto &[window, place] : m_windows) {
            if (place.width() >= smallestWindow && place.height() >= smallestWindow && place.intersects(drawn)) {
                m_first = m_server.clock().toMonotonic(damaged->timestamp);
                return;
            }
        }
    }
}
