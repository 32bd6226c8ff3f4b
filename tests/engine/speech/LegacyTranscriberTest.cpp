/*
 * Drives LegacyTranscriber with scripted recognition tasks and a clock moved by hand, so that each
 * time limit can be checked on both sides of its boundary. A test starts the transcriber, sends
 * results or errors to the newest task, advances the clock and reads the updates that reached the
 * stream. A new segment shows up as one more task in the fake, which is why many checks count
 * tasks. Reading the updates drains them, so a later check sees just what came since the previous
 * one.
 */
#include "engine/speech/LegacyTranscriber.h"

#include "support/EventLoop.h"
#include "support/speech/FakeSpeech.h"
#include "support/speech/LogWatch.h"

#include <gtest/gtest.h>

using namespace testing_support;
using platform::speech::AuthorizationStatus;
using Update = LiveTranscriber::Update;
using Updates = std::vector<Update>;

namespace {

const QString english = QStringLiteral("en-US");
const QString assistantDomain = QStringLiteral("kAFAssistantErrorDomain");

class LegacyTranscriberTest : public ::testing::Test {
protected:
    // The empty script gives a recognizer that is available and supports on-device work, as the
    // probe test relies on. This body runs after the members are built, so the transcriber already
    // exists when its recognizer is scripted; start picks up whatever script is set by then.
    LegacyTranscriberTest() { speech.classic.setRecognizer(english, {}); }
    // Whatever a test started is stopped before its clock goes away.
    void TearDown() override { await(transcriber->stop()); }

    // Starts the transcriber and returns its stream.
    LiveTranscriber::Stream start()
    {
        return await(transcriber->start());
    }
    // Returns the newest task, so the result changes as soon as a segment ends and the next
    // begins. A test that needs the task of an ended segment must keep the pointer beforehand.
    std::shared_ptr<FakeRecognitionTask> task() const { return speech.classic.lastTask(); }
    std::size_t taskCount() const { return speech.classic.tasks().size(); }

    FakeSpeech speech;
    LogWatch log;
    // Must stay declared after speech, because its initializer takes the environment from it.
    // Members are destroyed in reverse order, so the fixture lets go of the transcriber before the
    // fakes and the clock disappear.
    std::shared_ptr<LegacyTranscriber> transcriber = std::make_shared<LegacyTranscriber>(AppLanguage::english, speech.environment());
};

} // namespace

