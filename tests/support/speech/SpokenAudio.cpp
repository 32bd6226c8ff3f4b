/*
 * Makes speech samples with external tools and then measures, trims, joins and exports them in
 * memory. Samples are mono floats at one rate, and positions are passed around as seconds and
 * rounded back to sample indexes. The measuring methods share one notion of loud: a magnitude
 * strictly above a fraction of the audio's own peak, so they do not depend on the recording's
 * volume.
 */
#include "support/speech/SpokenAudio.h"

#include "support/speech/SpeechSynthesizer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {
void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started also makes waitForFinished return false, so this covers
    // a missing tool.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError())).toStdString());
}
} // namespace

SpokenAudio SpokenAudio::make(const QString &text, double sampleRate, SpeechSynthesizer::Voice voice)
{
    // Both files go away with this directory when the method returns or throws, so the samples
    // must be read into memory first.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString raw = dir.filePath(QStringLiteral("speech.raw"));
    SpeechSynthesizer::writeWav(text, wav, voice);
    runTool(QStringLiteral("sox"), {wav, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                                    QString::number(sampleRate), QStringLiteral("-e"), QStringLiteral("signed"),
                                    QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), raw});
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("sox wrote nothing");
    const QByteArray bytes = file.readAll();
    SpokenAudio audio;
    audio.m_rate = sampleRate;
    audio.m_samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < audio.m_samples.size(); ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.constData() + 2 * i, 2);
        // Dividing by 32768 maps the 16-bit range to -1 up to just under 1: -32768 becomes -1.0
        // and 16384 becomes 0.5.
        audio.m_samples[i] = sample / 32768.0f;
    }
    return audio;
}

SpokenAudio SpokenAudio::joined(const std::vector<SpokenAudio> &parts, double gap, float fraction)
{
    SpokenAudio audio;
    if (parts.empty())
        return audio;
    audio.m_rate = parts.front().m_rate;
    const auto silence = static_cast<std::size_t>(std::lround(gap * audio.m_rate));
    for (const SpokenAudio &part : parts) {
        if (part.m_rate != audio.m_rate)
            throw std::invalid_argument("the parts of joined speech differ in rate");
        // Silence goes in only once there is sound before it, so the result has none at its start
        // or end. A gap of 0.5 s at 16000 Hz adds 8000 zeros.
        if (!audio.m_samples.empty())
            audio.m_samples.resize(audio.m_samples.size() + silence, 0.0f);
        const auto from = static_cast<std::size_t>(std::lround(part.soundStart(fraction) * part.m_rate));
        const auto to = static_cast<std::size_t>(std::lround(part.soundEnd(fraction) * part.m_rate));
        audio.m_samples.insert(audio.m_samples.end(), part.m_samples.begin() + from, part.m_samples.begin() + to);
    }
    return audio;
}

SpokenAudio SpokenAudio::withoutPauses(double longest, float fraction) const
{
    const float threshold = fraction * peak();
    const auto kept = static_cast<std::size_t>(std::lround(longest * m_rate));
    SpokenAudio audio;
    audio.m_rate = m_rate;
    std::size_t quiet = 0; // quiet samples in a row so far
    for (float sample : m_samples) {
        // The counter restarts at each loud sample, so a pause keeps its beginning and loses the
        // rest. With longest 0.1 at 16000 Hz, a quiet run of 4000 samples keeps 1600 and drops
        // 2400.
        quiet = std::abs(sample) > threshold ? 0 : quiet + 1;
        if (quiet <= kept)
            audio.m_samples.push_back(sample);
    }
    return audio;
}

float SpokenAudio::peak() const
{
    float loudest = 0;
    for (float sample : m_samples)
        loudest = std::max(loudest, std::abs(sample));
    return loudest;
}

