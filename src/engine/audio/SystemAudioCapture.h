#pragma once

#include "engine/audio/AudioCapture.h"

#include "core/SerialQueue.h"
#include "platform/audio/CapturePermissions.h"
#include "platform/audio/SystemAudioSource.h"

#include <memory>

// Records the sound the computer itself plays, as 16 kHz mono float, and delivers it on the serial queue
// "orvinta.system-audio". Stop ends the recording and clears the callback on that same queue, so that once it has
// returned no buffer is delivered any more, not even one that was already queued.
class SystemAudioCapture final : public AudioCapture {
public:
    static platform::audio::AudioFormat captureFormat() { return platform::audio::AudioFormat::float32(16000, 1); }

    // The system's sound output and permissions.
    SystemAudioCapture();
    SystemAudioCapture(std::shared_ptr<platform::audio::SystemAudioSource> source,
                       std::shared_ptr<platform::audio::CapturePermissions> permissions);
    ~SystemAudioCapture() override;

    QCoro::Task<void> start(BufferCallback onBuffer) override;
    QCoro::Task<void> stop() override;

    // A block of samples as a PCM buffer in the block's own format; nullptr for a block without a format, without
    // data or without a whole frame.
    static platform::audio::AudioBufferPtr makePCMBuffer(const platform::audio::SystemAudioSource::SampleBlock &block);

private:
    // On the queue.
    void handleSampleBlock(const platform::audio::SystemAudioSource::SampleBlock &block);
    void stopRecording();

    std::shared_ptr<platform::audio::SystemAudioSource> m_source;
    std::shared_ptr<platform::audio::CapturePermissions> m_permissions;
    // Both only touched on the queue.
    bool m_recording = false;
    BufferCallback m_onBuffer;
    // Last, so it is destroyed first: blocks still queued run while everything above exists.
    core::SerialQueue m_queue{QStringLiteral("orvinta.system-audio")};
};
