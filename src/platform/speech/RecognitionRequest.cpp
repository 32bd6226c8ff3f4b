#include "platform/speech/RecognitionRequest.h"

namespace platform::speech {

RecognitionRequest::RecognitionRequest(Options options) : m_options(options) {}

void RecognitionRequest::append(const audio::AudioBufferPtr &buffer)
{
    if (m_audio.isFinished())
        return;
    audio::AudioBufferPtr converted;
    {
        // The converter keeps state between buffers; appends normally come from one capture thread.
        std::lock_guard lock(m_converterMutex);
        converted = m_converter.convert(buffer);
    }
    if (converted && converted->frameLength() > 0)
        m_audio.yield(std::move(converted));
}

void RecognitionRequest::endAudio()
{
    m_audio.finish();
}

} // namespace platform::speech
