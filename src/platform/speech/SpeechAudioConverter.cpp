/*
 * Converts buffers to the target format in three steps: mix to mono floats, resample if the rate
 * differs, then round to 16-bit. The resampler's state and the scratch vectors live on between
 * calls and no lock guards them, so one converter should get the buffers of one stream, in order
 * and one call at a time.
 */
#include "platform/speech/SpeechAudioConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace platform::speech {

void SpeechAudioConverter::SrcDeleter::operator()(SRC_STATE *state) const
{
    src_delete(state);
}

SpeechAudioConverter::SpeechAudioConverter() = default;
SpeechAudioConverter::~SpeechAudioConverter() = default;

audio::AudioBufferPtr SpeechAudioConverter::convert(const audio::AudioBufferPtr &buffer)
{
    if (!buffer || !buffer->format().isValid() || buffer->frameLength() <= 0)
        return nullptr;
    const auto &format = buffer->format();
    if (format == targetFormat())
        return buffer;

    // Average the channels into one, as floats in -1...1.
    const int frames = buffer->frameLength();
    const int channels = format.channelCount;
    // Sets the length and clears the sums of the previous buffer, as the loops below add to what
    // is there.
    m_mono.assign(frames, 0.0f);
    for (int c = 0; c < channels; ++c) {
        if (format.sampleType == audio::SampleType::float32) {
            const float *data = buffer->floatChannelData(c);
            for (int i = 0; i < frames; ++i)
                m_mono[i] += data[i];
        } else {
            const std::int16_t *data = buffer->int16ChannelData(c);
            for (int i = 0; i < frames; ++i)
                m_mono[i] += data[i] / 32768.0f;
        }
    }
    // Dividing the sum keeps it in range: 0.5 and 0.25 in two channels give 0.375.
    if (channels > 1) {
        for (float &sample : m_mono)
            sample /= static_cast<float>(channels);
    }

    std::vector<float> *samples = &m_mono;
    if (format.sampleRate != targetRate) {
        if (!resample(format, m_resampled))
            return nullptr;
        samples = &m_resampled;
    } else {
        // Remembering this format makes `resample` start afresh when an earlier format returns,
        // instead of joining the new audio to history from before the change.
        m_inputFormat = format;
    }

    const int outFrames = static_cast<int>(samples->size());
    // The resampler may give no frames yet for a short buffer. Room for one is made even then, and
    // the length is set to 0 below.
    auto out = audio::AudioBuffer::make(targetFormat(), std::max(outFrames, 1));
    std::int16_t *dest = out->int16ChannelData(0);
    // The upper limit is one step below 1, because 1.0 * 32768 would not fit in 16 bits: 1.0
    // becomes 32767 and -1.0 becomes -32768.
    for (int i = 0; i < outFrames; ++i)
        dest[i] = static_cast<std::int16_t>(std::lround(std::clamp((*samples)[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    out->setFrameLength(outFrames);
    return out;
}

bool SpeechAudioConverter::resample(const audio::AudioFormat &format, std::vector<float> &out)
{
    // The state is kept while the format stays the same, so that the filter runs on across buffer
    // borders. It has one channel because the mix comes first.
    if (!m_resampler || !(format == m_inputFormat)) {
        int error = 0;
        m_resampler.reset(src_new(SRC_SINC_FASTEST, 1, &error));
        if (!m_resampler)
            return false;
        m_inputFormat = format;
    }
    const double ratio = targetRate / format.sampleRate;
    // Room for the expected frames and 64 more: at a ratio of 0.5, 480 frames get 240 + 64 = 304.
    out.resize(static_cast<size_t>(std::ceil(m_mono.size() * ratio)) + 64);
    SRC_DATA data{};
    data.data_in = m_mono.data();
    data.input_frames = static_cast<long>(m_mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    // More audio may follow, so the resampler holds back what its filter still needs for the next
    // call.
    data.end_of_input = 0;
    if (src_process(m_resampler.get(), &data) != 0)
        return false;
    // Cuts off the spare room, since the caller takes the vector's size as the number of frames.
    out.resize(static_cast<size_t>(data.output_frames_gen));
    return true;
}

} // namespace platform::speech
