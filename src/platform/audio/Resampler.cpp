/*
 * Converts buffers in two stages: the input is first mixed into interleaved float in the target's
 * channel layout, then its rate is changed if the rates differ. The result is written out channel
 * by channel in the target's sample type. The two work vectors are kept between calls, and so is
 * the libsamplerate state, which carries the signal's history; calls must therefore not overlap
 * and must follow the order of the audio.
 */
#include "platform/audio/Resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

// Good enough for speech and several times cheaper than the higher qualities.
constexpr int converterType = SRC_SINC_FASTEST;

// One channel of a buffer read as float samples, whatever its sample type.
struct ChannelReader {
    // The buffer is asked for both sample types; the pointer that is not null decides how frames
    // are read.
    ChannelReader(const AudioBuffer &buffer, int channel)
        : floats(buffer.floatChannelData(channel)), ints(buffer.int16ChannelData(channel))
    {
    }
    float operator()(int frame) const
    {
        if (floats)
            return floats[frame];
        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0. A channel with
        // neither pointer reads as silence.
        return ints ? ints[frame] / 32768.0f : 0.0f;
    }
    const float *floats;
    const std::int16_t *ints;
};

} // namespace

std::unique_ptr<Resampler> Resampler::make(const AudioFormat &source, const AudioFormat &target)
{
    if (!source.isValid() || !target.isValid())
        return nullptr;
    SRC_STATE *state = nullptr;
    if (source.sampleRate != target.sampleRate) {
        if (!src_is_valid_ratio(target.sampleRate / source.sampleRate))
            return nullptr;
        int error = 0;
        // The state is made for the target's channel count because mixing comes before the rate
        // change: stereo to mono converts one channel, not two.
        state = src_new(converterType, target.channelCount, &error);
        if (!state)
            return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(source, target, state));
}

Resampler::Resampler(const AudioFormat &source, const AudioFormat &target, SRC_STATE_tag *state)
    : m_source(source), m_target(target), m_state(state)
{
}

Resampler::~Resampler()
{
    if (m_state)
        src_delete(m_state);
}

bool Resampler::convert(const AudioBuffer &input, AudioBuffer &output)
{
    // A mismatch returns before anything is touched, so the output and the converter's history
    // stay as they were.
    if (input.format() != m_source || output.format() != m_target)
        return false;
    const int frames = input.frameLength();
    const int channels = m_target.channelCount;
    mixToTargetChannels(input, frames);
    if (!m_state) {
        // With equal rates the mixed samples are written directly, limited to what the output can
        // hold.
        const int count = std::min(frames, output.frameCapacity());
        writePlanar(m_mixed.data(), count, output);
        return true;
    }
    m_resampled.resize(static_cast<std::size_t>(output.frameCapacity()) * channels);
    SRC_DATA data{};
    data.data_in = m_mixed.data();
    data.input_frames = frames;
    data.data_out = m_resampled.data();
    data.output_frames = output.frameCapacity();
    data.end_of_input = 0; // never: the history must carry over to the next buffer
    // The ratio is output over input: 48000 to 16000 gives 1/3, so 480 frames in become about 160
    // out.
    data.src_ratio = m_target.sampleRate / m_source.sampleRate;
    if (src_process(m_state, &data) != 0) {
        // Length 0 keeps samples from an earlier conversion from passing as this one's result.
        output.setFrameLength(0);
        return false;
    }
    writePlanar(m_resampled.data(), static_cast<int>(data.output_frames_gen), output);
    return true;
}

void Resampler::mixToTargetChannels(const AudioBuffer &input, int frames)
{
    const int sourceChannels = m_source.channelCount;
    const int channels = m_target.channelCount;
    m_mixed.resize(static_cast<std::size_t>(frames) * channels);
    if (channels == 1 && sourceChannels > 1) {
        const float scale = 1.0f / sourceChannels;
        // Resizing keeps the old contents of a reused vector, so the sums must start from zero.
        std::fill_n(m_mixed.begin(), frames, 0.0f);
        for (int c = 0; c < sourceChannels; ++c) {
            const ChannelReader read(input, c);
            for (int f = 0; f < frames; ++f)
                m_mixed[f] += read(f);
        }
        // Scaling the sum makes it a mean, which stays within the range of the inputs: 0.5 and 0.1
        // give 0.3.
        for (int f = 0; f < frames; ++f)
            m_mixed[f] *= scale;
        return;
    }
    for (int c = 0; c < channels; ++c) {
        // The modulo covers the other layouts: a mono source always yields channel 0, two channels
        // into four read 0, 1, 0, 1, and six into two keep only 0 and 1.
        const ChannelReader read(input, c % sourceChannels);
        for (int f = 0; f < frames; ++f)
            m_mixed[static_cast<std::size_t>(f) * channels + c] = read(f);
    }
}

void Resampler::writePlanar(const float *samples, int frames, AudioBuffer &output) const
{
    const int channels = m_target.channelCount;
    for (int c = 0; c < channels; ++c) {
        if (float *data = output.floatChannelData(c)) {
            for (int f = 0; f < frames; ++f)
                data[f] = samples[static_cast<std::size_t>(f) * channels + c];
        } else if (std::int16_t *data = output.int16ChannelData(c)) {
            for (int f = 0; f < frames; ++f) {
                // Sinc filtering can overshoot full scale, and a value beyond it would not fit in
                // 16 bits. After the clamp the extremes are -32767 and 32767.
                const float s = std::clamp(samples[static_cast<std::size_t>(f) * channels + c], -1.0f, 1.0f);
                data[f] = static_cast<std::int16_t>(std::lrintf(s * 32767.0f));
            }
        }
    }
    output.setFrameLength(frames);
}

} // namespace platform::audio
