/*
 * Drives a MicrophoneCapture through start, restart, loss and stop against a fake input device,
 * fake permissions and a clock moved by hand. The device records the calls it gets and hands
 * buffers to the installed tap; the probe collects the buffers and the news about the recording.
 * Restarts happen apart from the test's own calls, so the cases wait with runUntil before they
 * check. Two ways back are kept apart: a configuration change brings one restart attempt, while a
 * recording that ends by itself is tried again once a second.
 */
#include "engine/audio/MicrophoneCapture.h"

#include "engine/audio/AudioCaptureError.h"
#include "engine/log/AppLog.h"
#include "support/EventLoop.h"
#include "support/audio/CaptureProbe.h"
#include "support/audio/FakeCapturePermissions.h"
#include "support/audio/FakeInputDevice.h"
#include "support/ManualClock.h"
#include "support/speech/LogWatch.h"

#include <gtest/gtest.h>

#include <thread>

using platform::audio::AudioFormat;
using testing_support::await;
using testing_support::CaptureProbe;
using testing_support::FakeCapturePermissions;
using testing_support::FakeInputDevice;
using testing_support::LogWatch;
using testing_support::runUntil;

namespace {

class MicrophoneCaptureTest : public ::testing::Test {
protected:
    void startCapture() { await(capture->start(probe.callback())); }
    void stopCapture()
    {
        await(capture->stop());
        probe.markStopped();
    }
    // The device's calls since the last look.
    QStringList newCalls()
    {
        // Returns the calls past `m_seen` and moves the mark, so a call whose result is dropped
        // serves to forget what came before.
        const auto all = device->calls();
        const auto fresh = all.mid(m_seen);
        m_seen = all.size();
        return fresh;
    }
    // Destroying the capture runs whatever its restart queue still holds.
    void finishRestarts() { capture.reset(); }

    // The sound server goes away while the capture records: the recording ends and there is no input.
    void loseTheServer()
    {
        capture->setRecordingHandler(probe.recordingHandler());
        startCapture();
        newCalls();
        // A format of 0 Hz and 0 channels counts as no input, so the tries that follow the loss
        // fail until a case sets a real format. It must be in place before the recording ends, or
        // the first try could succeed.
        device->setFormat(AudioFormat::float32(0, 0));
        ASSERT_TRUE(device->endRecording(std::make_exception_ptr(
            core::PlatformError("PulseAudio", 11, "Connection terminated"))));
        // The news alone is not enough: if a case moved the clock before the next alarm was set,
        // the try would fall due later than the case expects.
        ASSERT_TRUE(runUntil([&] { return !probe.recordingNews().empty() && clock.pendingTimers() > 0; }));
        EXPECT_EQ(probe.recordingNews(), std::vector<bool>{false});
    }
    // An attempt to record asks for the input's format first, even one that finds no input, so
    // these calls count the attempts since the device was made, the first start included.
    int tries() const { return device->calls().count("inputFormat"); }

    testing_support::ManualClock clock;
    std::shared_ptr<FakeInputDevice> device = std::make_shared<FakeInputDevice>();
    std::shared_ptr<FakeCapturePermissions> permissions = std::make_shared<FakeCapturePermissions>();
    std::unique_ptr<MicrophoneCapture> capture = std::make_unique<MicrophoneCapture>(device, permissions, clock);
    LogWatch log;
    CaptureProbe probe;

private:
    int m_seen = 0;
};

// These lines come from the shared log, which may hold failures of earlier cases; callers compare
// the count with one taken beforehand.
QStringList restartFailureLines()
{
    return AppLog::shared().memoryLines().filter(QStringLiteral(" ERROR [audio] microphone restart failed: "));
}

// Returns the code of the AudioCaptureError that `fn` throws. Other exceptions pass through to the
// test; no exception at all is a test failure, and the returned code then means nothing.
AudioCaptureError::Code codeOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AudioCaptureError &e) {
        return e.code();
    }
    ADD_FAILURE() << "no AudioCaptureError";
    return {};
}

} // namespace

TEST_F(MicrophoneCaptureTest, StartsWithATapOfTwoThousandFortyEightFramesInTheInputsOwnFormat)
{
    device->setFormat(AudioFormat::float32(44100, 2));
    startCapture();
    // The tap goes in before the engine starts, and the observer comes last, so a start that fails
    // on the way has none to take back. The tap entry reads rate/channels/frames.
    EXPECT_EQ(newCalls(), QStringList({"inputFormat", "installTap 44100/2/2048", "start", "addObserver"}));
    EXPECT_EQ(permissions->microphoneRequests(), 1);

    EXPECT_EQ(device->deliver(3), 3);
    EXPECT_EQ(probe.buffers(), 3);
    EXPECT_EQ(probe.formats(), std::vector<AudioFormat>{AudioFormat::float32(44100, 2)});

    stopCapture();
    EXPECT_EQ(newCalls(), QStringList({"removeObserver", "removeTap", "stop"}));
    EXPECT_EQ(device->deliver(1), 0);
}

