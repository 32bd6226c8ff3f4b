#pragma once

#include "platform/audio/PulseConnection.h"

#include <cstddef>
#include <exception>
#include <functional>

namespace platform::audio {

// One record stream on a PulseConnection. Every call is made with the connection's lock held (see Lock).
class PulseRecordStream {
public:
    // Runs on the loop thread with the lock held: `data` is nullptr for a hole in the stream.
    using DataHandler = std::function<void(const void *data, std::size_t bytes)>;
    // Runs on the loop thread with the lock held, once, when a recording stream fails or ends on its own (the
    // server went away, its device was removed); never for stop. `reason` is a core::PlatformError.
    using EndHandler = std::function<void(std::exception_ptr reason)>;

    struct Options {
        QByteArray name;
        QByteArray device; // empty: the server's choice
        pa_sample_spec spec{};
        const pa_channel_map *channelMap = nullptr; // nullptr: the default layout for the channel count
        std::size_t fragmentBytes = 0;
        pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
    };

    explicit PulseRecordStream(PulseConnection &connection) : m_connection(connection) {}
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Connects and waits until the stream records. Throws core::PlatformError when it fails (the stream is then
    // gone again).
    void start(const Options &options, DataHandler onData, EndHandler onEnd = {});
    // Disconnects; the handler is not called any more afterwards. Nothing happens without a stream.
    void stop();
    // A stream exists and records (it has not failed or ended).
    bool isRunning() const;
    // The stream's index and its device's index; PA_INVALID_INDEX without a stream.
    std::uint32_t index() const;
    std::uint32_t deviceIndex() const;

private:
    static void onRead(pa_stream *stream, std::size_t bytes, void *self);
    static void onState(pa_stream *stream, void *self);

    PulseConnection &m_connection;
    pa_stream *m_stream = nullptr;
    DataHandler m_onData;
    EndHandler m_onEnd; // set once the stream records
};

} // namespace platform::audio
