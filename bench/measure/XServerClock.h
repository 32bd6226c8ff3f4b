#pragma once

#include <cstdint>

struct xcb_connection_t;

// The X server's clock against CLOCK_MONOTONIC, for events the server stamps (DAMAGE reports among them): the
// server's time is 32-bit milliseconds; the offset between the two clocks is measured with a property change on a
// window of its own, whose stamp is compared with the time its event arrived (the smallest of several, the one
// with the shortest round trip).
class XServerClock {
public:
    // Measures on `connection`, which the caller keeps open while this lives. Other events that arrive meanwhile
    // are dropped: make it before asking for any.
    explicit XServerClock(xcb_connection_t *connection);

    // The server's `stamp` in CLOCK_MONOTONIC milliseconds.
    double toMonotonic(std::uint32_t stamp) const { return stamp + m_offset; }

private:
    double m_offset = 0; // CLOCK_MONOTONIC ms minus the server's time
};
