#pragma once

#include "core/OneShot.h"
#include "core/SerialQueue.h"
#include "engine/audio/AudioCapture.h"
#include "platform/audio/AudioFormat.h"

#include <exception>
#include <mutex>
#include <optional>

namespace testing_support {

// A capture for code that uses one (the meeting session, the recognizers): a scripted start failure, a start
// that waits until released, buffers delivered on a thread of the fake's own in a chosen format, and a recording
// that ends on its own and comes back. Like the real captures, once stop has returned no callback runs any more
// and none is running.
class FakeAudioCapture final : public AudioCapture {
public:
    explicit FakeAudioCapture(platform::audio::AudioFormat format = platform::audio::AudioFormat::float32(16000, 1));
    ~FakeAudioCapture() override;

    QCoro::Task<void> start(BufferCallback onBuffer) override;
    QCoro::Task<void> stop() override;
    void setRecordingHandler(RecordingHandler handler) override;

    // start throws `error` while it is set (AudioCaptureError, say).
    void setStartError(std::exception_ptr error);
    // Later starts wait until releaseStart (then fail or succeed as scripted).
    void holdStart();
    void releaseStart();

    void setFormat(const platform::audio::AudioFormat &format);
    // On the fake's thread, and waits for it: `count` buffers of `frames` frames (a tone of `amplitude`) to the
    // callback while started. Returns how many were delivered.
    int deliver(int count, int frames = 1600, float amplitude = 0.1f);
    // Delivers `buffer` as it is.
    bool deliver(const platform::audio::AudioBufferPtr &buffer);

    // On the main thread: the recording ended on its own (`false`) or came back (`true`); the owner is told as a
    // real capture tells it. Ignored while not started. Buffers are not delivered while the recording is lost.
    void reportRecording(bool recording);

    bool isStarted() const;
    int startCount() const;
    int stopCount() const;

private:
    mutable std::mutex m_mutex;
    platform::audio::AudioFormat m_format;
    std::exception_ptr m_startError;
    std::optional<core::OneShot<void>> m_startGate;
    int m_starts = 0;
    int m_stops = 0;
    long m_framesDelivered = 0;
    RecordingHandler m_recordingHandler;
    bool m_lost = false;

    mutable std::mutex m_callbackMutex; // held while the callback runs
    BufferCallback m_onBuffer;
    core::SerialQueue m_thread{QStringLiteral("fake-capture")};
};

} // namespace testing_support
