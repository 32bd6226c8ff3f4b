#include "startup/FirstPixelsWatch.h"

#include "measure/MonotonicClock.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int smallestWindow = 100;

// The server's time is 32-bit milliseconds: the offset is taken modulo 2^32 and applied so.
double unwrap(double monotonic, double serverTime)
{
    constexpr double wrap = 4294967296.0;
    double difference = monotonic - serverTime;
    difference -= wrap * static_cast<long long>(difference / wrap);
    return difference;
}

} // namespace

FirstPixelsWatch::FirstPixelsWatch()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const auto *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!damage || !damage->present)
        return;
    std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    m_damageEvent = damage->first_event;

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);

    m_probe = xcb_generate_id(m_connection);
    const uint32_t probeEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeEvents);
    const char name[] = "FIRST_PIXELS_WATCH_TIME";
    if (auto *atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name),
                                           nullptr)) {
        m_timeAtom = atom->atom;
        std::free(atom);
    }
    m_offset = measureClockOffset();
}

FirstPixelsWatch::~FirstPixelsWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

double FirstPixelsWatch::measureClockOffset()
{
    // The event comes back after a round trip; the smallest offset of several is the closest to the truth.
    double best = std::numeric_limits<double>::max();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint8_t value = 0;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_probe, m_timeAtom, XCB_ATOM_INTEGER, 8, 1, &value);
        xcb_flush(m_connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const bool stamp = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const double arrived = monotonicMilliseconds();
            if (stamp) {
                const double offset = unwrap(arrived, reinterpret_cast<xcb_property_notify_event_t *>(event)->time);
                best = std::min(best, offset);
            } else {
                handle(event);
            }
            std::free(event);
            if (stamp)
                break;
        }
    }
    return best;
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
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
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
        if (created->parent == m_root && created->window != m_probe) {
            xcb_damage_create(m_connection, xcb_generate_id(m_connection), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(m_connection);
        }
    } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto *damaged = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
        if (!m_first && damaged->geometry.width >= smallestWindow && damaged->geometry.height >= smallestWindow)
            m_first = damaged->timestamp + m_offset;
    }
}
