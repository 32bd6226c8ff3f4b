/*
 * Connects to the X server, looks up DAMAGE, then measures the server's clock. A failure on the
 * way returns early with m_clock still null, which is what valid() tests.
 */
#include "measure/DamageConnection.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>

DamageConnection::DamageConnection()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        // xcb_connect returns an object even on failure, and it must still be released; the null
        // keeps the destructor from disconnecting twice.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const auto *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!damage || !damage->present)
        return;
    // DAMAGE requires the version exchange before its other requests; the reply itself is unused,
    // only freed.
    std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    m_damageEvent = damage->first_event;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Measured before anything else is asked for: it drops the events that come meanwhile.
    m_clock = std::make_unique<XServerClock>(m_connection);
}

DamageConnection::~DamageConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void DamageConnection::reportEveryDrawing()
{
    xcb_damage_create(m_connection, xcb_generate_id(m_connection), m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(m_connection);
}

bool DamageConnection::isDamageReport(const void *event) const
{
    // The top bit marks events sent by another client, so it is masked off before comparing.
    const uint8_t type = static_cast<const xcb_generic_event_t *>(event)->response_type & 0x7f;
    return type == m_damageEvent + XCB_DAMAGE_NOTIFY;
}
