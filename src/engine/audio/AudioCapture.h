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

    virtual ~AudioCapture() = default;

    // Throws AudioCaptureError, or the platform's error unchanged.
    virtual QCoro::Task<void> start(BufferCallback onBuffer) = 0;
    // Never fails.
    virtual QCoro::Task<void> stop() = 0;
};
