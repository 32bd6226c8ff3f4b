/*
 * Checks how a transcriber turns captured audio into analyzer input and analyzer results into a
 * stream of updates, on a fake speech platform with a manual clock. Tests push audio in with
 * append, read what the fake analyzer received with takeInput, and send results back that come out
 * of the stream. Timers fire only when a test advances the clock, so silence feeding and the stop
 * timeout play out in exact steps. Each test ends with a stop in TearDown, so stop must also cope
 * with a transcriber that never started, failed to start or has already stopped.
 */
#include "engine/speech/AnalyzerTranscriber.h"

#include "support/EventLoop.h"
#include "support/speech/FakeSpeech.h"
#include "support/speech/LogWatch.h"

#include <gtest/gtest.h>

using namespace testing_support;
using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;
using Update = LiveTranscriber::Update;
using Updates = std::vector<Update>;

namespace {

const QString english = QStringLiteral("en-US");

// A tenth of a second of stereo sound by default. The constant 0.25 is far from zero, so the
// buffer cannot pass for silence after conversion. The format must be a float one, since the
// samples are written as floats.
AudioBufferPtr captured(AudioFormat format = AudioFormat::float32(48000, 2), int frames = 4800)
{
    auto buffer = AudioBuffer::make(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        std::fill_n(buffer->floatChannelData(c), frames, 0.25f);
    buffer->setFrameLength(frames);
    return buffer;
}

// Reads the first channel as 16-bit integers, so it suits only buffers in such a format. A buffer
// without frames counts as silence too.
bool isSilence(const AudioBufferPtr &buffer)
{
    const auto *data = buffer->int16ChannelData(0);
    return std::all_of(data, data + buffer->frameLength(), [](std::int16_t s) { return s == 0; });
}

// A clock whose uptime readings can be pushed ahead, as a reading taken a moment later on another thread is.
class SkewedClock final : public core::Clock {
public:
    explicit SkewedClock(ManualClock &inner) : m_inner(inner) {}
    QDateTime now() const override { return m_inner.now(); }
    core::Duration monotonic() const override { return m_inner.monotonic(); }
    // Only this reading is shifted. Timers stay on the inner clock, so the feeder still wakes on
    // time while a buffer's stamp lies ahead.
    std::uint64_t uptimeNanoseconds() const override { return m_inner.uptimeNanoseconds() + skew; }
    TimerId schedule(core::Duration deadline, std::function<void()> fire) override { return m_inner.schedule(deadline, std::move(fire)); }
    void cancel(TimerId id) override { m_inner.cancel(id); }
    std::uint64_t skew = 0;

private:
    ManualClock &m_inner;
};

class AnalyzerTranscriberTest : public ::testing::Test {
protected:
    AnalyzerTranscriberTest() { speech.analyzer.setSupported(english, english, true); }
    // Whatever a test started is stopped before its clock goes away.
    void TearDown() override { await(transcriber->stop()); }

    std::optional<LiveTranscriber::Stream> start() { return await(transcriber->start()); }
    // The analyzer made last, or null before the first one. Tests keep this pointer across a stop
    // to look at the analyzer afterwards.
    std::shared_ptr<FakeAnalyzer> analyzer() const
    {
        return speech.analyzer.analyzers.empty() ? nullptr : speech.analyzer.analyzers.back();
    }
    // Starts stop and reports whether it has returned once the events have run.
    std::shared_ptr<bool> beginStop()
    {
        auto stopped = std::make_shared<bool>(false);
        // The coroutine takes its values as parameters, which are copied into its frame. Captures
        // would dangle, because the lambda object is gone after this statement while a hanging
        // stop is still suspended.
        [](std::shared_ptr<AnalyzerTranscriber> t, std::shared_ptr<bool> stopped) -> QCoro::Task<void> {
            co_await t->stop();
            *stopped = true;
        }(transcriber, stopped);
        drainEvents();
        return stopped;
    }

    FakeSpeech speech;
    LogWatch log;
    // Declared after `speech`, whose environment it is built from, and therefore destroyed before
    // it.
    std::shared_ptr<AnalyzerTranscriber> transcriber = std::make_shared<AnalyzerTranscriber>(AppLanguage::english, speech.environment());
};

} // namespace

TEST_F(AnalyzerTranscriberTest, MakeTranscriberGivesAModuleOnlyForAnInstalledSupportedLanguage)
{
    const auto env = speech.environment();
    const auto module = await(AnalyzerTranscriber::makeTranscriber(AppLanguage::english, env));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->locale(), english);
    EXPECT_TRUE(module->reportingOptions().volatileResults);
    EXPECT_TRUE(module->reportingOptions().fastResults);