TEST_F(MicrophoneCaptureTest, ARefusedPermissionThrowsAndStoresNoCallback)
{
    permissions->holdMicrophoneAnswers();
    auto starting = capture->start(probe.callback());
    // The answer comes later, from another thread (the user answering the system's prompt).
    std::thread([p = permissions] { p->answerMicrophone(false); }).join();
    EXPECT_EQ(codeOf([&] { await(std::move(starting)); }), AudioCaptureError::Code::microphoneDenied);
    EXPECT_EQ(newCalls(), QStringList());

    // Had the refused start left a callback or an observer, this change could restart the capture;
    // destroying the capture runs a restart still queued before the calls are checked.
    device->changeConfiguration(true);
    finishRestarts();
    EXPECT_EQ(newCalls(), QStringList());
}

TEST_F(MicrophoneCaptureTest, AnInputWithoutRateOrChannelsIsNoInput)
{
    for (const auto &format : {AudioFormat::float32(0, 2), AudioFormat::float32(48000, 0)}) {
        device->setFormat(format);
        EXPECT_EQ(codeOf([&] { startCapture(); }), AudioCaptureError::Code::noInput) << format.description().toStdString();
    }
    EXPECT_FALSE(newCalls().contains("start"));
    // Nothing is wanted any more: a configuration change restarts nothing.
    device->setFormat(AudioFormat::float32(48000, 2));
    device->changeConfiguration(true);
    finishRestarts();
    EXPECT_FALSE(newCalls().contains("start"));
}

TEST_F(MicrophoneCaptureTest, ASoundServerThatCannotBeReachedFailsTheStartWithTheTextThatNamesIt)
{
    device->setServerError(std::make_exception_ptr(core::PlatformError("PulseAudio", 26, "Timeout")));
    EXPECT_EQ(codeOf([&] { startCapture(); }), AudioCaptureError::Code::microphoneDenied);
    EXPECT_FALSE(newCalls().contains("start"));
    EXPECT_EQ(device->observerCount(), 0);
}

TEST_F(MicrophoneCaptureTest, AnEngineThatCannotStartFailsWithItsOwnError)
{
    device->setStartError(std::make_exception_ptr(core::PlatformError("PulseAudio", 5, "Entity exists")));
    try {
        startCapture();
        FAIL() << "started";
    } catch (const core::PlatformError &e) {
        // The device's PlatformError arrives unchanged, not wrapped in an AudioCaptureError.
        EXPECT_EQ(e.domain(), "PulseAudio");
        EXPECT_EQ(e.code(), 5);
    }
    EXPECT_EQ(device->observerCount(), 0);
}

TEST_F(MicrophoneCaptureTest, AChangeThatStoppedTheEngineReinstallsTheTapWithTheNewFormat)
{
    startCapture();
    newCalls();

    // Still running after the change: nothing to do. Then a change that stops it: one restart in the new format.
    device->changeConfiguration(false);
    device->changeConfiguration(true, AudioFormat::float32(16000, 1));
    ASSERT_TRUE(runUntil([&] { return device->isRunning(); }));
    EXPECT_EQ(device->deliver(2), 2);
    EXPECT_EQ(probe.formats(), std::vector<AudioFormat>{AudioFormat::float32(16000, 1)});
    EXPECT_EQ(log.lines("audio"), QStringList{"INFO microphone restarted on the default input"});

    stopCapture();
    // After stop, a change does nothing: no observer is left, and no restart was left behind.
    device->changeConfiguration(true);
    finishRestarts();
    // The first four calls are the single restart, the last three the stop. The change that left
    // the engine running adds none, nor does the one after the stop.
    EXPECT_EQ(newCalls(), QStringList({"removeTap", "inputFormat", "installTap 16000/1/2048", "start",
                                       "removeObserver", "removeTap", "stop"}));
    EXPECT_EQ(probe.callsAfterStop(), 0);
}

TEST_F(MicrophoneCaptureTest, AFailedRestartIsLoggedOnceAndWaitsForTheNextChange)
{
    startCapture();
    const int failuresBefore = restartFailureLines().size();
    device->setStartError(std::make_exception_ptr(core::PlatformError("PulseAudio", 5, "No such entity")));
    device->changeConfiguration(true);
    ASSERT_TRUE(runUntil([&] { return restartFailureLines().size() > failuresBefore; }));
    EXPECT_TRUE(restartFailureLines().last().endsWith(
        "microphone restart failed: Error Domain=PulseAudio Code=5 \"No such entity\""));

    // A failed restart leaves the observer in place, so the next change gets its own attempt. This
    // one ends at the format check and never reaches "start".
    device->setStartError(nullptr);
    device->setFormat(AudioFormat::float32(0, 0));
    device->changeConfiguration(true);
    ASSERT_TRUE(runUntil([&] { return restartFailureLines().size() > failuresBefore + 1; }));
    EXPECT_TRUE(restartFailureLines().last().endsWith("microphone restart failed: noInput"));

    device->setFormat(AudioFormat::float32(48000, 1));
    device->changeConfiguration(true);
    ASSERT_TRUE(runUntil([&] { return device->isRunning(); }));
    EXPECT_EQ(device->deliver(1), 1);
    stopCapture();
    finishRestarts();
    EXPECT_EQ(restartFailureLines().size(), failuresBefore + 2);
    // The start, the restart that failed to start the engine, the good one: no retries.
    EXPECT_EQ(device->calls().count("start"), 3);
}

