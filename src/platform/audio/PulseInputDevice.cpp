/*
 * Records the default PulseAudio source and hands it to one tap in float buffers of a fixed size.
 * inputFormat looks the source up and remembers it, start opens a stream on it, and onData cuts
 * the arriving audio into buffers on the loop thread. Server events reach the observers as a new
 * default source or a changed source of the running stream. The connection's lock guards all of
 * this state, as the loop thread holds it during callbacks. inputFormat has to find a source
 * before start can work.
 */
#include "platform/audio/PulseInputDevice.h"

#include "core/AppError.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {

std::shared_ptr<InputDevice> InputDevice::makeDefault(core::Clock &clock)
{
    return std::make_shared<PulseInputDevice>(clock);
}

PulseInputDevice::PulseInputDevice(core::Clock &clock) : m_connection("Orvinta microphone", clock) {}

PulseInputDevice::~PulseInputDevice()
{
    {
        // The scope gives the lock back before close, which waits for the loop thread and would
        // deadlock with the lock held.
        PulseConnection::Lock lock(m_connection);
        m_stream.stop();
    }
    // Needed before the members go: the observers and handlers are destroyed before m_connection,
    // and a callback could still reach them.
    m_connection.close();
}

AudioFormat PulseInputDevice::inputFormat()
{
    PulseConnection::Lock lock(m_connection);
    // Forgotten first, so that after a failure or without an input, start throws instead of
    // recording an older source.
    m_source.reset();
    if (!m_connection.connect())
        throw m_connection.error();
    const auto name = m_connection.defaultSourceName();
    // A missing name means either no default source or a lost server; only the second is an error.
    if (!m_connection.isConnected())
        throw m_connection.error();
    if (!name)
        return {};
    const auto source = m_connection.source(*name);
    if (!m_connection.isConnected())
        throw m_connection.error();
    if (!source || source->isMonitor)
        return {};
    m_source = source;
    return AudioFormat::float32(source->spec.rate, source->spec.channels);
}

void PulseInputDevice::installTap(int bufferFrames, const AudioFormat &format, Tap tap)
{
    PulseConnection::Lock lock(m_connection);
    // A partly filled buffer of the previous tap is discarded, as its format and size may differ.
    m_tap = TapState{bufferFrames, format, std::move(tap), nullptr};
}

void PulseInputDevice::removeTap()
{
    // Taps run on the loop thread under this lock: once we hold it, none is running.
    PulseConnection::Lock lock(m_connection);
    // Frames gathered for a buffer that is not yet full go with the tap and are not delivered.
    m_tap.reset();
}

void PulseInputDevice::start()
{
    PulseConnection::Lock lock(m_connection);
    if (m_stream.isRunning())
        return;
    if (!m_source)
        throw core::PlatformError(QStringLiteral("PulseAudio"), PA_ERR_NOENTITY, QStringLiteral("No input device"));
    // The tap's format when one is installed (it was read from this source), else the source's own.
    const AudioFormat format =
        m_tap ? m_tap->format : AudioFormat::float32(m_source->spec.rate, m_source->spec.channels);
    PulseRecordStream::Options options;
    options.name = "Microphone";
    options.device = m_source->name;
    options.spec = {PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format.sampleRate),
                    static_cast<std::uint8_t>(format.channelCount)};
    // PulseAudio refuses a map whose channel count differs from the spec's; without a map it picks
    // a default layout.
    if (m_source->channelMap.channels == format.channelCount)
        options.channelMap = &m_source->channelMap;
    // One tap buffer per fragment: 1024 stereo frames are 1024 * 2 * 4 = 8192 bytes. This is only
    // a request, and onData copes with other sizes.
    options.fragmentBytes = static_cast<std::size_t>(m_tap ? m_tap->frames : 2048) * format.channelCount * sizeof(float);
    options.flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    m_stream.start(
        options, [this](const void *data, std::size_t bytes) { onData(data, bytes); },
        [this](std::exception_ptr reason) { onEnd(std::move(reason)); });
    // Known only once the stream is ready; onEvent compares later events with it.
    m_streamDevice = m_stream.deviceIndex();
}

void PulseInputDevice::stop()
{
    PulseConnection::Lock lock(m_connection);
    m_stream.stop();
    m_streamDevice = PA_INVALID_INDEX;
}

bool PulseInputDevice::isRunning()
{
    PulseConnection::Lock lock(m_connection);
    return m_stream.isRunning();
}

