// Stop: the teardown, the drain watchdog, the wait for translations, the closing of the record, and the end of
// a meeting by a failing recognizer.
#include "SessionFixture.h"

using namespace testing_support;

namespace {

class MeetingSessionStopTest : public SessionFixture {
protected:
    // The stored lines of the one meeting in the store, in index order.
    std::vector<std::shared_ptr<MeetingLine>> storedLines()
    {
        const auto meetings = storedMeetings();
        if (meetings.size() != 1) {
            ADD_FAILURE() << meetings.size() << " meetings stored";
            return {};
        }
        return meetings[0]->sortedLines();
    }

    static QStringList originals(const std::vector<std::shared_ptr<MeetingLine>> &lines)
    {
        QStringList texts;
        for (const auto &line : lines)
            texts.append(line->original());
        return texts;
    }
};

} // namespace

TEST_F(MeetingSessionStopTest, StopStoresWhatIsLeftAndClosesTheRecord)
{
    start(AudioSource::system, AppLanguage::english, AppLanguage::english);
    const auto record = session->record();
    parts.clock.advanceSeconds(1);
    parts.transcriber(0).sendFinal(QStringLiteral("Good morning."));
    // A recognizer that ends without finishing its last line: the line stays partial and is stored as it is.
    parts.transcriber(0).setOnStop(FakeTranscriber::OnStop::endStream);
    parts.transcriber(0).sendPartial(QStringLiteral("Shall we"));
    drainEvents();
    parts.clock.advanceSeconds(3.5);
    stopMeeting();

    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(logged("meeting").mid(2), (QStringList{"INFO stop requested: lines=2, translationFailures=0"}));
    EXPECT_EQ(logged("history"), QStringList{"INFO meeting closed: savedLines=2"});
    EXPECT_TRUE(record->isFinished());
    EXPECT_DOUBLE_EQ(record->duration(), 4.5);
    EXPECT_FALSE(context->hasChanges());
    const auto stored = storedLines();
    EXPECT_EQ(originals(stored), (QStringList{"Good morning.", "Shall we"}));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->index(), 1);
    EXPECT_EQ(stored[1]->translation(), "Shall we");

    // What Stop leaves: the lines, nothing else of the meeting.
    ASSERT_EQ(session->lines().size(), 2);
    EXPECT_FALSE(session->lines()[1].isFinal);
    EXPECT_EQ(session->channelCount(), 0);
    EXPECT_EQ(session->level(), 0);
    EXPECT_FALSE(session->startedAt());
    EXPECT_FALSE(session->record());
    EXPECT_FALSE(session->context());
}

TEST_F(MeetingSessionStopTest, AMeetingWithoutStoredLinesIsNotKept)
{
    // Stopped before anything was said: the record is deleted.
    start();
    stopMeeting();
    EXPECT_EQ(logged("history"), QStringList{"INFO meeting closed: savedLines=0"});
    EXPECT_TRUE(storedMeetings().empty());
    EXPECT_FALSE(context->hasChanges());

    // Started without a context: the meeting runs, and nothing is stored or logged at its end.
    start(AudioSource::system, AppLanguage::japanese, AppLanguage::english, false);
    parts.transcriber(1).sendFinal(QStringLiteral("こんにちは"));
    drainEvents();
    stopMeeting();
    EXPECT_EQ(session->lines().size(), 1);
    EXPECT_EQ(session->lines()[0].translation, translated(QStringLiteral("こんにちは")));
    EXPECT_EQ(logged("history").size(), 1);
    EXPECT_TRUE(storedMeetings().empty());
}

TEST_F(MeetingSessionStopTest, AConsumerThatNeverEndsIsCancelledAfterTwoSeconds)
{
    start();
    parts.transcriber(0).setOnStop(FakeTranscriber::OnStop::leaveStreamOpen);
    parts.transcriber(0).sendPartial(QStringLiteral("still talking"));
    drainEvents();
    expectStopTakes(2);
    EXPECT_EQ(originals(storedLines()), QStringList{"still talking"});

    // Results the cancelled consumer did not take are dropped.
    parts.transcriber(0).sendFinal(QStringLiteral("too late"));
    drainEvents();
    EXPECT_EQ(session->lines().size(), 1);
}

