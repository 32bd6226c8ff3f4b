// The captures against a real sound server: the one scripts/services starts (run through scripts/test).
#include "engine/audio/AudioCaptureError.h"
#include "engine/audio/CaptureRecovery.h"
#include "engine/audio/MicrophoneCapture.h"
#include "engine/audio/SystemAudioCapture.h"
#include "platform/audio/PulseConnection.h"

#include "engine/log/AppLog.h"
#include "support/EventLoop.h"
#include "support/audio/CaptureProbe.h"
#include "support/audio/PrivatePulseServer.h"
#include "support/audio/PulseAudioControl.h"
#include "support/ManualClock.h"
#include "support/TaskProbe.h"

#include <gtest/gtest.h>

using platform::audio::AudioFormat;
using testing_support::await;
using testing_support::CaptureProbe;
using testing_support::PulseAudioControl;
using testing_support::runUntil;

namespace {

// Stop must be prompt: far less than this.
constexpr auto stopLimit = std::chrono::seconds(3);

class CaptureOnPulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pulse.isReachable()) << "no PulseAudio server: run the tests through scripts/test";
        speech = pulse.speechFile();
        ASSERT_FALSE(speech.isEmpty()) << "festival could not make the speech file";
    }

    void stop(AudioCapture &capture, CaptureProbe &probe)
    {
        await(capture.stop(), stopLimit);
        probe.markStopped();
        EXPECT_FALSE(probe.wasRunningAtStop());
    }

    // Starts `capture`, plays the speech into `sink` until sound has come through, and stops.
    void recordSpeech(AudioCapture &capture, CaptureProbe &probe, const QString &sink)
    {
        await(capture.start(probe.callback()));
        pulse.play(sink, speech);
        EXPECT_TRUE(soundArrives(probe));
        stop(capture, probe);
    }

    // Until `count` buffers with sound in them have arrived.
    static bool soundArrives(const CaptureProbe &probe, int count = 3)
    {
        return runUntil([&] { return probe.nonSilentBuffers() >= count; });
    }

    PulseAudioControl pulse;
    QString speech;
};

int restartFailures(const QString &error)
{
    return AppLog::shared().memoryLines().filter(QStringLiteral("microphone restart failed: ") + error).size();
}

} // namespace

TEST_F(CaptureOnPulseAudioTest, ComputerSoundArrivesAsSixteenKilohertzMono)
{
    SystemAudioCapture capture;
    CaptureProbe probe;
    recordSpeech(capture, probe, QStringLiteral("virt"));
    EXPECT_EQ(probe.formats(), std::vector<AudioFormat>{AudioFormat::float32(16000, 1)});
    EXPECT_GT(probe.loudestLevel(), 0.2f);
}

TEST_F(CaptureOnPulseAudioTest, MicrophoneSoundArrivesAsFloatAtTheSourcesOwnRate)
{
    const auto expected = pulse.sourceFormat(QStringLiteral("virtmic"));
    ASSERT_TRUE(expected.isValid()) << "no microphone source virtmic";
    MicrophoneCapture capture;
    CaptureProbe probe;
    recordSpeech(capture, probe, QStringLiteral("micsink"));
    EXPECT_EQ(probe.formats(), std::vector<AudioFormat>{expected});
    EXPECT_EQ(probe.frameLengths(), std::set<int>{MicrophoneCapture::bufferFrames});
}

TEST_F(CaptureOnPulseAudioTest, ARemovedMicrophoneEndsDeliveryAndItsReturnRestartsTheCapture)
{
    MicrophoneCapture capture;
    CaptureProbe probe;
    await(capture.start(probe.callback()));
    pulse.play(QStringLiteral("micsink"), speech);
    ASSERT_TRUE(soundArrives(probe, 1));

    // The server falls back to the monitor of the speakers, which is no microphone: the restart finds no input.
    const int failures = restartFailures(QStringLiteral("noInput"));
    ASSERT_TRUE(pulse.unloadMicrophone());
    ASSERT_TRUE(runUntil([&] { return restartFailures(QStringLiteral("noInput")) > failures; }));
    probe.resetCount();
    pulse.play(QStringLiteral("virt"), speech);
    pulse.play(QStringLiteral("micsink"), speech);
    ASSERT_TRUE(runUntil([&] { return pulse.playbacksFinished(); }));
    EXPECT_EQ(probe.buffers(), 0) << "the capture went on with another source";

    ASSERT_TRUE(pulse.loadMicrophone());
    pulse.play(QStringLiteral("micsink"), speech);
    EXPECT_TRUE(soundArrives(probe));
    stop(capture, probe);
}

