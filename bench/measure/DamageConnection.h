#pragma once

#include "measure/XServerClock.h"

#include <memory>

struct xcb_connection_t;

// A connection of its own to $DISPLAY's X server with the DAMAGE extension ready (it reports drawing into
// windows, each report stamped with the server's time) and the server's clock measured.
class DamageConnection {
public:
    DamageConnection();
    ~DamageConnection();
    DamageConnection(const DamageConnection &) = delete;
    DamageConnection &operator=(const DamageConnection &) = delete;

    // Whether the server was reached and has the extension; nothing else here is usable otherwise.
    bool valid() const { return m_clock != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    unsigned root() const { return m_root; }
    const XServerClock &clock() const { return *m_clock; }
    // Asks for a report of every rectangle drawn anywhere on the screen (the root window and all within it), each
    // as it is drawn, from now on.
    void reportEveryDrawing();
    // Whether `event` (an xcb_generic_event_t) is a DAMAGE report (xcb_damage_notify_event_t).
    bool isDamageReport(const void *event) const;

private:
    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    unsigned char m_damageEvent = 0; // the extension's first event code
    std::unique_ptr<XServerClock> m_clock;
};
