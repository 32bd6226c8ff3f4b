#include "engine/audio/MicrophoneCapture.h"

#include "engine/audio/AudioCaptureError.h"
#include "engine/audio/QueueWork.h"
#include "engine/log/AppLog.h"

using platform::audio::AudioBufferPtr;

MicrophoneCapture::MicrophoneCapture(core::Clock &clock)
    : MicrophoneCapture(platform::audio::InputDevice::makeDefault(clock), platform::audio::CapturePermissions::system(),
                        clock)
{
}

MicrophoneCapture::MicrophoneCapture(std::shared_ptr<platform::audio::InputDevice> device,
                                     std::shared_ptr<platform::audio::CapturePermissions> permissions,
                                     core::Clock &clock)
    : m_device(std::move(device)), m_permissions(std::move(permissions)),
      m_recovery(QStringLiteral("microphone"), clock, m_restartQueue, [this] { installTapAndStart(); })
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    m_restartQueue.sync([this] {
        removeObservers();
        m_recovery.stop();
        if (m_onBuffer)
            teardown();
    });
}

void MicrophoneCapture::setRecordingHandler(RecordingHandler handler)
{
    m_recovery.setHandler(std::move(handler));
}

QCoro::Task<void> MicrophoneCapture::start(BufferCallback onBuffer)
{
    // Asked on every start: the answer can change between meetings.
    const bool granted = co_await m_permissions->requestMicrophone();
    if (!granted)
        throw AudioCaptureError(AudioCaptureError::Code::microphoneDenied);
    const auto done = runOnQueue(m_restartQueue, [this, onBuffer = std::move(onBuffer)] {
        m_onBuffer = onBuffer;
        m_recovery.start();
        // Before the recording starts, so that no end of it goes unnoticed. The device's thread only posts here;
        // teardown removes the handler before this object can go away.
        m_device->setEndHandler([this](std::exception_ptr reason) {
            m_restartQueue.post([this, reason] { m_recovery.ended(reason); });
        });
        try {
            installTapAndStart();
        } catch (...) {
            m_onBuffer = nullptr;
            m_recovery.stop();
            m_device->setEndHandler(nullptr);
            throw;
        }
        observeConfigurationChanges();
    });
    co_await done;
}

QCoro::Task<void> MicrophoneCapture::stop()
{
    // On the restart queue, so that no restart runs meanwhile and none that runs later finds a callback. The
    // device's removeTap guarantees that no buffer is being delivered once it returns.
    const auto done = runOnQueue(m_restartQueue, [this] {
        removeObservers();
        teardown();
    });
    co_await done;
}

void MicrophoneCapture::installTapAndStart()
{
    if (!m_onBuffer)
        return;
    m_device->removeTap();
    platform::audio::AudioFormat format;
    try {
        format = m_device->inputFormat();
    } catch (const core::PlatformError &error) {
        // No sound server, or one that does not answer: on this system that is what stands between the
        // application and the microphone, and the text of a refused microphone names it.
        throw AudioCaptureError(AudioCaptureError::Code::microphoneDenied, error);
    }
    if (!format.isValid())
        throw AudioCaptureError(AudioCaptureError::Code::noInput);
    m_device->installTap(bufferFrames, format, [callback = m_onBuffer](const AudioBufferPtr &buffer) {
        callback(buffer);
    });
    m_device->start();
}

void MicrophoneCapture::observeConfigurationChanges()
{
    m_observers.push_back(m_device->addConfigurationObserver([this] { scheduleRestart(); }));
}

void MicrophoneCapture::scheduleRestart()
{
    // The observer is removed (and waited for) before this object goes away, and the queue runs what was posted
    // before it is destroyed: `this` outlives the posted restart.
    m_restartQueue.post([this] { restartIfNeeded(); });
}

void MicrophoneCapture::restartIfNeeded()
{
    if (!m_onBuffer || m_device->isRunning())
        return;
    try {
        installTapAndStart();
        logInfo(QStringLiteral("audio"), QStringLiteral("microphone restarted on the default input"));
        m_recovery.resumed();
    } catch (...) {
        // No retry of its own: the meeting goes on without the microphone until the next configuration change,
        // unless the recording had ended by itself, which the recovery keeps trying to undo.
        logError(QStringLiteral("audio"),
                 QStringLiteral("microphone restart failed: ") + core::describe(std::current_exception()));
    }
}

void MicrophoneCapture::removeObservers()
{
    for (int token : m_observers)
        m_device->removeConfigurationObserver(token);
    m_observers.clear();
}

void MicrophoneCapture::teardown()
{
    m_recovery.stop();
    m_device->setEndHandler(nullptr);
    m_onBuffer = nullptr;
    m_device->removeTap();
    m_device->stop();
}