    EXPECT_FALSE(await(AnalyzerTranscriber::makeTranscriber(AppLanguage::japanese, env)));
    speech.analyzer.setSupported(QStringLiteral("zh-CN"), QStringLiteral("zh-Hans-CN"), false);
    EXPECT_FALSE(await(AnalyzerTranscriber::makeTranscriber(AppLanguage::chinese, env)));
    // One request across all three calls: a language that is not supported does not lead to one.
    ASSERT_EQ(speech.analyzer.installationRequests.size(), 1u);
    EXPECT_EQ(speech.analyzer.installationRequests[0]->downloadCalls(), 0); // asked, never installed

    // A failing inventory query counts as "no module", even for the installed language, and the
    // error does not reach the caller.
    speech.analyzer.installationQueryError = std::make_exception_ptr(core::PlatformError(QStringLiteral("Inventory"), 3, {}));
    EXPECT_FALSE(await(AnalyzerTranscriber::makeTranscriber(AppLanguage::english, env)));
}

TEST_F(AnalyzerTranscriberTest, StartGivesNoStreamWithoutATranscriberOrAnAudioFormat)
{
    speech.analyzer.bestFormat.reset();
    EXPECT_FALSE(start());
    // The format is back, so the next start can fail only for the missing installation.
    speech.analyzer.bestFormat = AudioFormat::int16(16000, 1);
    speech.analyzer.setInstalled(english, false);
    EXPECT_FALSE(start());
    EXPECT_TRUE(speech.analyzer.analyzers.empty());
    EXPECT_TRUE(log.lines(QStringLiteral("speech")).isEmpty());
}

TEST_F(AnalyzerTranscriberTest, CapturedAudioIsConvertedIntoTheInputAndResultsBecomeUpdates)
{
    const auto stream = start();
    ASSERT_TRUE(stream);
    EXPECT_EQ(log.lines(QStringLiteral("speech")), QStringList{QStringLiteral("INFO on-device model for en")});
    ASSERT_TRUE(analyzer()->isStarted());

    transcriber->append(captured());
    const auto fed = analyzer()->takeInput();
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0]->format(), AudioFormat::int16(16000, 1));
    // 4800 frames at 48 kHz last 0.1 s, which is 1600 frames at 16 kHz. The bound leaves room for
    // frames the converter holds back.
    EXPECT_GT(fed[0]->frameLength(), 1500);

    analyzer()->sendResult(QStringLiteral("good"), false);
    analyzer()->sendResult(QString(), false); // empty texts go on; the consumer drops them
    analyzer()->sendResult(QStringLiteral("good morning"), true);
    EXPECT_EQ(takeUpdates(*stream), (Updates{partialUpdate("good"), partialUpdate(""), finalUpdate("good morning")}));
}

TEST_F(AnalyzerTranscriberTest, AFailedStartPassesTheErrorOnAndLeavesNothingRunning)
{
    speech.analyzer.analyzerStartError = std::make_exception_ptr(core::PlatformError(QStringLiteral("Analyzer"), 9, QStringLiteral("no")));
    EXPECT_THROW(start(), core::PlatformError);
    const auto failed = analyzer();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->input().isFinished());
    EXPECT_EQ(speech.clock.pendingTimers(), 0u); // no silence feeder
    transcriber->append(captured());
    EXPECT_TRUE(failed->takeInput().empty());
    await(transcriber->stop());
    // The analyzer never ran, so stop has nothing to finalize.
    EXPECT_EQ(failed->finalizeCalls(), 0);
}

TEST_F(AnalyzerTranscriberTest, ResultsThatFailEndTheStreamWithTheirError)
{
    const auto stream = start();
    analyzer()->sendResult(QStringLiteral("so far"), false);
    analyzer()->failResults(std::make_exception_ptr(core::PlatformError(QStringLiteral("Analyzer"), 4, {})));
    // What arrived before the failure is still delivered; the error surfaces only on the next
    // read.
    EXPECT_EQ(takeUpdates(*stream), Updates{partialUpdate("so far")});
    EXPECT_THROW(hasEnded(*stream), core::PlatformError);
}

