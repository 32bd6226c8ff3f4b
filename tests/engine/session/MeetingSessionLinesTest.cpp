// While a meeting runs: recognition results become lines, final lines are stored at once, every change is
// translated by the channel's pump, and the capture callbacks feed the recognizer and the level.
#include "SessionFixture.h"

#include <QMetaMethod>

using namespace testing_support;

namespace {

class MeetingSessionLinesTest : public SessionFixture {
protected:
    // Searches the running meeting's record by the index stored in each line, not by position, and
    // gives null when no line has it. It reads session->record(), so a meeting must have been
    // started.
    std::shared_ptr<MeetingLine> storedLine(int index)
    {
        for (const auto &line : session->record()->lines())
            if (line->index() == index)
                return line;
        return nullptr;
    }
};

} // namespace

TEST_F(MeetingSessionLinesTest, BlankResultsMakeNoLine)
{
    start();
    parts.transcriber(0).sendPartial(QStringLiteral("  \n\t "));
    parts.transcriber(0).sendFinal(QStringLiteral("\n"));
    drainEvents();
    EXPECT_TRUE(session->lines().isEmpty());
    // Blank text does not count as the first text of a meeting either, so nothing is logged for
    // speech.
    EXPECT_TRUE(logged("speech").isEmpty());
    EXPECT_EQ(parts.translation->counters().translations, 0);
}

TEST_F(MeetingSessionLinesTest, PartialsAndTheirFinalMakeOneStoredLineTranslatedOnce)
{
    start();
    parts.transcriber(0).sendPartial(QStringLiteral("今日は"));
    parts.transcriber(0).sendPartial(QStringLiteral("今日は会議"));
    // The spaces and the newline around the final text are trimmed before it reaches the line, the
    // translator and the store.
    parts.transcriber(0).sendFinal(QStringLiteral("  今日は会議です。\n"));
    drainEvents();

    ASSERT_EQ(session->lines().size(), 1);
    const auto line = session->lines()[0];
    EXPECT_EQ(line.original, "今日は会議です。");
    EXPECT_TRUE(line.isFinal);
    EXPECT_FALSE(line.isMine);
    EXPECT_EQ(line.timestamp, parts.clock.now());
    // The pump ran after all three: only the final text was translated.
    EXPECT_EQ(parts.translation->counters().translations, 1);
    EXPECT_EQ(line.translation, translated(line.original));
    ASSERT_EQ(session->record()->lines().size(), 1u);
    const auto stored = storedLine(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->original(), line.original);
    EXPECT_EQ(stored->translation(), line.translation) << "the translation reaches the stored line";
    EXPECT_EQ(stored->timestamp(), line.timestamp);
    // The line is stored before its translation exists, so the translation is a second write. No
    // pending changes here means that both were saved.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(MeetingSessionLinesTest, EachUpdateNamesItsRowAndFieldsOnceAndOnlyTheNextStartResetsTheList)
{
    // The lines are announced by these three signals alone: a view follows them row by row.
    QStringList lineSignals;
    const QMetaObject &meta = *session->metaObject();
    // Counting from QObject's own method count skips the inherited methods. A further signal whose
    // name begins with "line" would make the comparison below fail, since views would have to
    // follow it too.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal && meta.method(i).name().startsWith("line"))
            lineSignals << QString::fromLatin1(meta.method(i).name());
    }
    // Sorted so that the order of declaration in the class does not matter.
    lineSignals.sort();
    EXPECT_EQ(lineSignals, (QStringList{"lineAppended", "lineChanged", "linesReset"}));

    QStringList notes;
    QObject::connect(session.get(), &MeetingSession::lineAppended, [&](int row) { notes << QStringLiteral("append %1").arg(row); });
    QObject::connect(session.get(), &MeetingSession::lineChanged, [&](int row, MeetingSession::LineFields fields) {
        notes << QStringLiteral("change %1 %2").arg(row).arg(fields.toInt());
    });
    QObject::connect(session.get(), &MeetingSession::linesReset, [&] { notes << QStringLiteral("reset"); });
    start();
    // The partial appends row 0, and its final changes text and finality in one signal, 1 + 4 = 5.
    // Both arrive before the events are drained, so a single translation follows as 2. The later
    // partial "two" appends row 1 and gets its own 2.
    parts.transcriber(0).sendPartial(QStringLiteral("one"));
    parts.transcriber(0).sendFinal(QStringLiteral("one."));
    drainEvents();
    parts.transcriber(0).sendPartial(QStringLiteral("two"));
    drainEvents();
    // original = 1, translation = 2, isFinal = 4
    EXPECT_EQ(notes, (QStringList{"append 0", "change 0 5", "change 0 2", "append 1", "change 1 2"}));

    // Lines stay in the list after a stop, and the next start clears them with one reset. The
    // second meeting makes no lines, so the third start has nothing to clear and stays silent.
    stopMeeting();
    notes.clear();
    start();
    EXPECT_EQ(notes, (QStringList{"reset"}));
    stopMeeting();
    notes.clear();
    start();
    EXPECT_EQ(notes, QStringList()) << "an empty list is not emptied again";
}

