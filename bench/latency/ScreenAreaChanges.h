#pragma once

#include "measure/DamageConnection.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What an area of the screen showed over time, as the X server saw it: a connection of its own asks the DAMAGE
// extension for every drawing on the screen (the root window and all within it), and a thread of its own copies
// the drawn part of the area from the screen as each report arrives, with the report's time (the server's stamp,
// in CLOCK_MONOTONIC milliseconds, DamageConnection). Replaying the copies over the area's first picture gives what
// it showed after each drawing.
//
// A copy is taken after its report has arrived: a later drawing of the same part may already be in it, so a
// change can be dated one drawing early (never late). Each copy is a round trip to the server, of the drawn part
// alone.
class ScreenAreaChanges {
public:
    struct Drawing {
        double at = 0; // CLOCK_MONOTONIC ms
        QRect part;    // on the screen
        QImage pixels;
    };
    struct Recording {
        QRect area;
        QImage first;
        std::vector<Drawing> drawings;

        // Since when `part` (within the area) had shown, unchanged, what it showed at `moment`: nullopt when since
        // before the recording started, or when `part` is not within the area. `changes` receives how many
        // drawings changed `part` up to `moment`, and `pictures` what it showed before and at `moment`, side by side.
        std::optional<double> showingSince(const QRect &part, double moment, int *changes = nullptr,
                                           QImage *pictures = nullptr) const;
    };

    ScreenAreaChanges(); // on $DISPLAY; valid() tells whether that worked
    ~ScreenAreaChanges();
    ScreenAreaChanges(const ScreenAreaChanges &) = delete;
    ScreenAreaChanges &operator=(const ScreenAreaChanges &) = delete;

    bool valid() const { return m_server.valid(); }

    // Starts recording `area` (screen coordinates): its pixels now, then each drawing in it.
    void start(const QRect &area);
    // Ends the recording and hands it over.
    Recording stop();

private:
    void run();
    QImage grab(const QRect &part);

    DamageConnection m_server;
    int m_wake = -1; // an eventfd that ends the thread's wait
    std::atomic<bool> m_ending{false};
    std::mutex m_mutex; // guards m_recording and m_recordingNow
    bool m_recordingNow = false;
    Recording m_recording;
    std::thread m_thread;
};