TEST_F(AnalyzerTranscriberTest, SilenceIsFedOnlyWhileTheCaptureDeliversNothing)
{
    const auto stream = start();
    // Buffers 0.15 s apart: never a gap of more than 0.2 s.
    for (int i = 0; i < 10; ++i) {
        transcriber->append(captured());
        speech.clock.advanceSeconds(0.15);
    }
    auto fed = analyzer()->takeInput();
    EXPECT_EQ(fed.size(), 10u);
    EXPECT_TRUE(std::none_of(fed.begin(), fed.end(), isSilence));

    // The last buffer came 0.15 s ago (at 1.35 s after start; the feeder wakes at whole tenths).
    speech.clock.advanceSeconds(0.05); // 0.2 s since the last buffer: not more than 0.2 s
    EXPECT_TRUE(analyzer()->takeInput().empty());
    // The feeder's wake at 1.6 s finds the last buffer, from 1.35 s, 0.25 s old and feeds one
    // piece of silence.
    speech.clock.advanceSeconds(0.1); // 0.3 s
    fed = analyzer()->takeInput();
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0]->frameLength(), 1600);
    EXPECT_TRUE(isSilence(fed[0]));
    speech.clock.advanceSeconds(1.0);
    // One piece for each wake from 1.7 s to 2.6 s. Silence does not count as captured audio;
    // otherwise each piece would close the gap and hold back the next ones.
    EXPECT_EQ(analyzer()->takeInput().size(), 10u);
}

TEST_F(AnalyzerTranscriberTest, SilenceBuffersHoldATenthOfASecondOfTheBestFormat)
{
    speech.analyzer.bestFormat = AudioFormat::float32(48000, 1);
    start();
    // With no buffer at all the gap runs from the start: the wake at 0.2 s is not yet past the
    // limit, the one at 0.3 s is, hence a single buffer.
    speech.clock.advanceSeconds(0.3);
    const auto fed = analyzer()->takeInput();
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0]->format(), AudioFormat::float32(48000, 1));
    EXPECT_EQ(fed[0]->frameLength(), 4800);
}

TEST_F(AnalyzerTranscriberTest, ABufferStampedAfterTheFeedersReadingIsNoGap)
{
    SkewedClock clock(speech.clock);
    auto env = speech.environment();
    env.clock = &clock;
    transcriber = std::make_shared<AnalyzerTranscriber>(AppLanguage::english, env);
    start();
    speech.clock.advanceSeconds(0.09);
    clock.skew = 30'000'000; // the capture thread's reading lies 20 ms beyond the feeder's next one
    // Stamped 0.09 + 0.03 = 0.12 s, while the feeder reads 0.10 s at its next wake. The readings
    // are unsigned, so a plain subtraction would wrap around to an enormous gap and feed silence
    // into running speech.
    transcriber->append(captured());
    clock.skew = 0;
    speech.clock.advanceSeconds(0.01);
    const auto fed = analyzer()->takeInput();
    EXPECT_EQ(fed.size(), 1u);
    EXPECT_TRUE(std::none_of(fed.begin(), fed.end(), isSilence));
    await(transcriber->stop()); // while its clock lives
}

TEST_F(AnalyzerTranscriberTest, StopFinalizesAndTheStreamEndsAfterTheLastResults)
{
    const auto stream = start();
    analyzer()->sendResult(QStringLiteral("the end"), true);
    const auto running = analyzer();
    const auto stopped = beginStop();
    // Finalization returns by itself here, so stop ends without any time passing.
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(running->finalizeCalls(), 1);
    EXPECT_EQ(running->cancelCalls(), 0);
    EXPECT_TRUE(running->input().isFinished());
    // A result sent before the stop can still be read after it, and only then does the stream end.
    EXPECT_EQ(takeUpdates(*stream), Updates{finalUpdate("the end")});
    EXPECT_TRUE(hasEnded(*stream));
    // No feeder, no watchdog, and audio after stop goes nowhere.
    EXPECT_EQ(speech.clock.pendingTimers(), 0u);
    transcriber->append(captured());
    EXPECT_TRUE(running->takeInput().empty());
}

TEST_F(AnalyzerTranscriberTest, AFinalizationThatNeverReturnsIsCutShortAfterTwoSeconds)
{
    speech.analyzer.finalize = FakeAnalyzer::Finalize::hangs;
    const auto stream = start();
    const auto running = analyzer();
    const auto stopped = beginStop();
    speech.clock.advanceSeconds(1.9);
    EXPECT_FALSE(*stopped);
    EXPECT_EQ(running->cancelCalls(), 0);
    speech.clock.advanceSeconds(0.1);
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(running->cancelCalls(), 1);
    // Cutting the finalization short still ends the stream normally, without an error, so a
    // consumer is not left waiting.
    EXPECT_TRUE(hasEnded(*stream));
}
