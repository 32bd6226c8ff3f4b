/*
 * Runs a SystemAudioCapture against a fake sound source, fake permissions and a clock moved by
 * hand. The source takes sample blocks posted by the test; the capture drops the unusable ones,
 * turns the rest into planar buffers and delivers them on a queue to the probe. Checks therefore
 * wait with runUntil, or rely on stop, which lets queued blocks through before it returns. A moved
 * output restarts the recording at once, a lost one is tried again each second, and a stop ends
 * both.
 */
#include "engine/audio/SystemAudioCapture.h"

#include "engine/audio/AudioCaptureError.h"
#include "support/EventLoop.h"
#include "support/audio/CaptureProbe.h"
#include "support/audio/FakeCapturePermissions.h"
#include "support/audio/FakeSystemAudioSource.h"
#include "support/audio/TestSignals.h"
#include "support/ManualClock.h"
#include "support/speech/LogWatch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>

using platform::audio::AudioFormat;
using platform::audio::SystemAudioSource;
using testing_support::await;
using testing_support::CaptureProbe;
using testing_support::FakeCapturePermissions;
using testing_support::FakeSystemAudioSource;
using testing_support::LogWatch;
using testing_support::runUntil;

namespace {

class SystemAudioCaptureTest : public ::testing::Test {
protected:
    void startCapture() { await(capture->start(probe.callback())); }
    void stopCapture()
    {
        // The probe is marked only after stop has returned, so callbacks from then on count as
        // calls after stop.
        await(capture->stop());
        probe.markStopped();
    }
    // Gives the code with which a start fails. Other exception types pass through; a start that
    // succeeds fails the test, and the code returned then means nothing.
    AudioCaptureError::Code startFailure()
    {
        try {
            startCapture();
        } catch (const AudioCaptureError &e) {
            return e.code();
        }
        ADD_FAILURE() << "started";
        return {};
    }

    // The sound server goes away while the capture records: the recording ends and cannot start again.
    void loseTheServer()
    {
        capture->setRecordingHandler(probe.recordingHandler());
        startCapture();
        // Set before the recording ends: the first new start could otherwise succeed, and there
        // would be no outage to test. A case clears it with setStartError(nullptr) to bring the
        // server back.
        source->setStartError(std::make_exception_ptr(core::PlatformError("PulseAudio", 6, "Connection refused")));
        ASSERT_TRUE(source->endRecording(
            std::make_exception_ptr(core::PlatformError("PulseAudio", 11, "Connection terminated"))));
        // The news alone is not enough: the timer for the next try must be set before a case moves
        // the clock, or the try would fall due later than expected.
        ASSERT_TRUE(runUntil([&] { return !probe.recordingNews().empty() && clock.pendingTimers() > 0; }));
        EXPECT_EQ(probe.recordingNews(), std::vector<bool>{false});
    }

    testing_support::ManualClock clock;
    std::shared_ptr<FakeSystemAudioSource> source = std::make_shared<FakeSystemAudioSource>();
    std::shared_ptr<FakeCapturePermissions> permissions = std::make_shared<FakeCapturePermissions>();
    std::unique_ptr<SystemAudioCapture> capture = std::make_unique<SystemAudioCapture>(source, permissions, clock);
    LogWatch log;
    CaptureProbe probe;
};

const AudioFormat sixteenKilohertzMono = AudioFormat::float32(16000, 1);

SystemAudioSource::SampleBlock block(AudioFormat format, QByteArray data, bool isHole = false)
{
    return {format, std::move(data), isHole};
}

} // namespace