TEST_F(LegacyTranscriberTest, AStartWithoutAuthorizationOrRecognizerFailsWithTheRightError)
{
    // An empty optional means that the language has no recognizer at all, while a script whose
    // first value is false is a recognizer that exists but cannot be used now. Both end in the
    // same error kind, and neither logs anything.
    struct Case {
        AuthorizationStatus status;
        std::optional<FakeClassicService::RecognizerScript> recognizer;
        LegacyTranscriber::LegacyError::Kind error;
        QStringList logged;
    };
    const Case cases[] = {
        {AuthorizationStatus::denied, FakeClassicService::RecognizerScript{}, LegacyTranscriber::LegacyError::Kind::notAuthorized,
         {QStringLiteral("ERROR classic recognizer not authorized: 1")}},
        {AuthorizationStatus::notDetermined, FakeClassicService::RecognizerScript{}, LegacyTranscriber::LegacyError::Kind::notAuthorized,
         {QStringLiteral("ERROR classic recognizer not authorized: 0")}},
        {AuthorizationStatus::authorized, std::nullopt, LegacyTranscriber::LegacyError::Kind::unavailable, {}},
        {AuthorizationStatus::authorized, FakeClassicService::RecognizerScript{false, true}, LegacyTranscriber::LegacyError::Kind::unavailable, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        FakeSpeech local;
        // A fake and a watch for each row keep one row's tasks and log lines out of the exact
        // comparisons of the next.
        LogWatch watch;
        local.classic.setAuthorization(c.status);
        if (c.recognizer)
            local.classic.setRecognizer(english, *c.recognizer);
        auto legacy = std::make_shared<LegacyTranscriber>(AppLanguage::english, local.environment());
        try {
            await(legacy->start());
            // Records the failure without leaving the function, so the log and task checks and the
            // remaining rows still run.
            ADD_FAILURE() << "start must fail";
        } catch (const LegacyTranscriber::LegacyError &error) {
            EXPECT_EQ(error.kind(), c.error);
        }
        EXPECT_EQ(watch.lines(QStringLiteral("speech")), c.logged);
        // A refused start must not leave a recognition task running.
        EXPECT_TRUE(local.classic.tasks().empty());
    }
}

TEST_F(LegacyTranscriberTest, ErrorTextsNameTheLanguage)
{
    const auto unavailable = LegacyTranscriber::LegacyError::unavailable(QStringLiteral("English"));
    EXPECT_EQ(unavailable.localizedDescription(),
              QStringLiteral("Speech recognition for English is not available right now. Check the network connection and try again."));
    EXPECT_EQ(unavailable.description(), QStringLiteral("unavailable(\"English\")"));
    EXPECT_EQ(LegacyTranscriber::LegacyError::notAuthorized().localizedDescription(),
              QStringLiteral("Speech recognition is not allowed. Allow Orvinta in System Settings > Privacy & Security > Speech Recognition."));
}

TEST_F(LegacyTranscriberTest, AStartLogsTheRecognizerAndBeginsTheFirstSegment)
{
    // Replaces the fixture's script with a recognizer that is available but lacks on-device
    // support. The log line and the request option must both follow that second value.
    speech.classic.setRecognizer(english, {true, false});
    start();
    EXPECT_EQ(log.lines(QStringLiteral("speech")), QStringList{QStringLiteral("INFO classic recognizer for en, onDevice=false")});
    ASSERT_EQ(taskCount(), 1u);
    const auto &options = task()->request()->options();
    EXPECT_TRUE(options.shouldReportPartialResults);
    EXPECT_TRUE(options.addsPunctuation);
    EXPECT_FALSE(options.requiresOnDeviceRecognition);
}

TEST_F(LegacyTranscriberTest, TextThatStopsChangingBecomesFinalBetweenOnePointTwoAndOnePointFourSeconds)
{
    const auto stream = start();
    // The result arrives 0.1 s after start, so the text's age lags the start time by that much:
    // the check at 1.2 s sees an age of 1.1 s, and the one at 1.4 s sees 1.3 s, the first above
    // the limit.
    speech.clock.advanceSeconds(0.1);
    task()->sendResult(QStringLiteral("hello"), false);
    speech.clock.advanceSeconds(1.1); // 1.1 s after the change: the check at 1.2 s since start is not enough
    EXPECT_EQ(takeUpdates(stream), Updates{partialUpdate("hello")});
    speech.clock.advanceSeconds(0.1); // 1.2 s exactly: still not
    EXPECT_TRUE(takeUpdates(stream).empty());
    speech.clock.advanceSeconds(0.2); // the check at 1.4 s after start finds 1.3 s
    EXPECT_EQ(takeUpdates(stream), Updates{finalUpdate("hello")});

    // The ended segment's request and task are ended; the new one starts empty and reports nothing on its own.
    const auto tasks = speech.classic.tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_TRUE(tasks[0]->isCancelled());
    EXPECT_TRUE(tasks[0]->request()->isAudioEnded());
    EXPECT_FALSE(tasks[1]->isCancelled());
    // Ten seconds are far below the 45 s after which a silent segment is replaced, so the task
    // count must stay at two.
    speech.clock.advanceSeconds(10);
    EXPECT_TRUE(takeUpdates(stream).empty());
    EXPECT_EQ(taskCount(), 2u);
}

TEST_F(LegacyTranscriberTest, TheStableTextLimitIsStrictAtExactlyOnePointTwoSeconds)
{
    const auto stream = start();
    task()->sendResult(QStringLiteral("hi"), false);
    // The text came at time 0, so the check at 1.2 s finds an age equal to the limit, which does
    // not yet suffice. The next check, at 1.4 s, makes the text final.
    speech.clock.advanceSeconds(1.2);
    EXPECT_EQ(takeUpdates(stream), Updates{partialUpdate("hi")});
    speech.clock.advanceSeconds(0.2);
    EXPECT_EQ(takeUpdates(stream), Updates{finalUpdate("hi")});
}

TEST_F(LegacyTranscriberTest, TextThatKeepsChangingIsCutAfterThirtySeconds)
{
    const auto stream = start();
    QString text;
    // Sends a longer text at each of the seconds 0 to 29. No text gets older than 1 s before the
    // next replaces it, so the 1.2 s stability rule cannot cut the segment and the 30 s limit is
    // tested alone.
    for (int second = 0; second < 30; ++second) {
        text += QStringLiteral("w ");
        task()->sendResult(text.trimmed(), false);
        speech.clock.advanceSeconds(1);
    }
    // 30 s exactly since the segment began: not yet.
    auto updates = takeUpdates(stream);
    ASSERT_EQ(updates.size(), 30u);
    EXPECT_TRUE(std::none_of(updates.begin(), updates.end(), [](const Update &u) { return u.isFinal; }));
    // Fresh text at 30 s restarts the stability age. At 30.2 s it is just 0.2 s old, so the cut
    // can come from the segment's length alone; the two updates are the partial and the final with
    // the same text.
    task()->sendResult(text.trimmed() + QStringLiteral(" end"), false);
    speech.clock.advanceSeconds(0.2);
    updates = takeUpdates(stream);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1], (Update{text.trimmed() + QStringLiteral(" end"), true}));
    EXPECT_EQ(taskCount(), 2u);
}

