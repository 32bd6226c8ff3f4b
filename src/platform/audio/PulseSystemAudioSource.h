#pragma once

#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseRecordStream.h"
#include "platform/audio/SystemAudioSource.h"

namespace platform::audio {

// The computer's sound through PulseAudio: a recording of the default output's monitor (@DEFAULT_MONITOR@), in
// the format asked for (the server converts). Blocks are copied on the connection's thread and posted to the
// caller's queue. PulseAudio cannot leave out one application's sound; this application plays none.
class PulseSystemAudioSource final : public SystemAudioSource {
public:
    PulseSystemAudioSource();
    ~PulseSystemAudioSource() override;

    bool hasOutput() override;
    void startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                      EndHandler onEnd) override;
    void stopCapture() override;

private:
    PulseConnection m_connection{"Orvinta computer audio"};
    PulseRecordStream m_stream{m_connection};
};

} // namespace platform::audio
