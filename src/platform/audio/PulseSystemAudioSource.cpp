/*
 * Records the monitor of PulseAudio's default output and posts its samples to the caller's queue.
 * Starting a capture connects on demand, looks up the default output, starts the stream, and then
 * sets the change callback, without which server events are ignored. An event leads to a question
 * for the current default, and the answer is compared with the sink last noted. Caller threads and
 * the loop thread share this state under the connection's lock.
 */
#include "platform/audio/PulseSystemAudioSource.h"

#include "core/SerialQueue.h"

namespace platform::audio {

std::shared_ptr<SystemAudioSource> SystemAudioSource::makeDefault(core::Clock &clock)
{
    return std::make_shared<PulseSystemAudioSource>(clock);
}

PulseSystemAudioSource::PulseSystemAudioSource(core::Clock &clock) : m_connection("Orvinta computer audio", clock) {}

PulseSystemAudioSource::~PulseSystemAudioSource()
{
    {
        // The stream stops while its connection is still open, and the inner scope gives up the
        // lock before close is called.
        PulseConnection::Lock lock(m_connection);
        m_stream.stop();
    }
    m_connection.close();
}

bool PulseSystemAudioSource::hasOutput()
{
    PulseConnection::Lock lock(m_connection);
    if (!m_connection.connect())
        throw m_connection.error();
    // An empty result can mean no output or a connection lost while waiting. The check after it
    // tells them apart, so a lost connection throws instead of returning false.
    const bool has = m_connection.defaultOutput().has_value();
    if (!m_connection.isConnected())
        throw m_connection.error();
    return has;
}

void PulseSystemAudioSource::startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                                          EndHandler onEnd, ChangeHandler onOutputChange)
{
    PulseConnection::Lock lock(m_connection);
    // An earlier recording ends first. With its callback cleared as well, a throw further down
    // leaves no change notices active.
    m_stream.stop();
    m_onOutputChange = nullptr;
    if (!m_connection.connect())
        throw m_connection.error();
    if (!m_subscribed) {
        // Kept across reconnections; events reach the owner only while it records.
        m_connection.subscribe(PA_SUBSCRIPTION_MASK_SERVER,
                               [this](pa_subscription_event_type_t type, std::uint32_t) { onEvent(type); });
        m_subscribed = true;
    }
    const auto output = m_connection.defaultOutput();
    if (!output) {
        if (!m_connection.isConnected())
            throw m_connection.error();
        throw core::PlatformError(QStringLiteral("PulseAudio"), PA_ERR_NOENTITY, QStringLiteral("No output device"));
    }
    PulseRecordStream::Options options;
    options.name = "Computer audio";
    options.device = output->monitor;
    // Picks the server's sample format and the sample size in the fragment together: 48000 Hz
    // stereo float gives 4800 * 2 * 4 = 38400 bytes, always whole frames.
    const bool isFloat = format.sampleType == SampleType::float32;
    options.spec = {isFloat ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE, static_cast<std::uint32_t>(format.sampleRate),
                    static_cast<std::uint8_t>(format.channelCount)};
    // About a tenth of a second per block.
    options.fragmentBytes = static_cast<std::size_t>(format.sampleRate / 10) * format.channelCount *
                            (isFloat ? sizeof(float) : sizeof(std::int16_t));
    options.flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    // Both handlers run on the loop thread and only post. They hold the queue by reference, so it
    // must outlive the recording.
    m_stream.start(
        options,
        [format, &queue, handler = std::move(handler)](const void *data, std::size_t bytes) {
            // A null pointer marks a hole: the block is still posted, with empty data, so the
            // receiver learns of the gap.
            SampleBlock block{format, {}, data == nullptr};
            if (data)
                block.data = QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(bytes));
            queue.post([handler, block = std::move(block)] { handler(block); });
        },
        [&queue, onEnd = std::move(onEnd)](std::exception_ptr reason) {
            queue.post([onEnd, reason = std::move(reason)] { onEnd(reason); });
        });
    m_sink = output->sink;
    m_onOutputChange = [&queue, onOutputChange = std::move(onOutputChange)] { queue.post(onOutputChange); };
}

void PulseSystemAudioSource::stopCapture()
{
    PulseConnection::Lock lock(m_connection);
    m_stream.stop();
    m_onOutputChange = nullptr;
    m_sink.clear();
}

void PulseSystemAudioSource::onEvent(pa_subscription_event_type_t type)
{
    // One value packs facility and type in separate bits, so each is masked out before it is
    // compared.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER ||
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE || !m_onOutputChange)
        return;
    // The default output may have changed: ask which it is now (answered on this thread later).
    m_connection.askDefaults([this](const PulseConnection::Defaults &defaults) { onDefaultSink(defaults.sink); });
}

void PulseSystemAudioSource::onDefaultSink(const QByteArray &name)
{
    // The recording may have stopped between question and answer, hence the second check of the
    // callback. While A is recorded, the answer B is reported, a repeated B is dropped, and a
    // return to A is reported again because m_sink is B by then.
    if (!m_onOutputChange || name == m_sink)
        return;
    // Told once per change: the owner's new start records the new default.
    m_sink = name;
    m_onOutputChange();
}

} // namespace platform::audio
