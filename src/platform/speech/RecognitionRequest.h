#pragma once

#include "core/AsyncStream.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/speech/SpeechAudioConverter.h"

#include <mutex>

namespace platform::speech {

// The audio of one recognition: buffers of any format go in and come out as 16 kHz mono 16-bit audio, the
// recognizer's own format, on `audio()`, which the recognizer reads. `endAudio` says that no more will come.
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
    Options m_options;
    std::mutex m_converterMutex;
    SpeechAudioConverter m_converter;
    core::AsyncStream<audio::AudioBufferPtr> m_audio;
};

} // namespace platform::speech
