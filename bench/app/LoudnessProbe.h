#pragma once

#include "engine/audio/AudioCapture.h"

#include <mutex>
#include <optional>
#include <vector>

// A recorder beside the application: it records what the application records (the default output's monitor,
// through the application's own capture code) and keeps, from the capture's thread, each buffer's arrival time
// (CLOCK_MONOTONIC ms), frame count and loudest sample. Nothing that listens can know a sound has begun or ended
// before the buffer that holds it has arrived.
class LoudnessProbe {
public:
    struct Arrival {
        double at;
        int frames;
        float loudest;
    };

    AudioCapture::BufferCallback callback();
    // The arrivals since the last call.
    std::vector<Arrival> take();

private:
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

// When a sound began and ended as it reached the probe: the arrival of the first loud buffer, of the last loud one
// before `gap` seconds of quiet buffers (the first stretch: a word before its pause), and of the last loud one.
struct HeardSound {
    double onset = 0;
    double firstStretchEnd = 0;
    double end = 0;
    double bufferMilliseconds = 0;

    // None when no buffer was louder than `threshold`.
    static std::optional<HeardSound> of(const std::vector<LoudnessProbe::Arrival> &arrivals, float threshold,
                                        double gap);
};
