#pragma once

#include "engine/audio/AudioCapture.h"
#include "platform/audio/AudioFormat.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace testing_support {

// The receiving end of a capture in tests: counts the buffers, remembers their formats and loudest level, and
// catches a callback that runs after the capture's stop has returned (call `markStopped` right then). It also
// keeps what the capture tells about its recording ending on its own and coming back.
class CaptureProbe {
public:
    CaptureProbe();

    // The callback to start a capture with. It holds the probe's state, not the probe itself.
    AudioCapture::BufferCallback callback() const;

    // The recording handler to give the capture: it keeps each news, in order, also after stop.
    AudioCapture::RecordingHandler recordingHandler() const;
    std::vector<bool> recordingNews() const;

    void markStopped();
    // Only then: whether a callback was running at that moment, and how many ran since.
    bool wasRunningAtStop() const;
    int callsAfterStop() const;

    int buffers() const;
    // Buffers since the last reset.
    void resetCount();
    std::vector<platform::audio::AudioFormat> formats() const;
    // The distinct frame lengths of the buffers.
    std::set<int> frameLengths() const;
    float loudestLevel() const;
    // Buffers whose level is above 0 since the last reset.
    int nonSilentBuffers() const;

private:
    struct State {
        std::atomic<int> running{0};
        std::atomic<int> buffers{0};
        std::atomic<int> nonSilent{0};
        std::atomic<bool> stopped{false};
        std::atomic<int> afterStop{0};
        bool runningAtStop = false;
        std::mutex mutex;
        std::vector<platform::audio::AudioFormat> formats;
        std::set<int> frameLengths;
        float loudest = 0;
        std::vector<bool> recordingNews;
    };
    std::shared_ptr<State> m_state;
};

} // namespace testing_support