TEST_F(MeetingSessionLinesTest, AnEmptyFinalLeavesTheLinePartialAndTheNextTextContinuesIt)
{
    start();
    parts.transcriber(0).sendPartial(QStringLiteral("so the plan"));
    // A blank final does not close the open line. It stays partial with its text, and since only
    // final lines are stored, the record is still empty.
    parts.transcriber(0).sendFinal(QStringLiteral(" "));
    drainEvents();
    ASSERT_EQ(session->lines().size(), 1);
    EXPECT_FALSE(session->lines()[0].isFinal);
    EXPECT_TRUE(session->record()->lines().empty());

    // This goes into the same row 0 and closes it. Only then does the next partial open row 1.
    parts.transcriber(0).sendFinal(QStringLiteral("so the plan is fine"));
    parts.transcriber(0).sendPartial(QStringLiteral("next"));
    drainEvents();
    ASSERT_EQ(session->lines().size(), 2);
    EXPECT_EQ(session->lines()[0].original, "so the plan is fine");
    EXPECT_TRUE(session->lines()[0].isFinal);
    EXPECT_EQ(session->lines()[1].original, "next");
    EXPECT_EQ(session->previousLine(), session->lines()[0]);
}

TEST_F(MeetingSessionLinesTest, TextThatArrivesDuringATranslationIsTranslatedAgain)
{
    start();
    // The closed gate holds the translation of "one" in flight, so the line can change underneath
    // it.
    parts.translation->translationGate().close();
    parts.transcriber(0).sendPartial(QStringLiteral("one"));
    drainEvents();
    // "one" is being translated; the line changes and becomes final meanwhile.
    parts.transcriber(0).sendFinal(QStringLiteral("one two"));
    drainEvents();
    // The final line is already stored, with an empty translation, while the translator is still
    // busy.
    EXPECT_EQ(storedLine(0)->translation(), "");
    parts.translation->translationGate().open();
    drainEvents();
    // One call for "one" and one for "one two". The outdated result must not remain in the line or
    // in the store.
    EXPECT_EQ(parts.translation->counters().translations, 2);
    EXPECT_EQ(session->lines()[0].translation, translated(QStringLiteral("one two")));
    EXPECT_EQ(storedLine(0)->translation(), translated(QStringLiteral("one two")));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(MeetingSessionLinesTest, FailedTranslationsAreCountedAndLoggedOncePerMeeting)
{
    for (const char *text : {"a", "b", "c"})
        parts.translation->failTranslationsOf(QString::fromUtf8(text));
    for (int meeting = 0; meeting < 2; ++meeting) {
        SCOPED_TRACE(meeting);
        start();
        for (const char *text : {"a", "b", "c"}) {
            // Each start takes a new transcriber, so the number of the meeting is also the index
            // of its transcriber.
            parts.transcriber(meeting).sendFinal(QString::fromUtf8(text));
            drainEvents();
        }
        // The count starts afresh with each meeting: it is 3 again in the second one, not 6.
        EXPECT_EQ(session->translationFailures(), 3);
        EXPECT_EQ(session->phase(), Phase::running);
        EXPECT_EQ(session->lines()[2].translation, "");
        stopMeeting();
        EXPECT_TRUE(logged("meeting").contains("INFO stop requested: lines=3, translationFailures=3"));
        // The log spans both meetings while only the first of three failures in each is written,
        // so one entry is expected after the first meeting and two after the second.
        EXPECT_EQ(logged("translation").filter(QStringLiteral("ERROR translate failed: ")).size(), meeting + 1);
        EXPECT_FALSE(session->errorMessage());
    }
}

TEST_F(MeetingSessionLinesTest, ALineOfTheLastMeetingThatFailsLaterIsNotTheNextMeetingsFailure)
{
    for (const char *text : {"last", "next"})
        parts.translation->failTranslationsOf(QString::fromUtf8(text));
    start();
    parts.translation->translationGate().close();
    parts.transcriber(0).sendFinal(QStringLiteral("last"));
    drainEvents();
    stopMeeting(); // gives up waiting for the translation held at the gate
    start();
    // Opened only after the second start, so the failure of "last" arrives while another meeting
    // is running. It must neither raise that meeting's count nor use up its one log entry.
    parts.translation->translationGate().open();
    drainEvents();
    EXPECT_EQ(session->translationFailures(), 0);
    EXPECT_TRUE(logged("translation").isEmpty());

    // The next meeting's own first failure is its first, and it is logged.
    parts.transcriber(1).sendFinal(QStringLiteral("next"));
    drainEvents();
    EXPECT_EQ(session->translationFailures(), 1);
    EXPECT_EQ(logged("translation").filter(QStringLiteral("ERROR translate failed: ")).size(), 1);
}

TEST_F(MeetingSessionLinesTest, TwoWayLinesInterleaveInOrderOfArrival)
{
    start(AudioSource::both);
    parts.transcriber(0).sendPartial(QStringLiteral("Shall we"));
    drainEvents();
    parts.transcriber(1).sendFinal(QStringLiteral("Yes please"));
    drainEvents();
    // Each channel keeps its own open line: this final closes row 0 although row 1 from the other
    // channel already follows it.
    parts.transcriber(0).sendFinal(QStringLiteral("Shall we start"));
    // This channel's previous line is final, so the text opens row 2.
    parts.transcriber(1).sendFinal(QStringLiteral("Go ahead"));
    drainEvents();

    const QStringList expected{"Shall we start", "Yes please", "Go ahead"};
    ASSERT_EQ(session->lines().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &line = session->lines()[i];
        EXPECT_EQ(line.original, expected[i]);
        // Row 0 came from channel 0, rows 1 and 2 from channel 1, whose lines are marked as mine.
        EXPECT_EQ(line.isMine, i > 0);
        EXPECT_EQ(line.translation, line.isMine ? translated(line.original, "ja") : translated(line.original, "en"));
        const auto stored = storedLine(i);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->original(), line.original);
        EXPECT_EQ(stored->isMine(), line.isMine);
    }
}

