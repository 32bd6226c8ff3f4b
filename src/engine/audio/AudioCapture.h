#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QCoro/QCoroTask>

#include <functional>

// One source of sound for a meeting. `start` is called once, on the main thread, and delivers every captured
// buffer, in the source's own format, to `onBuffer` on a thread of the capture's own (the callback must not
// block); `stop` is called once after it. When `stop` has returned, no callback runs any more and none is
// running. The object must outlive both calls.
class AudioCapture {
public:
    using BufferCallback = std::function<void(const platform::audio::AudioBufferPtr &buffer)>;
    // Called on the main thread with `false` when the running capture's recording ended on its own (the sound
    // server went away, say) and with `true` once it records again: until it is stopped, a capture keeps trying.
    using RecordingHandler = std::function<void(bool recording)>;

    virtual ~AudioCapture() = default;

    // Throws AudioCaptureError, or the platform's error unchanged.
    virtual QCoro::Task<void> start(BufferCallback onBuffer) = 0;
    // Never fails.
    virtual QCoro::Task<void> stop() = 0;
    // Set before start. A capture whose recording cannot end on its own never calls it.
    virtual void setRecordingHandler(RecordingHandler handler) { (void)handler; }
};
