/*
 * Plays a capture by keeping the callback given to start and calling it from a queue of its own
 * when a test delivers buffers. One mutex guards the scripted state and counts, the other the
 * callback, and the second is held while the callback runs. That is how stop waits for a running
 * callback, and why the callback itself must not call stop or isStarted: the mutex is not
 * recursive.
 */
#include "support/audio/FakeAudioCapture.h"

#include "support/audio/TestSignals.h"

using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;

namespace testing_support {

FakeAudioCapture::FakeAudioCapture(AudioFormat format) : m_format(format) {}

FakeAudioCapture::~FakeAudioCapture()
{
    // Waits for work queued earlier before the members go.
    m_thread.sync([] {});
}

QCoro::Task<void> FakeAudioCapture::start(BufferCallback onBuffer)
{
    std::optional<core::OneShot<void>> gate;
    {
        std::lock_guard lock(m_mutex);
        ++m_starts;
        // The copy is awaited with no lock held, so releaseStart can take the mutex and wake this
        // start.
        gate = m_startGate;
    }
    if (gate)
        co_await *gate;
    std::exception_ptr error;
    {
        // Read only after the wait, so an error set while the start was held still decides how it
        // ends.
        std::lock_guard lock(m_mutex);
        error = m_startError;
    }
    if (error)
        std::rethrow_exception(error);
    std::lock_guard callbackLock(m_callbackMutex);
    m_onBuffer = std::move(onBuffer);
}

QCoro::Task<void> FakeAudioCapture::stop()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_stops;
    }
    {
        std::lock_guard lock(m_mutex);
        // A lost recording does not outlive the stop; buffers flow again after the next start.
        m_lost = false;
    }
    std::lock_guard callbackLock(m_callbackMutex);
    m_onBuffer = nullptr;
    co_return;
}

void FakeAudioCapture::setRecordingHandler(RecordingHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_recordingHandler = std::move(handler);
}

void FakeAudioCapture::reportRecording(bool recording)
{
    RecordingHandler handler;
    {
        std::lock_guard lock(m_mutex);
        m_lost = !recording;
        // The handler is copied and called unlocked, so it may call back into the fake, to stop it
        // for example.
        handler = m_recordingHandler;
    }
    if (handler && isStarted())
        handler(recording);
}

void FakeAudioCapture::setStartError(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_startError = std::move(error);
}

void FakeAudioCapture::holdStart()
{
    std::lock_guard lock(m_mutex);
    m_startGate.emplace();
}

void FakeAudioCapture::releaseStart()
{
    std::optional<core::OneShot<void>> gate;
    {
        std::lock_guard lock(m_mutex);
        // Taking the gate out means later starts do not wait; with no gate held, nothing is sent.
        gate.swap(m_startGate);
    }
    if (gate)
        gate->send();
}

void FakeAudioCapture::setFormat(const AudioFormat &format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
}

int FakeAudioCapture::deliver(int count, int frames, float amplitude)
{
    int delivered = 0;
    for (int i = 0; i < count; ++i) {
        AudioFormat format;
        long first = 0;
        {
            std::lock_guard lock(m_mutex);
            format = m_format;
            first = m_framesDelivered;
            // The position runs on from buffer to buffer to keep the tone continuous: with 1600
            // frames they begin at 0, 1600 and 3200. It advances even when a buffer is not
            // delivered.
            m_framesDelivered += frames;
        }
        delivered += deliver(sineBuffer(format, frames, 440, amplitude, first)) ? 1 : 0;
    }
    return delivered;
}

bool FakeAudioCapture::deliver(const AudioBufferPtr &buffer)
{
    bool delivered = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return false;
    }
    m_thread.sync([&] {
        std::lock_guard callbackLock(m_callbackMutex);
        if (m_onBuffer) {
            m_onBuffer(buffer);
            delivered = true;
        }
    });
    return delivered;
}

bool FakeAudioCapture::isStarted() const
{
    std::lock_guard lock(m_callbackMutex);
    return m_onBuffer != nullptr;
}

int FakeAudioCapture::startCount() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

int FakeAudioCapture::stopCount() const
{
    std::lock_guard lock(m_mutex);
    return m_stops;
}

} // namespace testing_support