TEST_F(MeetingSessionStopTest, ATranslationThatNeverEndsHoldsStopForAboutTwoSeconds)
{
    start();
    parts.translation->translationGate().close();
    parts.transcriber(0).sendFinal(QStringLiteral("slow"));
    drainEvents();
    // Twenty checks, 0.1 s apart.
    expectStopTakes(2);
    const auto stored = storedLines();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->translation(), "");

    // Arriving after Stop, the translation reaches the line but no longer the store.
    parts.translation->translationGate().open();
    drainEvents();
    EXPECT_EQ(session->lines()[0].translation, translated(QStringLiteral("slow")));
    EXPECT_EQ(stored[0]->translation(), "");
}

TEST_F(MeetingSessionStopTest, AFailingRecognizerEndsTheMeetingAsAStopWould)
{
    struct Case {
        const char *name;
        AudioSource audio;
        int failing;
    };
    for (const Case c : {Case{"one channel", AudioSource::system, 0}, Case{"two-way, computer audio", AudioSource::both, 0},
                         Case{"two-way, microphone", AudioSource::both, 1}}) {
        SCOPED_TRACE(c.name);
        FakeMeetingParts caseParts;
        MeetingSession caseSession(caseParts.environment());
        auto caseContext = ModelContext::inMemory({&caseParts.clock, false, std::chrono::seconds(1)});
        const LogWatch caseLog;
        await(caseSession.start(AppLanguage::japanese, AppLanguage::english, c.audio, caseContext.get()));
        const int channels = caseSession.channelCount();
        for (int i = 0; i < channels; ++i) {
            caseParts.transcribers[i]->sendFinal(QStringLiteral("final %1").arg(i));
            caseParts.transcribers[i]->sendPartial(QStringLiteral("partial %1").arg(i));
        }
        drainEvents();
        caseParts.transcribers[c.failing]->fail(platformError());
        // A Stop that waited for the failing consumer, on whose task it runs, would never end.
        drainEvents();
        for (int step = 0; step < 30 && caseSession.phase() != MeetingSession::Phase::idle; ++step)
            caseParts.clock.advance(MeetingSession::translationCheckInterval);

        EXPECT_EQ(caseSession.phase(), MeetingSession::Phase::idle);
        EXPECT_EQ(caseSession.errorMessage(), "No speech detected");
        EXPECT_EQ(caseLog.lines(QStringLiteral("meeting")).mid(2),
                  (QStringList{"ERROR recognition failed: " + core::describe(platformError()),
                               QStringLiteral("INFO stop requested: lines=%1, translationFailures=0").arg(2 * channels)}));
        // Every line is stored: the failing channel's partial one as it was, the other channel's finished by its
        // recognizer's stop and taken by its drained consumer.
        const auto meetings = caseContext->fetch(MeetingQuery::all());
        ASSERT_EQ(meetings.size(), 1u);
        EXPECT_TRUE(meetings[0]->isFinished());
        EXPECT_EQ(meetings[0]->lines().size(), static_cast<std::size_t>(2 * channels));
        for (const auto &line : caseSession.lines())
            EXPECT_EQ(line.isFinal, !line.original.startsWith(QStringLiteral("partial %1").arg(c.failing)));
        for (const auto &transcriber : caseParts.transcribers)
            EXPECT_EQ(transcriber->stopCount(), 1);
    }
}

TEST_F(MeetingSessionStopTest, ARecognitionFailureDuringStopIsIgnored)
{
    start(AudioSource::both);
    parts.transcriber(1).setOnStop(FakeTranscriber::OnStop::leaveStreamOpen);
    const auto stopping = beginStop();
    ASSERT_EQ(session->phase(), Phase::stopping);
    parts.transcriber(1).fail(platformError());
    drainEvents();
    EXPECT_TRUE(stopping.isFinished());
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_FALSE(session->errorMessage());
    EXPECT_EQ(logged("meeting").filter(QStringLiteral("recognition failed")).size(), 0);
}

TEST_F(MeetingSessionStopTest, AStreamThatEndsNormallyEndsOnlyItsConsumer)
{
    start(AudioSource::both);
    parts.transcriber(0).stream().finish();
    drainEvents();
    EXPECT_EQ(session->phase(), Phase::running);
    parts.transcriber(1).sendFinal(QStringLiteral("still heard"));
    drainEvents();
    EXPECT_EQ(session->lines().size(), 1);
    EXPECT_FALSE(session->errorMessage());
}
