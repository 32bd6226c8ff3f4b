#pragma once

#include "engine/audio/AudioCapture.h"
#include "engine/audio/CaptureRecovery.h"

#include "core/Clock.h"
#include "core/SerialQueue.h"
#include "platform/audio/CapturePermissions.h"
#include "platform/audio/InputDevice.h"

#include <memory>
#include <vector>

// Records the default input device. Buffers of 2048 frames in the input's own format arrive on the device's
// thread. When the device's configuration changes (another default input, say) and that has left the recording
// stopped, the capture installs its tap again with the then current format and starts again. When the recording
// ends on its own (the sound server went away), the capture tries that every second until it records again
// (CaptureRecovery). Restarts, start and stop all run on the serial queue "orvinta.microphone-restart", so a
// restart never races a stop.
class MicrophoneCapture final : public AudioCapture {
public:
    static constexpr int bufferFrames = 2048;

    // The system's default input and permissions.
    explicit MicrophoneCapture(core::Clock &clock = core::Clock::system());
    MicrophoneCapture(std::shared_ptr<platform::audio::InputDevice> device,
                      std::shared_ptr<platform::audio::CapturePermissions> permissions,
                      core::Clock &clock = core::Clock::system());
    // Tears down what a missing stop left running; waits for a restart under way.
    ~MicrophoneCapture() override;

    QCoro::Task<void> start(BufferCallback onBuffer) override;
    QCoro::Task<void> stop() override;
    void setRecordingHandler(RecordingHandler handler) override;

private:
    // On the restart queue.
    void installTapAndStart();
    void observeConfigurationChanges();
    void scheduleRestart();
    void restartIfNeeded();
    void removeObservers();
    void teardown();

    std::shared_ptr<platform::audio::InputDevice> m_device;
    std::shared_ptr<platform::audio::CapturePermissions> m_permissions;
    // Set by start, cleared by stop; while set the capture is wanted. Only touched on the restart queue.
    BufferCallback m_onBuffer;
    std::vector<int> m_observers;
    CaptureRecovery m_recovery;
    // Last, so it is destroyed first: work still queued runs while everything above exists.
    core::SerialQueue m_restartQueue{QStringLiteral("orvinta.microphone-restart")};
};
