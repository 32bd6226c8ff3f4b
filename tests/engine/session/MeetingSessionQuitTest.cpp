// The end of a meeting when the application quits: as Stop, but within a bound, and closed on the spot when the
// parts do not answer in time.
#include "SessionFixture.h"

using namespace testing_support;

namespace {

// Runs stopForQuit() against fake parts and a fake clock, so waiting time passes only when a test
// advances it. A helper starts the quit as a task and returns its handle; the tests then move the
// clock, release held parts and compare the session, the stored record and the log. They cover
// parts that answer at once, parts that stay silent up to quitStopLimit, a quit that meets a Stop
// or a start already under way, and a session without a meeting.
class MeetingSessionQuitTest : public SessionFixture {
protected:
    // Spawned instead of awaited, so a test can look at the session while the quit still waits.
    // Draining the events runs the task up to its first wait on the clock.
    core::TaskHandle<void> beginStopForQuit()
    {
        auto stopping = core::spawn([this](core::CancelToken) { return session->stopForQuit(); });
        drainEvents();
        return stopping;
    }

    // Gives null unless exactly one meeting is stored. The EXPECT lets the test run on, so callers
    // have to assert the pointer before using it.
    std::shared_ptr<Meeting> onlyMeeting()
    {
        const auto meetings = storedMeetings();
        EXPECT_EQ(meetings.size(), 1u);
        return meetings.size() == 1 ? meetings[0] : nullptr;
    }

    static QStringList originals(const Meeting &meeting)
    {
        QStringList texts;
        for (const auto &line : meeting.sortedLines())
            texts.append(line->original());
        return texts;
    }
};

} // namespace

TEST_F(MeetingSessionQuitTest, ARunningMeetingEndsAsStopWouldWithTheLineBeingHeardMadeFinal)
{
    start(AudioSource::system, AppLanguage::english, AppLanguage::english);
    parts.clock.advanceSeconds(1);
    parts.transcriber(0).sendFinal(QStringLiteral("Good morning."));
    parts.transcriber(0).sendPartial(QStringLiteral("Shall we"));
    drainEvents();
    parts.clock.advanceSeconds(2);

    const auto stopping = beginStopForQuit();
    ASSERT_TRUE(stopping.isFinished()) << "the parts answered at once: no time needs to pass";
    EXPECT_EQ(session->phase(), Phase::idle);
    const auto meeting = onlyMeeting();
    ASSERT_TRUE(meeting);
    EXPECT_TRUE(meeting->isFinished());
    // One second before the sentence and two after it: 1 + 2 = 3, with the quit itself adding
    // none.
    EXPECT_DOUBLE_EQ(meeting->duration(), 3);
    EXPECT_EQ(originals(*meeting), (QStringList{"Good morning.", "Shall we"}));
    EXPECT_TRUE(session->lines().last().isFinal) << "the recognizer finished the line, as at Stop";
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(logged("history"), QStringList{"INFO meeting closed: savedLines=2"});
}