TEST_F(SystemAudioCaptureTest, RecordsSixteenKilohertzMonoAndDeliversUsableBlocksOnly)
{
    startCapture();
    EXPECT_EQ(source->requestedFormat(), sixteenKilohertzMono);

    const auto good = FakeSystemAudioSource::toneBlock(sixteenKilohertzMono, 1600);
    // Four of the six are unusable. A mono float frame takes 4 bytes, so the 6 bytes of the cut
    // block are one and a half frames.
    const std::vector<SystemAudioSource::SampleBlock> blocks = {
        good,
        block(sixteenKilohertzMono, good.data, true),           // a hole
        block(AudioFormat{}, good.data),                        // no format
        block(sixteenKilohertzMono, {}),                        // no samples
        block(sixteenKilohertzMono, good.data.left(6)),         // not a whole frame
        good,
    };
    EXPECT_EQ(source->post(blocks), 6);
    ASSERT_TRUE(runUntil([&] { return probe.buffers() >= 2; }));
    // Stopping first drains the queue, so a third buffer wrongly let through would be in the count
    // by now.
    stopCapture();
    EXPECT_EQ(probe.buffers(), 2);
    EXPECT_EQ(probe.formats(), std::vector<AudioFormat>{sixteenKilohertzMono});
    EXPECT_GT(probe.loudestLevel(), 0.5f);
    EXPECT_EQ(source->stopCount(), 1);
}

TEST_F(SystemAudioCaptureTest, BlocksBecomePlanarBuffersInTheirOwnFormat)
{
    const float stereo[] = {0.25f, -0.5f, 0.75f, -1.0f};
    const std::int16_t mono[] = {100, -200, 300};
    const auto floats = SystemAudioCapture::makePCMBuffer(
        block(AudioFormat::float32(48000, 2), QByteArray(reinterpret_cast<const char *>(stereo), sizeof stereo)));
    ASSERT_NE(floats, nullptr);
    // The 16 bytes hold two frames of 2 * 4 bytes. The interleaved samples 0.25, -0.5, 0.75, -1.0
    // go by turns to channel 0 and channel 1.
    EXPECT_EQ(floats->frameLength(), 2);
    EXPECT_EQ(testing_support::channelSamples(*floats, 0), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(testing_support::channelSamples(*floats, 1), (std::vector<float>{-0.5f, -1.0f}));

    const auto ints = SystemAudioCapture::makePCMBuffer(
        block(AudioFormat::int16(16000, 1), QByteArray(reinterpret_cast<const char *>(mono), sizeof mono)));
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->frameLength(), 3);
    EXPECT_EQ(ints->int16ChannelData(0)[2], 300);
}

TEST_F(SystemAudioCaptureTest, WithoutPermissionItAsksAndFailsAtOnceUntilTheUserAllows)
{
    permissions->setScreenCaptureAllowed(false);
    // The request itself grants the permission, yet this start still fails: the grant counts only
    // from the next start on.
    permissions->setAllowScreenCaptureOnRequest(true);
    EXPECT_EQ(startFailure(), AudioCaptureError::Code::screenRecordingDenied);
    EXPECT_EQ(permissions->screenCaptureRequests(), 1);
    EXPECT_EQ(source->startCount(), 0);

    startCapture(); // the user allowed it meanwhile
    EXPECT_TRUE(source->isRecording());
    stopCapture();
}

TEST_F(SystemAudioCaptureTest, NoOutputIsNoInputAndAStreamThatCannotStartIsDenied)
{
    source->setHasOutput(false);
    // Without an output the source is not even asked to start, and the code is noInput; a source
    // that refuses to start gives screenRecordingDenied.
    EXPECT_EQ(startFailure(), AudioCaptureError::Code::noInput);
    EXPECT_EQ(source->startCount(), 0);

    source->setHasOutput(true);
    source->setStartError(std::make_exception_ptr(core::PlatformError("PulseAudio", 6, "Access denied")));
    EXPECT_EQ(startFailure(), AudioCaptureError::Code::screenRecordingDenied);

    // Stopping after a failed start, or without a start, only clears the capture's fields.
    stopCapture();
    // The temporary capture lives to the end of the full expression, so it is still there while
    // await waits for its stop.
    await(SystemAudioCapture(source, permissions).stop());
    EXPECT_EQ(source->stopCount(), 0);
}