int PulseInputDevice::addConfigurationObserver(std::function<void()> onChange)
{
    PulseConnection::Lock lock(m_connection);
    // Tokens count up and are not given out again after a removal, so an old token does not hit a
    // newer observer.
    const int token = m_nextObserver++;
    m_observers.emplace(token, std::move(onChange));
    if (m_observers.size() == 1) {
        // Applied now when connected, else with the next connection.
        m_connection.subscribe(static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                   PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                               [this](pa_subscription_event_type_t type, std::uint32_t index) { onEvent(type, index); });
        // The present default is the baseline; without it the first server event would look like a
        // new input. A failed connect is not reported here.
        if (m_connection.connect())
            m_defaultSource = m_connection.defaultSourceName().value_or(QByteArray());
    }
    return token;
}

void PulseInputDevice::removeConfigurationObserver(int token)
{
    // Observers run on the loop thread under this lock: once we hold it, none is running.
    PulseConnection::Lock lock(m_connection);
    // The subscription stays when the last observer goes; later events then find an empty set.
    m_observers.erase(token);
}

void PulseInputDevice::setEndHandler(EndHandler onEnd)
{
    // The handler runs on the loop thread under this lock: once we hold it, none is running.
    PulseConnection::Lock lock(m_connection);
    m_endHandler = std::move(onEnd);
}

void PulseInputDevice::onEnd(std::exception_ptr reason)
{
    m_streamDevice = PA_INVALID_INDEX;
    if (m_endHandler)
        m_endHandler(std::move(reason));
}

void PulseInputDevice::onData(const void *data, std::size_t bytes)
{
    // Null data with a size is a gap in the recording, with no samples to copy.
    if (!m_tap || !data || !m_tap->format.isValid())
        return;
    const int channels = m_tap->format.channelCount;
    const auto *samples = static_cast<const float *>(data);
    const int frames = static_cast<int>(bytes / (sizeof(float) * channels));
    // Fragments need not match buffers: with 1000 of 1024 frames filled, 100 new ones split into
    // 24 that complete the buffer and 76 that begin the next.
    for (int done = 0; done < frames;) {
        if (!m_tap->pending)
            m_tap->pending = AudioBuffer::make(m_tap->format, m_tap->frames);
        AudioBuffer &buffer = *m_tap->pending;
        const int at = buffer.frameLength();
        const int count = std::min(frames - done, buffer.frameCapacity() - at);
        for (int c = 0; c < channels; ++c) {
            float *out = buffer.floatChannelData(c) + at;
            // The input is interleaved, the output has one array per channel: frame 3 of channel 1
            // in stereo is sample 3 * 2 + 1 = 7.
            for (int f = 0; f < count; ++f)
                out[f] = samples[static_cast<std::size_t>(done + f) * channels + c];
        }
        buffer.setFrameLength(at + count);
        done += count;
        if (buffer.frameLength() == buffer.frameCapacity()) {
            // Taken out before the call, so the tap can keep the buffer while the next round makes
            // a new one.
            const AudioBufferPtr full = std::move(m_tap->pending);
            m_tap->pending = nullptr;
            m_tap->tap(full);
            // The next round reads m_tap, so the loop must end if the call has emptied it.
            if (!m_tap)
                return;
        }
    }
}

void PulseInputDevice::onEvent(pa_subscription_event_type_t type, std::uint32_t index)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A new default source arrives as a change of the server, and the stream's own end through
    // onEnd, so new and removed objects need no handling.
    if (kind != PA_SUBSCRIPTION_EVENT_CHANGE)
        return;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        // The default source may have changed: ask which it is now (answered on this thread later).
        m_connection.askDefaults([this](const PulseConnection::Defaults &defaults) { onDefaultSource(defaults.source); });
    } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT && index == m_stream.index()) {
        const std::uint32_t device = m_stream.deviceIndex();
        // Changes of a stream's volume or mute state come as the same event; only another source
        // concerns the observers.
        if (device != m_streamDevice) {
            m_streamDevice = device;
            notifyObservers();
        }
    }
}

void PulseInputDevice::onDefaultSource(const QByteArray &name)
{
    // Other server changes, such as a new default output, leave this name as it was.
    if (name == m_defaultSource)
        return;
    m_defaultSource = name;
    // A recording on another input ends: the observers start it again on the new default, in its format.
    if (m_stream.isRunning() && m_source && m_source->name != name) {
        // Happens before the observers are told, and without the end handler, because stopping
        // clears the stream's callbacks first.
        m_stream.stop();
        m_streamDevice = PA_INVALID_INDEX;
    }
    notifyObservers();
}

void PulseInputDevice::notifyObservers()
{
    // A copy: an observer may not change the set, but be safe against it all the same.
    const auto observers = m_observers;
    for (const auto &[token, onChange] : observers)
        onChange();
}

} // namespace platform::audio
