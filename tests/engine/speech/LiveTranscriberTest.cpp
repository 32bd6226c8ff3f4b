/*
 * Checks how LiveTranscriber chooses between the classic recognizer and the analyzer, and that
 * audio and updates then pass through the chosen one. The choice depends on the system's
 * capabilities, the installed model, the classic recognizer's availability and a stored switch,
 * and start either creates one back end or throws. Tests script both fake services first, then
 * start a front, append audio, and stop it. The switch lives in settings shared by the whole
 * process, so each test has to leave it removed.
 */
#include "engine/speech/LiveTranscriber.h"

#include "core/Settings.h"

#include "support/EventLoop.h"
#include "support/speech/FakeSpeech.h"

#include <gtest/gtest.h>

using namespace testing_support;
using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;
using Updates = std::vector<LiveTranscriber::Update>;

namespace {

const QString english = QStringLiteral("en-US");
const QString forceClassic = QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey);

AudioBufferPtr captured()
{
    // Makes room for 1600 mono frames at 16000 Hz, which is 0.1 s of audio. The frame length is
    // set as well, because capacity alone does not say how many frames hold sound.
    auto buffer = AudioBuffer::make(AudioFormat::float32(16000, 1), 1600);
    std::fill_n(buffer->floatChannelData(0), 1600, 0.1f);
    buffer->setFrameLength(1600);
    return buffer;
}

class LiveTranscriberTest : public ::testing::Test {
protected:
    // Clearing the switch in the destructor also covers tests that leave early after a fatal
    // assertion. A value left behind would change the back end chosen in later tests.
    ~LiveTranscriberTest() override { core::Settings::standard().remove(forceClassic); }

    // The classic recognizer for English (available or not) and the analyzer's English model (installed or not).
    void script(bool classicAvailable, bool analyzerInstalled)
    {
        speech.classic.setRecognizer(english, {classicAvailable, true});
        speech.analyzer.setSupported(english, english, analyzerInstalled);
    }

    FakeSpeech speech;
};

} // namespace

