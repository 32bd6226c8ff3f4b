#pragma once

#include "platform/audio/InputDevice.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseRecordStream.h"

#include <map>
#include <optional>

namespace platform::audio {

// The default PulseAudio source as an InputDevice. It records 32-bit float at the source's own rate and channel
// count and cuts the audio into the tap's buffers on the connection's thread. The recording is pinned to its
// source (PA_STREAM_DONT_MOVE): when the source goes away the recording fails instead of moving to another one.
// A monitor (the sound of an output) is no microphone: when the server falls back to one as its default source,
// there is no input. Configuration changes are a new default source and a recording whose source changes, as
// the server's change events report them; a recording on another input than the new default ends there, so that
// the capture starts again on the new default with its format.
class PulseInputDevice final : public InputDevice {
public:
    explicit PulseInputDevice(core::Clock &clock);
    ~PulseInputDevice() override;

    AudioFormat inputFormat() override;
    void installTap(int bufferFrames, const AudioFormat &format, Tap tap) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    bool isRunning() override;
    int addConfigurationObserver(std::function<void()> onChange) override;
    void removeConfigurationObserver(int token) override;
    void setEndHandler(EndHandler onEnd) override;

private:
    struct TapState {
        int frames = 0;
        AudioFormat format;
        Tap tap;
        AudioBufferPtr pending;
    };

    // On the loop thread, with the lock held.
    void onData(const void *data, std::size_t bytes);
    void onEnd(std::exception_ptr reason);
    void onEvent(pa_subscription_event_type_t type, std::uint32_t index);
    void onDefaultSource(const QByteArray &name);
    void notifyObservers();

    PulseConnection m_connection;
    PulseRecordStream m_stream{m_connection};
    std::optional<PulseConnection::Source> m_source; // the input whose format was read last
    std::optional<TapState> m_tap;
    std::map<int, std::function<void()>> m_observers;
    EndHandler m_endHandler;
    int m_nextObserver = 1;
    QByteArray m_defaultSource;                          // as the observation saw it last
    std::uint32_t m_streamDevice = PA_INVALID_INDEX;     // the running recording's source
};

} // namespace platform::audio
