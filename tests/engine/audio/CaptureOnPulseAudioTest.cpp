// The captures against a real sound server: the one scripts/services starts (run through scripts/test).
#include "engine/audio/AudioCaptureError.h"
#include "engine/audio/MicrophoneCapture.h"
#include "engine/audio/SystemAudioCapture.h"

#include "engine/log/AppLog.h"
#include "support/EventLoop.h"
#include "support/audio/CaptureProbe.h"
#include "support/audio/PulseAudioControl.h"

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

TEST_F(CaptureOnPulseAudioTest, WithoutASoundServerNeitherCaptureHasInput)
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
            EXPECT_EQ(e.code(), AudioCaptureError::Code::noInput);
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