// The texts of these cases name the sound server (see the Linux string table).
TEST_F(CaptureOnPulseAudioTest, WithoutASoundServerEachCaptureFailsWithTheTextThatNamesIt)
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/orvinta-test/native");
    for (const bool microphone : {true, false}) {
        std::unique_ptr<AudioCapture> capture;
        if (microphone)
            capture = std::make_unique<MicrophoneCapture>();
        else
            capture = std::make_unique<SystemAudioCapture>();
        try {
            await(capture->start(CaptureProbe().callback()));
            ADD_FAILURE() << "started without a server";
        } catch (const AudioCaptureError &e) {
            EXPECT_EQ(e.code(), microphone ? AudioCaptureError::Code::microphoneDenied
                                           : AudioCaptureError::Code::screenRecordingDenied);
            // The log line says the sound server was the cause, not a refused permission alone.
            EXPECT_TRUE(e.description().contains(QStringLiteral("(sound server: Error Domain=PulseAudio")))
                << e.description().toStdString();
        }
        await(capture->stop(), stopLimit);
    }
    qputenv("PULSE_SERVER", server);
}

TEST_F(CaptureOnPulseAudioTest, NoBufferArrivesOnceStopHasReturned)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        MicrophoneCapture microphone;
        SystemAudioCapture system;
        CaptureProbe fromMicrophone;
        CaptureProbe fromSystem;
        await(microphone.start(fromMicrophone.callback()));
        await(system.start(fromSystem.callback()));
        // The null sinks' monitors deliver silence all the time.
        ASSERT_TRUE(runUntil([&] { return fromMicrophone.buffers() > 0 && fromSystem.buffers() > 0; }));
        stop(microphone, fromMicrophone);
        stop(system, fromSystem);
        EXPECT_EQ(fromMicrophone.callsAfterStop(), 0);
        EXPECT_EQ(fromSystem.callsAfterStop(), 0);
    }
}

// A sound server that hangs (SIGSTOP), on a server of the test's own: the waits for it end on the capture's clock.
TEST_F(CaptureOnPulseAudioTest, AHangingSoundServerEndsAStartAtTheTimeLimitAndARecordingAsLost)
{
    testing_support::PrivatePulseServer server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    testing_support::ManualClock clock;
    constexpr auto limit = platform::audio::PulseConnection::answerTimeLimit;
    {
        server.pause();
        SystemAudioCapture capture(clock);
        CaptureProbe probe;
        testing_support::TaskProbe<void> started(capture.start(probe.callback()));
        // The wait's alarm is set: up to it, the start waits.
        ASSERT_TRUE(runUntil([&] { return clock.pendingTimers() > 0; }));
        clock.advance(limit - std::chrono::milliseconds(1));
        testing_support::drainEvents();
        EXPECT_FALSE(started.isDone());
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(runUntil([&] { return started.isDone(); }));
        const auto error = started.errorAs<AudioCaptureError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), AudioCaptureError::Code::screenRecordingDenied);
        EXPECT_TRUE(error->description().startsWith(QStringLiteral("screenRecordingDenied (sound server: ")))
            << error->description().toStdString();
        await(capture.stop(), stopLimit);
        server.resume();
    }
    {
        SystemAudioCapture capture(clock);
        CaptureProbe probe;
        capture.setRecordingHandler(probe.recordingHandler());
        await(capture.start(probe.callback()));
        ASSERT_TRUE(runUntil([&] { return probe.buffers() > 0; }));
        server.pause();
        // A sign of life is asked for every limit; one left unanswered for as long ends the recording.
        ASSERT_TRUE(runUntil([&] {
            clock.advance(limit);
            return !probe.recordingNews().empty();
        }));
        EXPECT_EQ(probe.recordingNews(), std::vector<bool>{false});
        EXPECT_EQ(AppLog::shared().memoryLines().filter(QStringLiteral("system audio capture lost: ")).size(), 1);
        server.resume();
        ASSERT_TRUE(runUntil([&] {
            clock.advance(CaptureRecovery::retryInterval);
            return probe.recordingNews().size() == 2;
        }));
        EXPECT_EQ(probe.recordingNews(), (std::vector<bool>{false, true}));
        const int before = probe.buffers();
        ASSERT_TRUE(runUntil([&] { return probe.buffers() > before; }));
        await(capture.stop(), stopLimit);
    }
}
