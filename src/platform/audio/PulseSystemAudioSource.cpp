#include "platform/audio/PulseSystemAudioSource.h"

#include "core/SerialQueue.h"

namespace platform::audio {

std::shared_ptr<SystemAudioSource> SystemAudioSource::makeDefault()
{
    return std::make_shared<PulseSystemAudioSource>();
}

PulseSystemAudioSource::PulseSystemAudioSource() = default;

PulseSystemAudioSource::~PulseSystemAudioSource()
{
    {
        PulseConnection::Lock lock(m_connection);
        m_stream.stop();
    }
    m_connection.close();
}

bool PulseSystemAudioSource::hasOutput()
{
    PulseConnection::Lock lock(m_connection);
    return m_connection.connect() && m_connection.defaultSinkMonitor().has_value();
}

void PulseSystemAudioSource::startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                                          EndHandler onEnd)
{
    PulseConnection::Lock lock(m_connection);
    PulseRecordStream::Options options;
    options.name = "Computer audio";
    options.device = "@DEFAULT_MONITOR@";
    const bool isFloat = format.sampleType == SampleType::float32;
    options.spec = {isFloat ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE, static_cast<std::uint32_t>(format.sampleRate),
                    static_cast<std::uint8_t>(format.channelCount)};
    // About a tenth of a second per block.
    options.fragmentBytes = static_cast<std::size_t>(format.sampleRate / 10) * format.channelCount *
                            (isFloat ? sizeof(float) : sizeof(std::int16_t));
    options.flags = PA_STREAM_ADJUST_LATENCY;
    m_stream.start(
        options,
        [format, &queue, handler = std::move(handler)](const void *data, std::size_t bytes) {
            SampleBlock block{format, {}, data == nullptr};
            if (data)
                block.data = QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(bytes));
            queue.post([handler, block = std::move(block)] { handler(block); });
        },
        [&queue, onEnd = std::move(onEnd)](std::exception_ptr reason) {
            queue.post([onEnd, reason = std::move(reason)] { onEnd(reason); });
        });
}

void PulseSystemAudioSource::stopCapture()
{
    PulseConnection::Lock lock(m_connection);
    m_stream.stop();
}

} // namespace platform::audio
