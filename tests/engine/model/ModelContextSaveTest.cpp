/*
 * Covers how in-memory changes to meetings and lines reach the SQLite store. Changes gather in the
 * context until a save, whether called directly, started by the autosave timer or made at quit,
 * writes them together; a failed save leaves the store alone and keeps them for the next attempt.
 * The tests compare the context's own view with counts read from the database, and use a
 * controllable clock and a failure switch from the fixture in place of real waiting and disk
 * errors.
 */
#include "engine/model/ModelContext.h"

#include "core/AppError.h"
#include "engine/model/StoreFixture.h"
#include "support/EventLoop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using ModelContextSaveTest = StoreFixture;

TEST_F(ModelContextSaveTest, SavingWritesOnlyWhatChanged)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context, t0, false);
    std::vector<std::shared_ptr<MeetingLine>> lines;
    for (qint64 i = 0; i < 50; ++i)
        lines.push_back(addLine(*context, meeting, i));
    context->save();
    // The meeting and its 50 lines.
    EXPECT_EQ(context->rowsWrittenByLastSave(), 51);

    addLine(*context, meeting, 50);
    context->save();
    // Only the new line: gaining a line does not make the meeting's own row count as changed.
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);

    lines[7]->setTranslation(QStringLiteral("translated"));
    // Rows are counted, not edits. Two changes to one line before a save write it once, with the
    // last value.
    lines[7]->setTranslation(QStringLiteral("translated again"));
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);

    lines[8]->setOriginal(lines[8]->original()); // the same value is no change
    EXPECT_FALSE(context->hasChanges());
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 0);

    // Two properties of the same meeting likewise cost a single row.
    meeting->setFinished(true);
    meeting->setDuration(42);
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE translation = 'translated again'"), 1);
    EXPECT_EQ(storedCount("SELECT is_finished FROM meeting"), 1);
}

TEST_F(ModelContextSaveTest, AFailedSaveLeavesTheStoreAsItWas)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto line = addLine(*context, meeting, 0, QStringLiteral("before"));
    context->save();

    // Queues one change of each kind, a new meeting, a new line, an edited line and a removal, so
    // that a save applied only in part would show in the counts below.
    auto doomed = makeMeeting(*context);
    addLine(*context, meeting, 1);
    line->setOriginal(QStringLiteral("after"));
    context->remove(meeting);
    failing.failsSaves = true;
    EXPECT_THROW(context->save(), core::PlatformError);
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original = 'before'"), 1);

    // The changes wait for the next save.
    EXPECT_TRUE(context->hasChanges());
    failing.failsSaves = false;
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
    // The one meeting left is the one added before the failure. Removing the other also took its
    // stored line and the line that had never been saved.
    EXPECT_EQ(storedCount("SELECT id FROM meeting"), doomed->persistentID());
    EXPECT_EQ(storedLines(), 0);
}

TEST_F(ModelContextSaveTest, ASaveBlockedByAnotherWriterFailsAndKeepsItsChanges)
{
    auto context = openStore();
    makeMeeting(*context);
    SqliteDatabase other(path());
    // Takes SQLite's write lock at once, without writing anything, and holds it until the
    // rollback.
    other.exec("BEGIN IMMEDIATE");
    try {
        context->save();
        ADD_FAILURE() << "the save should have failed";
    } catch (const core::PlatformError &error) {
        EXPECT_EQ(error.domain(), "SQLite");
        // SQLite may report an extended code; its low byte is the primary one.
        EXPECT_EQ(error.code() & 0xff, 5); // SQLITE_BUSY, at once: the main thread never waits for a lock
    }
    other.exec("ROLLBACK");
    // The same context saves the meeting once the lock is gone, so the failed attempt lost
    // nothing.
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
}

TEST_F(ModelContextSaveTest, ChangedIsSentOnceAfterABurst)
{
    auto context = openStore();
    QSignalSpy changed(context.get(), &ModelContext::changed);
    auto meeting = makeMeeting(*context);
    addLine(*context, meeting, 0);
    meeting->setDuration(3);
    EXPECT_EQ(changed.count(), 0); // sent from the event loop, not inside the caller
    // Runs the queued delivery. Adding a meeting, adding a line and setting its duration were
    // three changes, but one signal covers them.
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 1);

    context->save();
    // The duration is already 3, so nothing changes.
    meeting->setDuration(3);
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 1); // neither a save nor an equal value is a change

    context->remove(meeting);
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ModelContextSaveTest, AutosaveCoalescesChangesAndTheQuitSavesTheRest)
{
    auto context = openStore(true);
    auto meeting = makeMeeting(*context);
    m_clock.advanceSeconds(0.5);
    addLine(*context, meeting, 0);
    m_clock.advanceSeconds(0.4);
    // Only 0.9 seconds have passed since the first change.
    EXPECT_EQ(storedMeetings(), 0);
    // The second change did not restart the delay; otherwise the save would come at 1.5 seconds.
    // Both objects go out in this one save.
    m_clock.advanceSeconds(0.1); // one second after the first change
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(context->rowsWrittenByLastSave(), 2);
    // With nothing left to save no timer runs; the next change starts one again.
    EXPECT_EQ(m_clock.pendingTimers(), 0u);

    addLine(*context, meeting, 1);
    EXPECT_EQ(m_clock.pendingTimers(), 1u);
    // Saves without waiting for the timer and cancels it, so that it cannot fire later.
    context->saveBeforeQuit();
    EXPECT_EQ(storedLines(), 2);
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
}

TEST_F(ModelContextSaveTest, AFailedAutosaveIsLoggedAndRetriedByTheNextSave)
{
    auto context = openStore(true);
    makeMeeting(*context);
    failing.failsSaves = true;
    // The autosave runs from the timer, with no caller to catch an error, so the failure goes to
    // the log instead.
    m_clock.advanceSeconds(1);
    EXPECT_EQ(storedMeetings(), 0);
    EXPECT_TRUE(loggedStoreError(QStringLiteral("the meetings of this run cannot be saved: the disk could not be written")));
    failing.failsSaves = false;
    context->saveBeforeQuit();
    EXPECT_EQ(storedMeetings(), 1);
}

TEST_F(ModelContextSaveTest, ASavedLineSurvivesTheProcessBeingKilled)
{
    // The child stores one line the way a meeting does (insert, save) and is killed at once.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto context = ModelContext::open(path(), {&m_clock, false, std::chrono::seconds(1)});
        auto meeting = makeMeeting(*context, t0, false);
        addLine(*context, meeting, 0, QStringLiteral("kept"));
        context->save();
        // Exists only in the child's memory, so it must be missing afterwards.
        addLine(*context, meeting, 1, QStringLiteral("never saved"));
        // SIGKILL cannot be caught: no destructor, flush or quit save runs. Should it fail to end
        // the child, _exit() gives a normal exit and the WIFSIGNALED check fails.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto context = openStore();
    // The meeting was stored as unfinished, so this query is what finds it after the crash.
    const auto open = context->fetch(MeetingQuery::unfinished());
    ASSERT_EQ(open.size(), 1u);
    const auto lines = open[0]->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->original(), "kept");
    SqliteDatabase check(path());
    SqliteStatement integrity = check.prepare("PRAGMA integrity_check");
    // A sound database answers with the single row "ok".
    ASSERT_TRUE(integrity.step());
    EXPECT_EQ(integrity.text(0), "ok");
    EXPECT_FALSE(check.prepare("PRAGMA foreign_key_check").step());
}
