#pragma once

#include "platform/audio/AudioFormat.h"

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

    virtual ~SystemAudioSource() = default;

    // Whether there is computer sound to record: the sound server answers and its default output has a monitor.
    virtual bool hasOutput() = 0;
    // Records the default output's sound in `format` and hands each block to `handler` on `queue`. When the
    // recording fails or ends on its own (the sound server went away), `onEnd` is posted to `queue` once, after
    // the last block. Throws core::PlatformError when the recording cannot start.
    virtual void startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                              EndHandler onEnd) = 0;
    // Ends the recording: after it returns, nothing is posted to the queue any more (what was already posted
    // still runs). Never fails; without a recording it does nothing.
    virtual void stopCapture() = 0;

    // The system's sound output (PulseAudio).
    static std::shared_ptr<SystemAudioSource> makeDefault();
};

} // namespace platform::audio
