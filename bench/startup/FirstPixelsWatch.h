#pragma once

#include "measure/DamageConnection.h"

#include <QRect>

#include <map>
#include <optional>

// When a new window first gets pixels, as the X server saw it: a connection of its own follows the windows made
// on the root window and, through the DAMAGE extension, every drawing on the screen, so that no window can draw
// before it is watched; the first drawing of at least 100×100 pixels within a new window counts. The server stamps
// that report with its own time; the watch turns it into CLOCK_MONOTONIC milliseconds (DamageConnection).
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
    std::map<unsigned, QRect> m_windows; // made on the root window since reset(), where they stand
};
