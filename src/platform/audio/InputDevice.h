#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioFormat.h"

#include "core/Clock.h"

#include <exception>
#include <functional>
#include <memory>

namespace platform::audio {

// The default audio input (a microphone) as a small audio engine: read the input's format, install one tap that
// receives its audio in buffers of a fixed size, start and stop recording, and observe configuration changes
// (a different default input, which ends a recording on another input, or the input of a running recording
// changing).
//
// The calls block while the sound server answers: make them off the main thread, one at a time. Taps and
// observers run on the device's own thread and must not call back into the device.
class InputDevice {
public:
    using Tap = std::function<void(const AudioBufferPtr &buffer)>;
    // `reason` is a core::PlatformError.
    using EndHandler = std::function<void(std::exception_ptr reason)>;

    virtual ~InputDevice() = default;

    // The current default input's format (float samples at its own rate and channel count); invalid (rate 0)
    // when there is no input. Throws core::PlatformError when the sound server cannot be reached or does not
    // answer in time.
    virtual AudioFormat inputFormat() = 0;
    // Replaces any tap: from the next recorded audio on, `tap` gets buffers of `bufferFrames` frames in `format`.
    virtual void installTap(int bufferFrames, const AudioFormat &format, Tap tap) = 0;
    // After it returns the tap is not running and is not called again. Without a tap it does nothing.
    virtual void removeTap() = 0;
    // Starts recording from the input whose format was read last. Throws core::PlatformError when it cannot.
    virtual void start() = 0;
    // Stops recording; without a recording it does nothing.
    virtual void stop() = 0;
    // Recording, and the recording has not failed or ended on its own.
    virtual bool isRunning() = 0;

    // `onChange` runs on the device's thread at each configuration change until the token is removed. After
    // removal returns, the observer is not running and is not called again.
    virtual int addConfigurationObserver(std::function<void()> onChange) = 0;
    virtual void removeConfigurationObserver(int token) = 0;

    // `onEnd` runs on the device's thread, once per recording, when the recording fails or ends on its own (the
    // sound server went away, the input was removed); never for stop. It replaces the handler set before; once
    // the call returns, that one is not running and is not called again. nullptr sets none.
    virtual void setEndHandler(EndHandler onEnd) = 0;

    // The system's default input (PulseAudio), whose waits for the server are limited on `clock`.
    static std::shared_ptr<InputDevice> makeDefault(core::Clock &clock);
};

} // namespace platform::audio
