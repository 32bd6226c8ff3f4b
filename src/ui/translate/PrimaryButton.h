#pragma once

#include "engine/session/LiveMeeting.h"

#include <QString>

// What the control bar's primary button shows and whether it can be pressed, from the meeting's phase and the
// readiness of the models. The button starts a meeting, downloads first, or stops the running one.
struct PrimaryButton {
    // The facts the button depends on.
    struct Facts {
        LiveMeeting::Phase phase = LiveMeeting::Phase::idle;
        bool allReady = false;
        bool isChecking = false;
        bool isDownloading = false;
        bool anyUnsupported = false; // some requirement cannot be met on this device
    };

    QString title;  // "Stop", "Starting…", "Download & Start" or "Start"
    QString symbol; // "stop.fill" while running, else "play.fill"
    bool isStop = false; // drawn in red
    bool enabled = false;

    static PrimaryButton make(const Facts &facts);

    friend bool operator==(const PrimaryButton &, const PrimaryButton &) = default;
};
