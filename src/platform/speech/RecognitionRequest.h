#pragma once

#include "core/AsyncStream.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/Resampler.h"

#include <memory>
#include <mutex>

namespace platform::speech {

// The audio of one recognition: buffers of any format go in and come out in the engine's format (16 kHz mono
// 16-bit) on `audio()`, which the recognizer reads. `endAudio` says that no more will come.
class RecognitionRequest {
public:
    struct Options {
        bool shouldReportPartialResults = true;
        bool addsPunctuation = true;
        bool requiresOnDeviceRecognition = false;
    };

    explicit RecognitionRequest(Options options);

    const Options &options() const { return m_options; }

    // Converts and queues one buffer; dropped after endAudio or when it cannot be converted. Any thread.
    void append(const audio::AudioBufferPtr &buffer);
    void endAudio();
    bool isAudioEnded() const { return m_audio.isFinished(); }

    // The converted audio, for the recognizer (one reader).
    const core::AsyncStream<audio::AudioBufferPtr> &audio() const { return m_audio; }

private:
    audio::AudioBufferPtr convert(const audio::AudioBufferPtr &buffer);

    Options m_options;
    std::mutex m_converterMutex;
    std::unique_ptr<audio::Resampler> m_converter; // for the format of the last buffer
    core::AsyncStream<audio::AudioBufferPtr> m_audio;
};

} // namespace platform::speech