TEST_F(LegacyTranscriberTest, ASegmentThatHearsNothingIsBegunAfreshAfterFortyFiveSecondsWithoutAnUpdate)
{
    const auto stream = start();
    // The segment is also past the 30 s limit here, yet still on its first task: that limit does
    // not cut a segment without text. The 45 s limit is strict too, so the restart shows up at
    // 45.2 s.
    speech.clock.advanceSeconds(45);
    EXPECT_EQ(taskCount(), 1u);
    speech.clock.advanceSeconds(0.2);
    EXPECT_EQ(taskCount(), 2u);
    EXPECT_TRUE(speech.classic.tasks()[0]->isCancelled());
    EXPECT_TRUE(takeUpdates(stream).empty());
}

TEST_F(LegacyTranscriberTest, ResultsBecomeUpdatesAndFinalResultsStartTheNextSegment)
{
    const auto stream = start();
    // Kept because task() will return the next segment's task once the final result arrives, and
    // the late callbacks below must go to this ended one.
    const auto first = task();
    first->sendResult(QStringLiteral("one"), false);
    first->sendResult(QStringLiteral("one"), false); // the same text again is yielded again
    first->sendResult(QString(), false);              // an empty partial yields nothing
    first->sendResult(QStringLiteral("one two"), true);
    EXPECT_EQ(taskCount(), 2u);
    EXPECT_TRUE(first->isCancelled());
    // A late result and a late error of the ended segment change nothing.
    first->sendResult(QStringLiteral("stale"), false);
    first->sendError(QStringLiteral("SomeDomain"), 1);
    const auto second = task();
    second->sendResult(QString(), true); // a final without text yields nothing but still ends the segment
    // This reaches a segment that the empty final has already ended, so the count stays at three:
    // one task from start and one after each of the two finals.
    second->sendNothing();
    EXPECT_EQ(taskCount(), 3u);
    EXPECT_EQ(takeUpdates(stream), (Updates{partialUpdate("one"), partialUpdate("one"), finalUpdate("one two")}));
    EXPECT_TRUE(log.lines(QStringLiteral("speech")).filter(QStringLiteral("error")).isEmpty());
}

TEST_F(LegacyTranscriberTest, RoutineErrorsEndTheSegmentSilentlyAndNeverCount)
{
    const auto stream = start();
    task()->sendResult(QStringLiteral("pending"), false);
    // Ends the segment while text is pending, which must come out as a final. The ten errors that
    // follow hit segments without text and so yield nothing.
    task()->sendError(assistantDomain, 1110);
    for (int i = 0; i < 10; ++i) {
        // Fetches the task anew on each pass, since the previous error ended its segment. Ten
        // errors are twice the number that would end the stream if they counted, and with the
        // start and the first error they make 12 tasks.
        task()->sendError(assistantDomain, i % 2 ? 203 : 1107);
    }
    EXPECT_EQ(takeUpdates(stream), (Updates{partialUpdate("pending"), finalUpdate("pending")}));
    EXPECT_EQ(taskCount(), 12u);
    EXPECT_FALSE(hasEnded(stream));
    EXPECT_TRUE(log.lines(QStringLiteral("speech")).filter(QStringLiteral("error")).isEmpty());
}

