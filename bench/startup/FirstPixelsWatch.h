#pragma once

#include <optional>

struct xcb_connection_t;

// When a new window first gets pixels, as the X server saw it: a connection of its own follows the windows made
// on the root window and asks the DAMAGE extension to report each one's first drawing. The server stamps that
// report with its own time; the watch turns it into CLOCK_MONOTONIC milliseconds with the offset it measured
// between the two clocks (a property change's stamp against the time its event arrived, the best of several).
// Windows smaller than 100×100 pixels are ignored (helper windows, never the first screen).
class FirstPixelsWatch {
public:
    FirstPixelsWatch(); // on $DISPLAY; valid() tells whether that worked
    ~FirstPixelsWatch();
    FirstPixelsWatch(const FirstPixelsWatch &) = delete;
    FirstPixelsWatch &operator=(const FirstPixelsWatch &) = delete;

    bool valid() const { return m_connection != nullptr && m_damageEvent != 0; }

    // Forgets what was seen so far: the next window's first pixels are looked for.
    void reset();
    // Reads what the server has reported so far; the first drawing into a new window since reset(), in
    // CLOCK_MONOTONIC milliseconds, once there was one.
    std::optional<double> firstPixels();

private:
    double measureClockOffset();
    void handle(void *event);

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_probe = 0; // an unmapped window whose property changes give the server's time
    unsigned m_timeAtom = 0;
    unsigned char m_damageEvent = 0; // the DAMAGE extension's first event code
    double m_offset = 0;             // CLOCK_MONOTONIC ms minus the server's time
    std::optional<double> m_first;
};
