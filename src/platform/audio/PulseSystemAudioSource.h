#pragma once

#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseRecordStream.h"
#include "platform/audio/SystemAudioSource.h"

namespace platform::audio {

// The computer's sound through PulseAudio: a recording of the default output's monitor, in the format asked for
// (the server converts). The recording is pinned to that monitor (PA_STREAM_DONT_MOVE): when the output goes away
// the recording fails instead of moving to some other source, and when another output becomes the default, the
// server's change events tell the owner, who starts the recording again. Blocks are copied on the connection's
// thread and posted to the caller's queue. PulseAudio cannot leave out one application's sound; this application
// plays none.
class PulseSystemAudioSource final : public SystemAudioSource {
public:
    explicit PulseSystemAudioSource(core::Clock &clock);
    ~PulseSystemAudioSource() override;

    bool hasOutput() override;
    void startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler, EndHandler onEnd,
                      ChangeHandler onOutputChange) override;
    void stopCapture() override;

private:
    // On the loop thread, with the lock held.
    void onEvent(pa_subscription_event_type_t type);
    void onDefaultSink(const QByteArray &name);

    PulseConnection m_connection;
    PulseRecordStream m_stream{m_connection};
    bool m_subscribed = false;
    // While recording: the output recorded, and what tells the owner that another one is the default.
    QByteArray m_sink;
    std::function<void()> m_onOutputChange;
};

} // namespace platform::audio