TEST_F(SystemAudioCaptureTest, ASoundServerThatCannotBeReachedFailsTheStartWithTheTextThatNamesIt)
{
    for (const int code : {6 /* connection refused */, 26 /* timeout: it does not answer */}) {
        SCOPED_TRACE(code);
        source->setServerError(std::make_exception_ptr(core::PlatformError("PulseAudio", code, "no server")));
        EXPECT_EQ(startFailure(), AudioCaptureError::Code::screenRecordingDenied);
        EXPECT_EQ(source->startCount(), 0);
        stopCapture();
    }
    EXPECT_NE(AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied).localizedDescription(),
              AudioCaptureError(AudioCaptureError::Code::noInput).localizedDescription());
}

TEST_F(SystemAudioCaptureTest, ANewDefaultOutputIsRecordedFromThenOnWithOneLogLine)
{
    capture->setRecordingHandler(probe.recordingHandler());
    startCapture();
    const auto tone = FakeSystemAudioSource::toneBlock(sixteenKilohertzMono, 160);
    ASSERT_TRUE(source->changeOutput());
    // The second start is the move to the new output, and the single stop ended the recording on
    // the old one.
    ASSERT_TRUE(runUntil([&] { return source->startCount() == 2; }));
    EXPECT_EQ(source->stopCount(), 1);
    EXPECT_TRUE(source->isRecording());
    EXPECT_EQ(source->requestedFormat(), sixteenKilohertzMono);
    EXPECT_EQ(source->post({tone}), 1);
    ASSERT_TRUE(runUntil([&] { return probe.buffers() == 1; }));
    EXPECT_EQ(log.lines("audio"), QStringList{"INFO system audio follows the new default output"});
    EXPECT_TRUE(probe.recordingNews().empty()) << "a move is no loss";

    // A new default that cannot be recorded is a lost recording, which the tries bring back.
    source->setStartError(std::make_exception_ptr(core::PlatformError("PulseAudio", 5, "No such entity")));
    // This move cannot start, so it goes through the same tries as a recording that ended by
    // itself: the news is {false} now and {false, true} after one second.
    ASSERT_TRUE(source->changeOutput());
    ASSERT_TRUE(runUntil([&] { return probe.recordingNews() == std::vector<bool>{false} && clock.pendingTimers() > 0; }));
    source->setStartError(nullptr);
    clock.advanceSeconds(1);
    ASSERT_TRUE(runUntil([&] { return probe.recordingNews() == (std::vector<bool>{false, true}); }));
    EXPECT_TRUE(source->isRecording());

    // After stop, a change does nothing.
    stopCapture();
    const int starts = source->startCount();
    EXPECT_FALSE(source->changeOutput());
    testing_support::drainEvents();
    EXPECT_EQ(source->startCount(), starts);
}

TEST_F(SystemAudioCaptureTest, BlocksAlreadyQueuedAtStopAreDeliveredBeforeStopReturnsNeverAfter)
{
    // The first block holds the queue until the stop is under way, so that many blocks wait behind it.
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    bool first = true;
    auto deliver = probe.callback();
    // The lambda holds the locals by reference, so the capture must be gone before they leave
    // scope; the reset at the end sees to that. `first` needs no lock, as the queue runs the
    // callbacks one after another.
    await(capture->start([&](const platform::audio::AudioBufferPtr &buffer) {
        if (first) {
            first = false;
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return release; });
        }
        deliver(buffer);
    }));
    const auto tone = FakeSystemAudioSource::toneBlock(sixteenKilohertzMono, 160);
    EXPECT_EQ(source->post(std::vector(200, tone)), 200);

    // The stop begins while the first block still holds the queue, with 199 behind it. Releasing
    // before this call could let the queue run empty first, and the case would prove nothing.
    auto stopping = capture->stop();
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the waiting callback cannot check the flag and then miss the
        // notification.
        release = true;
    }
    wake.notify_all();
    await(std::move(stopping));
    probe.markStopped();
    EXPECT_EQ(probe.buffers(), 200);
    capture.reset(); // runs whatever the queue still holds
    EXPECT_EQ(probe.callsAfterStop(), 0);
}