TEST_F(LiveTranscriberTest, TheBackEndIsChosenBySystemModelAndSwitch)
{
    struct Case {
        const char *name;
        bool analyzerSystem;
        bool forcesClassicSpeech;
        bool classicAvailable;
        bool analyzerInstalled;
        enum { classic, analyzer, unsupported, assetsMissing } expected;
    };
    // With no usable back end, the system decides the error: an older one reports unsupported, one
    // with the analyzer reports missing assets. The last row does so even though the model is
    // installed, because the switch rules the analyzer out.
    const Case cases[] = {
        {"older system, classic available", false, false, true, true, Case::classic},
        {"older system, no classic", false, false, false, true, Case::unsupported},
        {"analyzer installed", true, false, true, true, Case::analyzer},
        {"analyzer installed but switched off", true, true, true, true, Case::classic},
        {"analyzer model missing, classic available", true, false, true, false, Case::classic},
        {"neither", true, false, false, false, Case::assetsMissing},
        {"switched off and no classic", true, true, false, true, Case::assetsMissing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeech local;
        local.classic.setRecognizer(english, {c.classicAvailable, true});
        local.analyzer.setSupported(english, english, c.analyzerInstalled);
        // Written for each row, false included, so that a row with the switch on does not affect
        // the next.
        core::Settings::standard().setBool(forceClassic, c.forcesClassicSpeech);
        const auto env = local.environment(c.analyzerSystem);
        EXPECT_EQ(await(LiveTranscriber::prefersAnalyzer(AppLanguage::english, env)), c.expected == Case::analyzer);

        LiveTranscriber front(AppLanguage::english, env);
        try {
            await(front.start());
            // Reached when start returned normally, so a row that expects an error fails here
            // instead of passing unnoticed.
            EXPECT_TRUE(c.expected == Case::classic || c.expected == Case::analyzer);
        } catch (const LiveTranscriber::TranscriberError &error) {
            EXPECT_EQ(error.kind(), c.expected == Case::unsupported ? LiveTranscriber::TranscriberError::Kind::unsupported
                                                                    : LiveTranscriber::TranscriberError::Kind::assetsMissing);
            EXPECT_TRUE(c.expected == Case::unsupported || c.expected == Case::assetsMissing);
        }
        EXPECT_EQ(front.hasLegacy(), c.expected == Case::classic);
        EXPECT_EQ(front.hasAnalyzer(), c.expected == Case::analyzer);
        // Counting in the fakes shows that the other back end was not started on the side, which
        // the front's own flags could not reveal.
        EXPECT_EQ(local.classic.tasks().size(), c.expected == Case::classic ? 1u : 0u);
        EXPECT_EQ(local.analyzer.analyzers.size(), c.expected == Case::analyzer ? 1u : 0u);
        // Runs after failed starts too, so stop must cope with a front that has no back end, and
        // it must drop the one it has.
        await(front.stop());
        EXPECT_FALSE(front.hasLegacy() || front.hasAnalyzer());
    }
}

TEST_F(LiveTranscriberTest, ErrorsNameTheLanguage)
{
    const QString japanese = AppLanguage(AppLanguage::japanese).displayName();
    // An older system rules out the analyzer, and the fixture scripts no Japanese recognizer, so
    // start is left without a back end.
    LiveTranscriber front(AppLanguage::japanese, speech.environment(false));
    try {
        await(front.start());
        FAIL() << "Japanese has no recognizer here";
    } catch (const LiveTranscriber::TranscriberError &error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Speech recognition for ") + japanese + QStringLiteral(" is not supported on this device."));
        EXPECT_EQ(error.description(), QStringLiteral("unsupported(\"") + japanese + QStringLiteral("\")"));
    }
    EXPECT_EQ(LiveTranscriber::TranscriberError::assetsMissing(QStringLiteral("Chinese")).localizedDescription(),
              QStringLiteral("The speech model for Chinese is not installed yet."));
    await(front.stop()); // a front whose start failed stops without doing anything
}

TEST_F(LiveTranscriberTest, AnAnalyzerThatFailsToStartIsNotReplacedByTheClassicRecognizer)
{
    script(true, true);
    // The classic recognizer is scripted as available, so a fallback would be possible. The error
    // must still reach the caller with its own type, and the front must keep no half-started back
    // end.
    speech.analyzer.analyzerStartError = std::make_exception_ptr(core::PlatformError(QStringLiteral("Analyzer"), 2, {}));
    LiveTranscriber front(AppLanguage::english, speech.environment());
    EXPECT_THROW(await(front.start()), core::PlatformError);
    EXPECT_FALSE(front.hasLegacy() || front.hasAnalyzer());
    // No authorization request means that the classic path was not even tried.
    EXPECT_EQ(speech.classic.authorizationRequests(), 0);
}

TEST_F(LiveTranscriberTest, AnAnalyzerWithoutAnAudioFormatGivesWayToTheClassicRecognizer)
{
    script(true, true);
    // The model counts as installed, but there is no format to feed the analyzer. Unlike a failing
    // start, this leads to the classic recognizer, and no analyzer may have been created by then.
    speech.analyzer.bestFormat.reset();
    LiveTranscriber front(AppLanguage::english, speech.environment());
    await(front.start());
    EXPECT_TRUE(front.hasLegacy());
    EXPECT_TRUE(speech.analyzer.analyzers.empty());
}

TEST_F(LiveTranscriberTest, AudioReachesTheClassicRequestOnlyWhileStarted)
{
    script(true, false);
    LiveTranscriber front(AppLanguage::english, speech.environment());
    front.append(captured()); // before start: dropped
    const auto stream = await(front.start());
    // Held here so that its audio queue can still be read after stop.
    const auto request = speech.classic.lastTask()->request();
    front.append(captured());
    speech.classic.lastTask()->sendResult(QStringLiteral("heard"), false);
    await(front.stop());
    front.append(captured()); // after stop: dropped
    int buffers = 0;
    // Empties the queue without waiting. Of the three buffers appended, just the one between start
    // and stop may be in it.
    while (request->audio().tryNext())
        ++buffers;
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(takeUpdates(stream), (Updates{partialUpdate("heard"), finalUpdate("heard")}));
    EXPECT_TRUE(hasEnded(stream));
}

TEST_F(LiveTranscriberTest, AudioReachesTheAnalyzerOnlyWhileStarted)
{
    script(false, true);
    LiveTranscriber front(AppLanguage::english, speech.environment());
    front.append(captured());
    const auto stream = await(front.start());
    const auto analyzer = speech.analyzer.analyzers.back();
    front.append(captured());
    // Taking the input also removes it, so the empty result after stop proves that the last buffer
    // was dropped.
    EXPECT_EQ(analyzer->takeInput().size(), 1u);
    analyzer->sendResult(QStringLiteral("done"), true);
    await(front.stop());
    front.append(captured());
    EXPECT_TRUE(analyzer->takeInput().empty());
    EXPECT_EQ(analyzer->finalizeCalls(), 1);
    // The text was already final before stop, so stop must not report it a second time.
    EXPECT_EQ(takeUpdates(stream), Updates{finalUpdate("done")});
    EXPECT_TRUE(hasEnded(stream));
}
