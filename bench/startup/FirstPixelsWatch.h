#pragma once

#include "measure/DamageConnection.h"

#include <optional>

// When a new window first gets pixels, as the X server saw it: a connection of its own follows the windows made
// on the root window and asks the DAMAGE extension to report each one's first drawing. The server stamps that
// report with its own time; the watch turns it into CLOCK_MONOTONIC milliseconds (DamageConnection).
// Windows smaller than 100×100 pixels are ignored (helper windows, never the first screen).
class FirstPixelsWatch {
public:
    FirstPixelsWatch(); // on $DISPLAY; valid() tells whether that worked

    bool valid() const { return m_server.valid(); }

    // Forgets what was seen so far: the next window's first pixels are looked for.
    void reset();
    // Reads what the server has reported so far; the first drawing into a new window since reset(), in
    // CLOCK_MONOTONIC milliseconds, once there was one.
    std::optional<double> firstPixels();

private:
    void handle(void *event);

    DamageConnection m_server;
    std::optional<double> m_first;
};