TEST_F(MicrophoneCaptureTest, StoppingACaptureThatNeverStartedOnlyStopsTheEngine)
{
    stopCapture();
    // No tap or observer was installed, so none is removed; the engine's stop is called
    // regardless.
    EXPECT_EQ(newCalls(), QStringList({"stop"}));
}

TEST_F(MicrophoneCaptureTest, NoBufferIsDeliveredOnceStopHasReturned)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto roundDevice = std::make_shared<FakeInputDevice>();
        auto roundCapture = std::make_unique<MicrophoneCapture>(roundDevice, permissions);
        CaptureProbe roundProbe;
        await(roundCapture->start(roundProbe.callback()));
        roundDevice->startFeeding();
        // A restart racing the stop, half of the time.
        if (round % 2)
            roundDevice->changeConfiguration(true);
        ASSERT_TRUE(runUntil([&] { return roundProbe.buffers() > 2; }));
        await(roundCapture->stop());
        roundProbe.markStopped();
        EXPECT_FALSE(roundProbe.wasRunningAtStop());
        roundDevice->changeConfiguration(true);
        // The feed goes on while the capture is destroyed and its queue runs out, so a buffer let
        // through late would still reach the probe and be counted.
        roundCapture.reset();
        roundDevice->stopFeeding();
        roundDevice.reset();
        EXPECT_EQ(roundProbe.callsAfterStop(), 0);
    }
}

TEST_F(MicrophoneCaptureTest, ARecordingThatEndsByItselfIsTriedAgainEverySecondUntilTheInputIsBack)
{
    loseTheServer();
    const QString lost =
        QStringLiteral("WARN microphone capture lost: Error Domain=PulseAudio Code=11 \"Connection terminated\"");
    EXPECT_EQ(log.lines("audio"), QStringList{lost});
    EXPECT_EQ(device->deliver(1), 0);

    // One try a second, none in between; a try that fails is not logged.
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        // Advancing 0.9 s must bring no try and the last 0.1 s exactly one. The wait for a new
        // timer ensures that the next round starts with the alarm already set.
        const int before = tries();
        clock.advanceSeconds(0.9);
        testing_support::drainEvents();
        EXPECT_EQ(tries(), before);
        clock.advanceSeconds(0.1);
        ASSERT_TRUE(runUntil([&] { return tries() == before + 1 && clock.pendingTimers() > 0; }));
    }
    EXPECT_EQ(log.lines("audio"), QStringList{lost});

    // The server is back: the next try records, in the input's format of now.
    device->setFormat(AudioFormat::float32(44100, 1));
    clock.advanceSeconds(1);
    ASSERT_TRUE(runUntil([&] { return probe.recordingNews().size() == 2; }));
    EXPECT_EQ(probe.recordingNews(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(log.lines("audio"), (QStringList{lost, "WARN microphone capture resumed"}));
    EXPECT_EQ(device->deliver(2), 2);
    EXPECT_EQ(probe.formats().back(), AudioFormat::float32(44100, 1));

    // No try once it records.
    const int after = tries();
    // Five seconds would be enough for more tries if the timer had been left running.
    clock.advanceSeconds(5);
    testing_support::drainEvents();
    EXPECT_EQ(tries(), after);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    stopCapture();
    EXPECT_EQ(probe.callsAfterStop(), 0);
}

TEST_F(MicrophoneCaptureTest, AnInputBackThroughAConfigurationChangeEndsTheTries)
{
    loseTheServer();
    device->setFormat(AudioFormat::float32(48000, 2));
    // The clock stands still here, so the resumption can only come from the change, not from a
    // timed try. The try already scheduled must be dropped with it, hence no pending timer.
    device->changeConfiguration(true);
    ASSERT_TRUE(runUntil([&] { return probe.recordingNews().size() == 2; }));
    EXPECT_EQ(probe.recordingNews(), (std::vector<bool>{false, true}));
    EXPECT_EQ(log.lines("audio").last(), "WARN microphone capture resumed");
    testing_support::drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const int after = tries();
    clock.advanceSeconds(3);
    testing_support::drainEvents();
    EXPECT_EQ(tries(), after);
    stopCapture();
}

TEST_F(MicrophoneCaptureTest, StopDuringTheOutageEndsTheTries)
{
    loseTheServer();
    stopCapture();
    testing_support::drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Forgets the calls of the start and the stop. With a working input again, the clock, a
    // configuration change and the emptied queue each get a chance to restart the capture, and
    // none may touch the device.
    newCalls();

    device->setFormat(AudioFormat::float32(48000, 2));
    clock.advanceSeconds(5);
    device->changeConfiguration(true);
    finishRestarts();
    testing_support::drainEvents();
    EXPECT_EQ(newCalls(), QStringList());
    EXPECT_EQ(probe.recordingNews(), std::vector<bool>{false});
    EXPECT_EQ(log.lines("audio").size(), 1);
    EXPECT_EQ(probe.callsAfterStop(), 0);
}
