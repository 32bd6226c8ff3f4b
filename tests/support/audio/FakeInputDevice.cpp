/*
 * Imitates an input device whose tap, observers and end handler are run by the test's calls,
 * mostly on a queue of the fake's own. Separate mutexes guard the scripted state, the tap and the
 * observers with the end handler; the last two are held during the callbacks, so removing one
 * waits for a running call. Where locks nest, the state mutex is taken last and released before
 * any callback, which may therefore call start, stop or isRunning.
 */
#include "support/audio/FakeInputDevice.h"

#include "support/audio/TestSignals.h"

#include <thread>
#include <utility>

using platform::audio::AudioFormat;

namespace testing_support {

FakeInputDevice::FakeInputDevice() = default;

FakeInputDevice::~FakeInputDevice()
{
    // The feeder uses the tap and the state directly, so it is joined before anything is
    // destroyed.
    stopFeeding();
    m_thread.sync([] {});
}

AudioFormat FakeInputDevice::inputFormat()
{
    std::lock_guard lock(m_mutex);
    // Recorded before the possible throw, so a failed query shows up in the calls too.
    m_calls << QStringLiteral("inputFormat");
    if (m_serverError)
        std::rethrow_exception(m_serverError);
    return m_format;
}

void FakeInputDevice::setServerError(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_serverError = std::move(error);
}

void FakeInputDevice::installTap(int bufferFrames, const AudioFormat &format, Tap tap)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("installTap %1/%2/%3").arg(format.sampleRate).arg(format.channelCount).arg(bufferFrames);
    }
    // The state lock is already released here; holding it while waiting for the tap would deadlock
    // with removeTap, which locks in the opposite order.
    std::lock_guard tapLock(m_tapMutex);
    m_tap = std::move(tap);
    m_tapFrames = bufferFrames;
    m_tapFormat = format;
}

void FakeInputDevice::removeTap()
{
    std::lock_guard tapLock(m_tapMutex);
    if (!m_tap)
        return;
    m_tap = nullptr;
    std::lock_guard lock(m_mutex);
    m_calls << QStringLiteral("removeTap");
}

void FakeInputDevice::start()
{
    std::lock_guard lock(m_mutex);
    m_calls << QStringLiteral("start");
    // A failed start is still recorded and leaves the running flag as it was.
    if (m_startError)
        std::rethrow_exception(m_startError);
    m_running = true;
}

void FakeInputDevice::stop()
{
    std::lock_guard lock(m_mutex);
    m_calls << QStringLiteral("stop");
    m_running = false;
}

bool FakeInputDevice::isRunning()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

int FakeInputDevice::addConfigurationObserver(std::function<void()> onChange)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("addObserver");
    }
    std::lock_guard observerLock(m_observerMutex);
    m_observers.emplace(m_nextObserver, std::move(onChange));
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer observer.
    return m_nextObserver++;
}

void FakeInputDevice::removeConfigurationObserver(int token)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("removeObserver");
    }
    // Waits for a round of observers to finish; an observer must not remove itself while it runs,
    // as this mutex is already held then.
    std::lock_guard observerLock(m_observerMutex);
    m_observers.erase(token);
}

void FakeInputDevice::setEndHandler(EndHandler onEnd)
{
    std::lock_guard observerLock(m_observerMutex);
    m_endHandler = std::move(onEnd);
}

bool FakeInputDevice::endRecording(std::exception_ptr reason)
{
    bool ended = false;
    m_thread.sync([&] {
        {
            std::lock_guard lock(m_mutex);
            // Reads and clears the flag in one step, so a second call finds no recording, returns
            // false and leaves the handler alone.
            ended = std::exchange(m_running, false);
        }
        std::lock_guard observerLock(m_observerMutex);
        if (ended && m_endHandler)
            m_endHandler(reason);
    });
    return ended;
}

void FakeInputDevice::setFormat(const AudioFormat &format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
}

void FakeInputDevice::setStartError(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_startError = std::move(error);
}

void FakeInputDevice::changeConfiguration(bool stopsEngine, std::optional<AudioFormat> format)
{
    m_thread.sync([&] {
        {
            // The new state is in place before the observers run, so one that asks for inputFormat
            // or isRunning sees the change. Without a format the old one stays.
            std::lock_guard lock(m_mutex);
            if (format)
                m_format = *format;
            if (stopsEngine)
                m_running = false;
        }
        std::lock_guard observerLock(m_observerMutex);
        for (const auto &[token, onChange] : m_observers)
            onChange();
    });
}

bool FakeInputDevice::deliverOne()
{
    {
        // A stop that comes after this check does not hold back the buffer; only removeTap waits
        // for the tap.
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return false;
    }
    std::lock_guard tapLock(m_tapMutex);
    if (!m_tap)
        return false;
    // Guarded by the tap mutex, since the feeder and the queue can both get here. With 2048 frames
    // per buffer the tone continues at 0, 2048, 4096, also across a newly installed tap.
    const long first = m_framesDelivered;
    m_framesDelivered += m_tapFrames;
    m_tap(sineBuffer(m_tapFormat, m_tapFrames, 440, 0.1f, first));
    return true;
}

int FakeInputDevice::deliver(int count)
{
    int delivered = 0;
    m_thread.sync([&] {
        for (int i = 0; i < count; ++i)
            delivered += deliverOne() ? 1 : 0;
    });
    return delivered;
}

void FakeInputDevice::startFeeding()
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier feeder is
    // joined first.
    stopFeeding();
    m_feeding = true;
    m_feeder = std::thread([this] {
        while (m_feeding) {
            if (!deliverOne())
                std::this_thread::yield();
        }
    });
}

void FakeInputDevice::stopFeeding()
{
    m_feeding = false;
    // Not joinable when no feeder was started or it was joined before, so repeated calls do no
    // harm.
    if (m_feeder.joinable())
        m_feeder.join();
}

QStringList FakeInputDevice::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeInputDevice::observerCount() const
{
    std::lock_guard lock(m_observerMutex);
    return static_cast<int>(m_observers.size());
}

} // namespace testing_support