// Parts that do not answer: the meeting is closed on the spot when the bound has passed, never later.
TEST_F(MeetingSessionQuitTest, PartsThatDoNotAnswerAreNotWaitedForLongerThanTheBound)
{
    struct Case {
        const char *name;
        std::function<void(FakeMeetingParts &)> script;
    };
    const Case cases[] = {
        {"a recognizer that never finishes",
         [](FakeMeetingParts &p) { p.transcribers.back()->setOnStop(FakeTranscriber::OnStop::leaveStreamOpen); }},
        {"a translation that never ends", [](FakeMeetingParts &p) { p.translation->translationGate().close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // Kept here because the session lets go of its record when the quit closes it, and the
        // checks below still need it.
        const auto record = session->record();
        // The fake parts keep the transcribers of earlier rounds, so this round's is the newest
        // one.
        auto &transcriber = *parts.transcribers.back();
        parts.clock.advanceSeconds(1);
        c.script(parts);
        transcriber.sendFinal(QStringLiteral("first"));
        transcriber.sendPartial(QStringLiteral("being heard"));
        drainEvents();

        const auto stopping = beginStopForQuit();
        // Goes to 1 ms short of the bound, where the meeting must still be open; the next 1 ms
        // reaches it exactly, which pins the limit from both sides.
        parts.clock.advance(MeetingSession::quitStopLimit - std::chrono::milliseconds(1));
        EXPECT_FALSE(stopping.isFinished());
        EXPECT_FALSE(record->isFinished());
        parts.clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(stopping.isFinished());

        EXPECT_TRUE(record->isFinished());
        EXPECT_DOUBLE_EQ(record->duration(), 1 + std::chrono::duration<double>(MeetingSession::quitStopLimit).count());
        QStringList texts;
        for (const auto &line : record->sortedLines())
            texts.append(line->original());
        EXPECT_EQ(texts, (QStringList{"first", "being heard"}));
        EXPECT_FALSE(context->hasChanges());
        EXPECT_TRUE(logged("meeting").contains(
            QStringLiteral("WARN the meeting did not end within %1 ms of the quit: closed with its lines as they are")
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(MeetingSession::quitStopLimit).count())))
            << logged("meeting").join('\n').toStdString();
        EXPECT_EQ(session->record(), nullptr);

        // What the stop left under way finds the record closed and stores nothing more.
        parts.translation->translationGate().open();
        transcriber.sendFinal(QStringLiteral("too late"));
        // The stop itself goes on after the quit has returned. Fifty checks at 0.1 s give it 5 s,
        // more than the two seconds for a consumer and the two for translations that an ordinary
        // Stop may take.
        for (int step = 0; step < 50 && session->phase() != Phase::idle; ++step)
            parts.clock.advance(MeetingSession::translationCheckInterval);
        EXPECT_EQ(session->phase(), Phase::idle);
        EXPECT_EQ(record->sortedLines().size(), 2u);
        EXPECT_FALSE(context->hasChanges());
        for (const auto &meeting : storedMeetings())
            context->remove(meeting);
        context->save();
    }
}

TEST_F(MeetingSessionQuitTest, AStopUnderWayIsWaitedForAndAStartUnderWayIsStoppedOnceRunning)
{
    // The user's Stop is under way: the quit waits for it, it closes the record.
    start();
    parts.transcriber(0).sendFinal(QStringLiteral("first"));
    // Closed before the events are drained, so the user's Stop has a translation to wait for and
    // is still under way when the quit arrives.
    parts.translation->translationGate().close();
    parts.transcriber(0).sendFinal(QStringLiteral("second"));
    drainEvents();
    const auto userStop = beginStop();
    const auto quitStop = beginStopForQuit();
    parts.clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(quitStop.isFinished());
    parts.translation->translationGate().open();
    drainEvents();
    // Stop looks at open translations at intervals, so the opened gate is noticed at the next
    // check and not at once.
    parts.clock.advance(MeetingSession::translationCheckInterval);
    EXPECT_TRUE(userStop.isFinished());
    EXPECT_TRUE(quitStop.isFinished());
    ASSERT_TRUE(onlyMeeting());
    EXPECT_TRUE(onlyMeeting()->isFinished());
    // One entry for two stops: the quit did not close the record a second time.
    EXPECT_EQ(logged("history"), QStringList{"INFO meeting closed: savedLines=2"});

    // A start under way that comes through within the bound runs a meeting the quit then stops; the line that
    // came while it started is kept.
    parts.onCapture = [](FakeAudioCapture &capture, int) { capture.holdStart(); };
    const auto starting = beginStart(AudioSource::system);
    ASSERT_EQ(session->phase(), Phase::starting);
    const auto quitDuringStart = beginStopForQuit();
    parts.transcriber(1).sendFinal(QStringLiteral("third"));
    parts.clock.advance(std::chrono::milliseconds(500));
    parts.capture(1).releaseStart();
    drainEvents();
    for (int step = 0; step < 30 && !quitDuringStart.isFinished(); ++step)
        parts.clock.advance(MeetingSession::translationCheckInterval);
    EXPECT_TRUE(starting.isFinished());
    EXPECT_TRUE(quitDuringStart.isFinished());
    EXPECT_EQ(session->phase(), Phase::idle);
    // A meeting without stored lines is deleted when it closes, so a count of two also shows that
    // the third text was saved.
    EXPECT_EQ(storedMeetings().size(), 2u);
    for (const auto &meeting : storedMeetings())
        EXPECT_TRUE(meeting->isFinished());
}

TEST_F(MeetingSessionQuitTest, WithoutAMeetingTheQuitDoesNotWait)
{
    const auto idle = beginStopForQuit();
    EXPECT_TRUE(idle.isFinished());

    // A start that does not come through within the bound: nothing was stored, nothing is.
    parts.onTranscriber = [](FakeTranscriber &transcriber, int) { transcriber.holdStart(); };
    const auto starting = beginStart(AudioSource::system);
    const auto quitStop = beginStopForQuit();
    // The recognizer is never released, so the start is still held when the full bound has passed,
    // and the quit returns anyway.
    parts.clock.advance(MeetingSession::quitStopLimit);
    EXPECT_TRUE(quitStop.isFinished());
    EXPECT_TRUE(storedMeetings().empty());
    EXPECT_TRUE(logged("history").isEmpty());
}
