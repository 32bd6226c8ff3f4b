#include "measure/XServerClock.h"

#include "measure/MonotonicClock.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The server's time wraps at 2^32 ms: the offset is taken modulo that.
double unwrap(double monotonic, double serverTime)
{
    constexpr double wrap = 4294967296.0;
    double difference = monotonic - serverTime;
    difference -= wrap * static_cast<long long>(difference / wrap);
    return difference;
}

} // namespace

XServerClock::XServerClock(xcb_connection_t *connection)
{
    // An unmapped window of its own, whose property changes give the server's time.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t probeEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &probeEvents);
    const char name[] = "X_SERVER_CLOCK_TIME";
    xcb_atom_t timeAtom = XCB_ATOM_NONE;
    if (auto *atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                           nullptr)) {
        timeAtom = atom->atom;
        std::free(atom);
    }

    // The event comes back after a round trip; the smallest offset of several is the closest to the truth.
    double best = std::numeric_limits<double>::max();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint8_t value = 0;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, probe, timeAtom, XCB_ATOM_INTEGER, 8, 1, &value);
        xcb_flush(connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            const bool stamp = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const double arrived = monotonicMilliseconds();
            if (stamp)
                best = std::min(best, unwrap(arrived, reinterpret_cast<xcb_property_notify_event_t *>(event)->time));
            std::free(event);
            if (stamp)
                break;
        }
    }
    m_offset = best;
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
}
