#pragma once

#include <QProcess>

#include <chrono>

namespace testing_support {

// A client of the X server of DISPLAY kept connected while it is held. An X server that was not told otherwise
// starts over whenever its last client leaves, and refuses the clients that come meanwhile; tests look at the screen
// through short-lived tools (xprop, xdotool) and start the window manager, the prompter or the application in
// between, so any of those could come during such a restart and find no display. While a hold stands, none happens.
class DisplayHold {
public:
    DisplayHold() = default;
    ~DisplayHold() { release(); }
    DisplayHold(const DisplayHold &) = delete;
    DisplayHold &operator=(const DisplayHold &) = delete;

    // Connects (again, while the server refuses clients during a restart) and stays connected. False when no
    // connection was made within `limit`.
    bool hold(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Leaves the server; it starts over if this was its last client.
    void release();
    bool isHeld() const { return m_client.state() != QProcess::NotRunning; }

private:
    QProcess m_client;
};

} // namespace testing_support
