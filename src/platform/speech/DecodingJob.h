#pragma once

#include "core/AsyncStream.h"
#include "platform/audio/AudioBuffer.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

namespace platform::speech {

// One stretch of audio for the speech engine to decode, with where its findings go. The engine thread calls
// `ready` once the decoder is loaded (or could not be), `hypothesis` for each partial and final text, and `ended`
// after the audio has ended and the last final text has gone out (or with the error that stopped it). A
// cancelled job stops reading at once and reports nothing more once the engine sees it. Callbacks run on the
// engine thread and must not block on it.
class DecodingJob {
public:
    struct Callbacks {
        std::function<void(std::exception_ptr)> ready;
        std::function<void(const QString &text, bool isFinal)> hypothesis;
        std::function<void(std::exception_ptr)> ended;
    };

    DecodingJob(core::AsyncStream<audio::AudioBufferPtr> audio, Callbacks callbacks)
        : m_audio(std::move(audio)), m_callbacks(std::move(callbacks))
    {
    }

    // Also ends the audio, so that an engine waiting for it wakes up.
    void cancel()
    {
        m_cancelled = true;
        m_audio.finish();
    }
    bool isCancelled() const { return m_cancelled; }

    const core::AsyncStream<audio::AudioBufferPtr> &audio() const { return m_audio; }

    void reportReady(std::exception_ptr error) const
    {
        if (!m_cancelled && m_callbacks.ready)
            m_callbacks.ready(std::move(error));
    }
    void reportHypothesis(const QString &text, bool isFinal) const
    {
        if (!m_cancelled && m_callbacks.hypothesis)
            m_callbacks.hypothesis(text, isFinal);
    }
    void reportEnd(std::exception_ptr error) const
    {
        if (!m_cancelled && m_callbacks.ended)
            m_callbacks.ended(std::move(error));
    }

private:
    core::AsyncStream<audio::AudioBufferPtr> m_audio;
    Callbacks m_callbacks;
    std::atomic<bool> m_cancelled{false};
};

} // namespace platform::speech
