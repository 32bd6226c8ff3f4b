/*
 * Brings appended buffers into the engine's format and queues them on the stream that the
 * recognizer reads. `append` drops what `convert` cannot deliver, so the reader gets neither null
 * nor empty buffers.
 */
#include "platform/speech/RecognitionRequest.h"

#include "platform/speech/EngineAudioFormat.h"

#include <cmath>

namespace platform::speech {

RecognitionRequest::RecognitionRequest(Options options) : m_options(options) {}

void RecognitionRequest::append(const audio::AudioBufferPtr &buffer)
{
    if (m_audio.isFinished())
        return;
    audio::AudioBufferPtr converted;
    {
        // The converter keeps its history between buffers; appends normally come from one capture thread.
        std::lock_guard lock(m_converterMutex);
        converted = convert(buffer);
    }
    if (converted && converted->frameLength() > 0)
        m_audio.yield(std::move(converted));
}

void RecognitionRequest::endAudio()
{
    m_audio.finish();
}

// Call with `m_converterMutex` held, since it uses and replaces `m_converter`. Null, empty and
// already matching buffers come back as they are; a null result means the conversion failed.
audio::AudioBufferPtr RecognitionRequest::convert(const audio::AudioBufferPtr &buffer)
{
    const auto target = engineAudioFormat();
    if (!buffer || buffer->frameLength() <= 0 || buffer->format() == target)
        return buffer;
    const auto &source = buffer->format();
    // A new source format needs a new converter. If none can be made, the next buffer tries again.
    if (!m_converter || !(m_converter->sourceFormat() == source))
        m_converter = audio::Resampler::make(source, target);
    if (!m_converter)
        return nullptr;
    // Rounded up, with 16 frames to spare: 320 frames at 32 kHz need 160 at 16 kHz and get room
    // for 176.
    auto output = audio::AudioBuffer::make(target, static_cast<int>(std::ceil(target.sampleRate / source.sampleRate * buffer->frameLength())) + 16);
    if (!output || !m_converter->convert(*buffer, *output))
        return nullptr;
    return output;
}

} // namespace platform::speech