double SpokenAudio::soundStart(float fraction) const
{
    const float threshold = fraction * peak();
    const auto first = std::find_if(m_samples.begin(), m_samples.end(), [&](float s) { return std::abs(s) > threshold; });
    return static_cast<double>(first - m_samples.begin()) / m_rate;
}

double SpokenAudio::soundEnd(float fraction) const
{
    const float threshold = fraction * peak();
    const auto last = std::find_if(m_samples.rbegin(), m_samples.rend(), [&](float s) { return std::abs(s) > threshold; });
    // The distance from a reverse iterator to rend is the index plus one, so this is the end just
    // past the last loud sample: index 7 gives 8 / rate. joined relies on that for its exclusive
    // end.
    return static_cast<double>(m_samples.rend() - last) / m_rate;
}

double SpokenAudio::firstPause(double gap, float fraction) const
{
    const float threshold = fraction * peak();
    const auto gapSamples = static_cast<std::size_t>(std::lround(gap * m_rate));
    std::size_t lastLoud = 0;
    bool heard = false;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        if (std::abs(m_samples[i]) <= threshold)
            continue;
        // The pause is measured from one loud sample to the next, and silence before the first
        // does not count. At 16000 Hz a gap of 0.15 is 2400 samples: loud samples at 1000 and 3400
        // give 1001 / 16000. Quiet after the last loud sample never gets here and is covered by
        // soundEnd below.
        if (heard && i - lastLoud >= gapSamples)
            return static_cast<double>(lastLoud + 1) / m_rate;
        heard = true;
        lastLoud = i;
    }
    return soundEnd(fraction);
}

void SpokenAudio::writeWav(const QString &path) const
{
    QByteArray data;
    data.reserve(static_cast<qsizetype>(m_samples.size() * 2));
    for (float sample : m_samples) {
        // Clamping first keeps the scaled value within 16 bits, as a sample beyond 1.0 would
        // overflow the cast.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        data.append(reinterpret_cast<const char *>(&value), 2);
    }
    // These copy the value's bytes as they lie in memory, so they rely on a little-endian host, as
    // WAV fields are little-endian.
    const auto le32 = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const auto le16 = [](std::uint16_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    const auto rate = static_cast<std::uint32_t>(m_rate);
    // The RIFF size counts what follows it: 36 header bytes plus the data. One second at 16000 Hz
    // has 32000 data bytes, so it is 32036.
    QByteArray wav = "RIFF" + le32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + le32(16) + le16(1)
        + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(static_cast<std::uint32_t>(data.size()))
        + data;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        throw std::runtime_error("the WAV file could not be written");
}

std::vector<platform::audio::AudioBufferPtr> SpokenAudio::buffers(platform::audio::AudioFormat format, int frames,
                                                                  double trailingSilence) const
{
    std::vector<float> all = m_samples;
    all.resize(all.size() + static_cast<size_t>(std::lround(trailingSilence * m_rate)), 0.0f);
    // The samples are not resampled here, so the audio's own rate replaces the one the caller
    // passed.
    format.sampleRate = m_rate;
    std::vector<platform::audio::AudioBufferPtr> out;
    // `frames` must be positive or the loop would not advance. The last buffer may be shorter:
    // 2500 samples in steps of 1024 give 1024, 1024 and 452.
    for (size_t start = 0; start < all.size(); start += frames) {
        const int count = static_cast<int>(std::min<size_t>(frames, all.size() - start));
        auto buffer = platform::audio::AudioBuffer::make(format, count);
        for (int c = 0; c < format.channelCount; ++c) {
            for (int i = 0; i < count; ++i) {
                const float sample = all[start + i];
                if (format.sampleType == platform::audio::SampleType::float32)
                    buffer->floatChannelData(c)[i] = sample;
                else
                    buffer->int16ChannelData(c)[i] = static_cast<std::int16_t>(std::lround(sample * 32767.0f));
            }
        }
        buffer->setFrameLength(count);
        out.push_back(std::move(buffer));
    }
    return out;
}

} // namespace testing_support