TEST_F(LegacyTranscriberTest, TheFifthOtherErrorWithinTwentySecondsEndsTheStreamAndCancelsTheLastTask)
{
    const auto stream = start();
    // The four errors fall at 0, 4.9, 9.8 and 14.7 s, and the clock stands at 19.6 s for the
    // fifth, so the first is still inside the 20 s window.
    for (int i = 0; i < 4; ++i) {
        task()->sendResult(QStringLiteral("line %1").arg(i), false);
        task()->sendError(assistantDomain, 42);
        speech.clock.advanceSeconds(4.9);
    }
    EXPECT_FALSE(hasEnded(stream));
    auto updates = takeUpdates(stream);
    EXPECT_EQ(updates.size(), 8u); // each error ended its segment with the pending text as final
    EXPECT_EQ(updates.back(), finalUpdate("line 3"));
    const auto last = task();
    last->sendResult(QStringLiteral("lost"), false);
    // Errors are counted together whatever their domain or code. This fifth one ends the stream
    // with an error, so the pending text stays a partial and gets no final, unlike after the four
    // before it.
    last->sendError(QStringLiteral("OtherDomain"), 7);
    EXPECT_EQ(takeUpdates(stream), Updates{partialUpdate("lost")});
    try {
        // Called for its exception: hasEnded throws the error that the stream ended with.
        hasEnded(stream);
        FAIL() << "the stream must end with an error";
    } catch (const LegacyTranscriber::LegacyError &error) {
        EXPECT_EQ(error.kind(), LegacyTranscriber::LegacyError::Kind::unavailable);
    }
    EXPECT_TRUE(last->isCancelled());
    EXPECT_TRUE(last->request()->isAudioEnded());
    const QStringList warnings = log.lines(QStringLiteral("speech")).filter(QStringLiteral("WARN"));
    EXPECT_EQ(warnings.size(), 5);
    EXPECT_EQ(warnings.front(), QStringLiteral("WARN classic recognizer error kAFAssistantErrorDomain 42"));
    EXPECT_EQ(warnings.back(), QStringLiteral("WARN classic recognizer error OtherDomain 7"));
    // The monitor goes on until stop; what it begins reports nowhere.
    speech.clock.advanceSeconds(50);
    task()->sendResult(QStringLiteral("nobody listens"), true);
    // TearDown will call stop once more, so a repeated stop must complete as well.
    await(transcriber->stop());
}

TEST_F(LegacyTranscriberTest, AnErrorTwentySecondsAfterAnEarlierOneNoLongerCountsIt)
{
    const auto stream = start();
    task()->sendError(QStringLiteral("D"), 1);
    // The first error is now exactly 20 s old and has left the window. The four errors in the loop
    // therefore count as four, and just the one after them is the fifth; were the old one still
    // counted, the loop itself would end the stream.
    speech.clock.advanceSeconds(20);
    for (int i = 0; i < 4; ++i)
        task()->sendError(QStringLiteral("D"), 1);
    EXPECT_FALSE(hasEnded(stream));
    task()->sendError(QStringLiteral("D"), 1);
    EXPECT_THROW(hasEnded(stream), LegacyTranscriber::LegacyError);
}

TEST_F(LegacyTranscriberTest, StopReportsPendingTextAsFinalAndEndsTheStream)
{
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        FakeSpeech local;
        local.classic.setRecognizer(english, {});
        auto legacy = std::make_shared<LegacyTranscriber>(AppLanguage::english, local.environment());
        const auto stream = await(legacy->start());
        const auto running = local.classic.lastTask();
        if (pending)
            running->sendResult(QStringLiteral("last words"), false);
        await(legacy->stop());
        auto updates = takeUpdates(stream);
        if (pending)
            EXPECT_EQ(updates, (Updates{partialUpdate("last words"), finalUpdate("last words")}));
        else
            EXPECT_TRUE(updates.empty());
        EXPECT_TRUE(hasEnded(stream));
        EXPECT_TRUE(running->isCancelled());
        EXPECT_TRUE(running->request()->isAudioEnded());
        // Nothing begins after stop, neither from the monitor nor from a late result.
        running->sendResult(QStringLiteral("late"), true);
        local.clock.advanceSeconds(60);
        EXPECT_EQ(local.classic.tasks().size(), 1u);
        EXPECT_EQ(local.clock.pendingTimers(), 0u);
    }
}

TEST_F(LegacyTranscriberTest, ProbesAskAFreshRecognizer)
{
    // Taken once, before the Japanese recognizer is scripted. The later probes through the same
    // environment see the new script, so a probe's answer must not be remembered.
    const auto env = speech.environment();
    EXPECT_TRUE(LegacyTranscriber::isAvailable(AppLanguage::english, env));
    EXPECT_TRUE(LegacyTranscriber::supportsOnDevice(AppLanguage::english, env));
    EXPECT_FALSE(LegacyTranscriber::hasRecognizer(AppLanguage::japanese, env));
    EXPECT_FALSE(LegacyTranscriber::isAvailable(AppLanguage::japanese, env));
    speech.classic.setRecognizer(QStringLiteral("ja-JP"), {false, false});
    EXPECT_TRUE(LegacyTranscriber::hasRecognizer(AppLanguage::japanese, env));
    // Having a recognizer and being able to use it now are separate answers: the script {false,
    // false} makes the first probe true and this one false.
    EXPECT_FALSE(LegacyTranscriber::isAvailable(AppLanguage::japanese, env));
    EXPECT_FALSE(LegacyTranscriber::supportsOnDevice(AppLanguage::japanese, env));
}