TEST_F(MeetingSessionLinesTest, ALateTranslationAfterTheNextStartIsDropped)
{
    start();
    parts.translation->translationGate().close();
    parts.transcriber(0).sendFinal(QStringLiteral("old line"));
    drainEvents();
    stopMeeting();
    start();
    // The new line takes row 0, the same row the old line had. A late result matched by row alone
    // would land on the wrong text.
    parts.transcriber(1).sendPartial(QStringLiteral("new line"));
    drainEvents();
    parts.translation->translationGate().open();
    drainEvents();
    ASSERT_EQ(session->lines().size(), 1);
    EXPECT_EQ(session->lines()[0].original, "new line");
    EXPECT_EQ(session->lines()[0].translation, translated(QStringLiteral("new line")));
}

TEST_F(MeetingSessionLinesTest, PreviousLineIsTheOneBeforeTheNewest)
{
    EXPECT_FALSE(session->previousLine());
    start();
    parts.transcriber(0).sendFinal(QStringLiteral("first"));
    drainEvents();
    EXPECT_FALSE(session->previousLine());
    parts.transcriber(0).sendPartial(QStringLiteral("second"));
    drainEvents();
    ASSERT_TRUE(session->previousLine());
    EXPECT_EQ(session->previousLine()->original, "first");
}

TEST_F(MeetingSessionLinesTest, TheLevelIsUpdatedAtMostEvery66Milliseconds)
{
    // A loud buffer sets the level to 1; a silent one that passes the limiter lowers it by 40 %.
    start(AudioSource::both);
    // Draining after the buffer lets the level update reach the session before it is read. A
    // failed ASSERT leaves only this lambda, not the test.
    const auto deliver = [&](int channel, float amplitude) {
        ASSERT_EQ(parts.capture(channel).deliver(1, 1600, amplitude), 1);
        drainEvents();
    };
    deliver(0, 1.0f);
    EXPECT_FLOAT_EQ(session->level(), 1.0f);
    parts.clock.advance(std::chrono::milliseconds(50));
    deliver(0, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 1.0f) << "50 ms after the last update";
    parts.clock.advance(std::chrono::milliseconds(20));
    // The wait counts from the last update that passed, at 0 ms, not from the buffer skipped at 50
    // ms. The level falls to 1.0 * 0.6 = 0.6.
    deliver(1, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 0.6f) << "70 ms after it, from the other channel";
    parts.clock.advance(std::chrono::milliseconds(30));
    // Channel 0 last changed the level 100 ms ago, but channel 1 did so only 30 ms ago. With a
    // limiter per channel this buffer would have passed.
    deliver(0, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 0.6f) << "the channels share one limiter";
    parts.clock.advance(std::chrono::milliseconds(40));
    // 30 + 40 = 70 ms after channel 1's update, so the level falls again: 0.6 * 0.6 = 0.36.
    deliver(0, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 0.36f);
    // The limit itself: exactly 66 ms is not enough, a nanosecond more is.
    parts.clock.advance(std::chrono::milliseconds(66));
    deliver(0, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 0.36f);
    parts.clock.advance(std::chrono::nanoseconds(1));
    deliver(0, 0.0f);
    EXPECT_FLOAT_EQ(session->level(), 0.216f);
    // Every buffer reached its recognizer, limited or not.
    EXPECT_EQ(parts.transcriber(0).appendedBuffers(), 6);
    // Channel 0 delivered six buffers, of which three were skipped for the level, and channel 1
    // delivered one.
    EXPECT_EQ(parts.transcriber(1).appendedBuffers(), 1);
}

TEST_F(MeetingSessionLinesTest, TheCaptureCallbackHoldsTheRecognizerButNotTheSession)
{
    start();
    // Taken before the session is destroyed, so that the test can still deliver buffers through it
    // afterwards.
    auto capture = parts.captures[0].capture;
    session.reset();
    drainEvents();
    // The session is gone mid-meeting; its capture still hands buffers to the recognizer.
    EXPECT_EQ(capture->deliver(2), 2);
    // Runs whatever the two buffers queued. A callback that relied on the session would reach a
    // destroyed object here, while the recognizer must still be alive to count both buffers.
    drainEvents();
    EXPECT_EQ(parts.transcriber(0).appendedBuffers(), 2);
}
