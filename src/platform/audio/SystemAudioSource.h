#pragma once

#include "platform/audio/AudioFormat.h"

#include "core/Clock.h"

#include <QByteArray>

#include <exception>
#include <functional>
#include <memory>

namespace core {
class SerialQueue;
}

namespace platform::audio {

// The sound the computer itself plays, recorded as blocks of samples.
//
// The calls block while the sound server answers: make them off the main thread, one at a time.
class SystemAudioSource {
public:
    // One block of samples as the server hands it over: interleaved, in `format`. A block may be unusable: no
    // format (invalid), no data (`isHole`, a gap in the recording), or no whole frame.
    struct SampleBlock {
        AudioFormat format;
        QByteArray data;
        bool isHole = false;
    };
    using BlockHandler = std::function<void(const SampleBlock &block)>;
    // `reason` is a core::PlatformError.
    using EndHandler = std::function<void(std::exception_ptr reason)>;
    using ChangeHandler = std::function<void()>;

    virtual ~SystemAudioSource() = default;

    // Whether there is computer sound to record: the sound server's default output has a monitor. Throws
    // core::PlatformError when the sound server cannot be reached or does not answer in time.
    virtual bool hasOutput() = 0;
    // Records the default output's sound in `format` and hands each block to `handler` on `queue`. When the
    // recording fails or ends on its own (the sound server went away or stopped answering, the output was
    // removed), `onEnd` is posted to `queue` once, after the last block. When another output becomes the
    // default, `onOutputChange` is posted to `queue` (the recording stays on the output it records until it is
    // started again). Throws core::PlatformError when the recording cannot start.
    virtual void startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                              EndHandler onEnd, ChangeHandler onOutputChange) = 0;
    // Ends the recording: after it returns, nothing is posted to the queue any more (what was already posted
    // still runs). Never fails; without a recording it does nothing.
    virtual void stopCapture() = 0;

    // The system's sound output (PulseAudio), whose waits for the server are limited on `clock`.
    static std::shared_ptr<SystemAudioSource> makeDefault(core::Clock &clock);
};

} // namespace platform::audio
