#pragma once

#include "engine/audio/AudioCapture.h"
#include "engine/audio/CaptureRecovery.h"

#include "core/Clock.h"
#include "core/SerialQueue.h"
#include "platform/audio/CapturePermissions.h"
#include "platform/audio/SystemAudioSource.h"

#include <memory>

// Records the sound the computer itself plays, as 16 kHz mono float, and delivers it on the serial queue
// "orvinta.system-audio". When another output becomes the default, the recording moves to it (started again on
// the queue). When the recording ends on its own (the sound server went away or stopped answering, the output was
// removed), the capture starts it again every second until it records (CaptureRecovery). A start that cannot
// reach the sound server fails with the text that names it. Stop ends the recording and clears the callback on that
// same queue, so that once it has returned no buffer is delivered any more, not even one that was already queued.
class SystemAudioCapture final : public AudioCapture {
public:
    static platform::audio::AudioFormat captureFormat() { return platform::audio::AudioFormat::float32(16000, 1); }

    // The system's sound output and permissions.
    explicit SystemAudioCapture(core::Clock &clock = core::Clock::system());
    SystemAudioCapture(std::shared_ptr<platform::audio::SystemAudioSource> source,
                       std::shared_ptr<platform::audio::CapturePermissions> permissions,
                       core::Clock &clock = core::Clock::system());
    ~SystemAudioCapture() override;

    QCoro::Task<void> start(BufferCallback onBuffer) override;
    QCoro::Task<void> stop() override;
    void setRecordingHandler(RecordingHandler handler) override;

    // A block of samples as a PCM buffer in the block's own format; nullptr for a block without a format, without
    // data or without a whole frame.
    static platform::audio::AudioBufferPtr makePCMBuffer(const platform::audio::SystemAudioSource::SampleBlock &block);

private:
    // On the queue.
    void handleSampleBlock(const platform::audio::SystemAudioSource::SampleBlock &block);
    // Throws the source's error when the recording cannot start.
    void startRecording();
    void stopRecording();
    // Another output is the default now.
    void followDefaultOutput();

    std::shared_ptr<platform::audio::SystemAudioSource> m_source;
    std::shared_ptr<platform::audio::CapturePermissions> m_permissions;
    // Both only touched on the queue.
    bool m_recording = false;
    BufferCallback m_onBuffer;
    CaptureRecovery m_recovery;
    // Last, so it is destroyed first: blocks still queued run while everything above exists.
    core::SerialQueue m_queue{QStringLiteral("orvinta.system-audio")};
};