TEST_F(SystemAudioCaptureTest, NoBufferIsDeliveredOnceStopHasReturned)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto roundSource = std::make_shared<FakeSystemAudioSource>();
        auto roundCapture = std::make_unique<SystemAudioCapture>(roundSource, permissions);
        CaptureProbe roundProbe;
        await(roundCapture->start(roundProbe.callback()));
        // Each round has its own source that is still feeding when the stop comes in; forty rounds
        // give the race between a delivery and the stop many chances to show.
        roundSource->startFeeding(160);
        ASSERT_TRUE(runUntil([&] { return roundProbe.buffers() > 2; }));
        await(roundCapture->stop());
        roundProbe.markStopped();
        EXPECT_FALSE(roundProbe.wasRunningAtStop());
        roundSource->stopFeeding();
        roundCapture.reset();
        EXPECT_EQ(roundProbe.callsAfterStop(), 0);
    }
}

TEST_F(SystemAudioCaptureTest, ARecordingThatEndsByItselfIsStartedAgainEverySecondUntilItRecords)
{
    loseTheServer();
    const QString lost =
        QStringLiteral("WARN system audio capture lost: Error Domain=PulseAudio Code=11 \"Connection terminated\"");
    EXPECT_EQ(log.lines("audio"), QStringList{lost});
    const auto tone = FakeSystemAudioSource::toneBlock(sixteenKilohertzMono, 160);
    EXPECT_EQ(source->post({tone}), 0);

    // One try a second, none in between; a try that fails is not logged.
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        // startCount also counts starts that fail, which lets the loop see the tries. 0.9 s must
        // bring none, the last 0.1 s exactly one; then a new timer must be pending before the next
        // round.
        const int before = source->startCount();
        clock.advanceSeconds(0.9);
        testing_support::drainEvents();
        EXPECT_EQ(source->startCount(), before);
        clock.advanceSeconds(0.1);
        ASSERT_TRUE(runUntil([&] { return source->startCount() == before + 1 && clock.pendingTimers() > 0; }));
    }
    EXPECT_EQ(log.lines("audio"), QStringList{lost});

    // The server is back.
    source->setStartError(nullptr);
    clock.advanceSeconds(1);
    ASSERT_TRUE(runUntil([&] { return probe.recordingNews().size() == 2; }));
    EXPECT_EQ(probe.recordingNews(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(source->isRecording());
    EXPECT_EQ(source->requestedFormat(), sixteenKilohertzMono);
    EXPECT_EQ(log.lines("audio"), (QStringList{lost, "WARN system audio capture resumed"}));
    EXPECT_EQ(source->post({tone, tone}), 2);
    ASSERT_TRUE(runUntil([&] { return probe.buffers() == 2; }));

    // No try once it records.
    const int after = source->startCount();
    clock.advanceSeconds(5);
    testing_support::drainEvents();
    EXPECT_EQ(source->startCount(), after);
    stopCapture();
    EXPECT_EQ(probe.callsAfterStop(), 0);
}

TEST_F(SystemAudioCaptureTest, StopDuringTheOutageEndsTheTries)
{
    loseTheServer();
    stopCapture();
    testing_support::drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const int starts = source->startCount();
    // A left-over try would now succeed, so it would show in the start count, in isRecording and
    // as a second log line.
    source->setStartError(nullptr);
    clock.advanceSeconds(5);
    capture.reset();
    testing_support::drainEvents();
    EXPECT_EQ(source->startCount(), starts);
    EXPECT_FALSE(source->isRecording());
    EXPECT_EQ(probe.recordingNews(), std::vector<bool>{false});
    EXPECT_EQ(log.lines("audio").size(), 1);
}
