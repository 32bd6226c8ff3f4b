#pragma once

#include "core/SerialQueue.h"
#include "platform/audio/InputDevice.h"

#include <QStringList>

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace testing_support {

// An input device a test scripts: its format (an invalid one means no input), start failures, configuration
// changes that may leave it stopped and change its format, and audio delivered to the tap on a thread of the
// fake's own, and a recording that ends on its own. Like the real device, removeTap, removeConfigurationObserver
// and setEndHandler wait for a tap, observer or end handler that is running. Every call is recorded in `calls()` ("inputFormat", "installTap 48000/2/2048", "removeTap",
// "start", "stop", "addObserver", "removeObserver"), removeTap only when a tap was installed.
class FakeInputDevice final : public platform::audio::InputDevice {
public:
    FakeInputDevice();
    ~FakeInputDevice() override;

    platform::audio::AudioFormat inputFormat() override;
    void installTap(int bufferFrames, const platform::audio::AudioFormat &format, Tap tap) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    bool isRunning() override;
    int addConfigurationObserver(std::function<void()> onChange) override;
    void removeConfigurationObserver(int token) override;
    void setEndHandler(EndHandler onEnd) override;

    // Scripting.
    void setFormat(const platform::audio::AudioFormat &format);
    // inputFormat throws `error` until it is cleared (nullptr): no sound server.
    void setServerError(std::exception_ptr error);
    // Every start throws `error` until it is cleared (nullptr).
    void setStartError(std::exception_ptr error);
    // On the fake's thread, and waits for it: the device's configuration changes to `format` (when given); when
    // `stopsEngine`, the recording has stopped. Then every observer runs.
    void changeConfiguration(bool stopsEngine, std::optional<platform::audio::AudioFormat> format = std::nullopt);
    // On the fake's thread, and waits for it: the running recording ends on its own with `reason` (the sound server
    // went away, say) and the end handler runs. Returns whether a recording ran.
    bool endRecording(std::exception_ptr reason);
    // On the fake's thread, and waits for it: `count` buffers of the tap's size and format (a quiet tone) to the
    // tap, while the device runs. Returns how many reached a tap.
    int deliver(int count);
    // Starts feeding buffers to the tap without pause, on a thread of its own, while the device runs, until
    // stopFeeding.
    void startFeeding();
    void stopFeeding();

    QStringList calls() const;
    int observerCount() const;

private:
    bool deliverOne();

    mutable std::mutex m_mutex; // the scripted state and the call record
    platform::audio::AudioFormat m_format = platform::audio::AudioFormat::float32(48000, 2);
    std::exception_ptr m_startError;
    std::exception_ptr m_serverError;
    bool m_running = false;
    QStringList m_calls;
    long m_framesDelivered = 0;

    std::mutex m_tapMutex; // held while the tap runs
    Tap m_tap;
    int m_tapFrames = 0;
    platform::audio::AudioFormat m_tapFormat;

    mutable std::mutex m_observerMutex; // held while observers run
    std::map<int, std::function<void()>> m_observers;
    int m_nextObserver = 1;
    EndHandler m_endHandler; // under m_observerMutex

    std::atomic<bool> m_feeding{false};
    std::thread m_feeder;
    core::SerialQueue m_thread{QStringLiteral("fake-input")};
};

} // namespace testing_support
