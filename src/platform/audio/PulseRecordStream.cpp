/*
 * Records from a PulseAudio source through one stream on a PulseConnection and passes the raw
 * bytes to a handler on the loop thread. start blocks until the server has made the stream ready
 * or refused it, then keeps the connection watched until stop. A stream that ends on its own
 * reports the reason once, but its handle stays until stop. Callers hold the connection's lock.
 */
#include "platform/audio/PulseRecordStream.h"

#include "core/AppError.h"

#include <utility>

namespace platform::audio {

namespace {
const QString errorDomain = QStringLiteral("PulseAudio");
}

PulseRecordStream::~PulseRecordStream()
{
    // Owners stop the stream (under the lock) or close the connection first.
    if (m_stream) {
        // The callbacks carry `this`, and the context may keep the stream alive beyond our
        // reference.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
    }
}

void PulseRecordStream::start(const Options &options, DataHandler onData, EndHandler onEnd)
{
    stop();
    if (!m_connection.connect())
        throw m_connection.error();
    m_stream = pa_stream_new(m_connection.context(), options.name.constData(), &options.spec, options.channelMap);
    if (!m_stream)
        throw m_connection.error();
    m_onData = std::move(onData);
    pa_stream_set_state_callback(m_stream, &PulseRecordStream::onState, this);
    pa_stream_set_read_callback(m_stream, &PulseRecordStream::onRead, this);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // These three apply to playback only; the value -1 leaves a choice to the server.
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = options.fragmentBytes ? static_cast<std::uint32_t>(options.fragmentBytes)
                                                : static_cast<std::uint32_t>(-1);
    // A null device lets the server choose its default source.
    const char *device = options.device.isEmpty() ? nullptr : options.device.constData();
    if (pa_stream_connect_record(m_stream, device, &attributes, options.flags) == 0) {
        // The result is not needed: a timeout drops the context, which ends the stream, so the
        // state below tells.
        m_connection.waitFor([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            // Set only once ready, so a failed start reaches the caller as the exception and not
            // through the handler as well.
            m_onEnd = std::move(onEnd);
            m_connection.watch(true);
            return;
        }
    }
    // Read before stop, whose calls into the context could leave another error there.
    const core::PlatformError error = m_connection.error();
    stop();
    throw error;
}

void PulseRecordStream::stop()
{
    if (!m_stream)
        return;
    // Cleared first, so that our own disconnect is not reported as an end.
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    // A failed or terminated stream cannot be disconnected again, only released.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_onData = nullptr;
    m_onEnd = nullptr;
    m_connection.watch(false);
}

bool PulseRecordStream::isRunning() const
{
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

std::uint32_t PulseRecordStream::index() const
{
    return m_stream ? pa_stream_get_index(m_stream) : PA_INVALID_INDEX;
}

std::uint32_t PulseRecordStream::deviceIndex() const
{
    return isRunning() ? pa_stream_get_device_index(m_stream) : PA_INVALID_INDEX;
}

void PulseRecordStream::onState(pa_stream *stream, void *self)
{
    auto *me = static_cast<PulseRecordStream *>(self);
    // Wakes start, which waits for the stream to leave PA_STREAM_CREATING.
    me->m_connection.signal();
    const auto state = pa_stream_get_state(stream);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    // The stream stays until its owner stops it; the handler runs once.
    if (auto onEnd = std::exchange(me->m_onEnd, nullptr)) {
        // The context keeps the reason: "Connection terminated" when the server went away, "Timeout" when it
        // stopped answering.
        const int lost = me->m_connection.lostCode();
        // A failed stream still has its context to ask. A terminated one may have lost it in
        // dropContext, so a silent server gives PA_ERR_TIMEOUT through lostCode, and the rest
        // PA_ERR_CONNECTIONTERMINATED.
        const int code = state == PA_STREAM_FAILED ? me->m_connection.errorCode()
                                                   : (lost ? lost : PA_ERR_CONNECTIONTERMINATED);
        onEnd(std::make_exception_ptr(
            core::PlatformError(errorDomain, code, QString::fromUtf8(pa_strerror(code)))));
    }
}

void PulseRecordStream::onRead(pa_stream *stream, std::size_t, void *self)
{
    auto *me = static_cast<PulseRecordStream *>(self);
    const void *data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes mean an empty buffer, which must not be dropped. A gap has a size but null
        // data, and is passed on and dropped like audio.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (me->m_onData)
            me->m_onData(data, bytes);
        // `data` is valid only until here, so the handler has to copy what it keeps.
        pa_stream_drop(stream);
    }
}

} // namespace platform::audio
