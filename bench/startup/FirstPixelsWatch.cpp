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
    xcb_flush(m_server.connection());
}

void FirstPixelsWatch::reset()
{
    firstPixels();
    m_first.reset();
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
        if (created->parent == m_server.root()) {
            xcb_damage_create(m_server.connection(), xcb_generate_id(m_server.connection()), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(m_server.connection());
        }
    } else if (m_server.isDamageReport(event)) {
        const auto *damaged = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
        if (!m_first && damaged->geometry.width >= smallestWindow && damaged->geometry.height >= smallestWindow)
            m_first = m_server.clock().toMonotonic(damaged->timestamp);
    }
}
