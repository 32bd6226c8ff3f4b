#include "engine/model/ModelContext.h"

#include "engine/log/AppLog.h"

#include "core/AppError.h"
#include "engine/model/SqliteDatabase.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::ManualClock;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

class ModelContextTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("meetings.sqlite")); }

    std::unique_ptr<ModelContext> openStore(bool autosave = false)
    {
        return ModelContext::open(path(), {&m_clock, autosave, std::chrono::seconds(1)});
    }

    // What another connection reads from the file: only what was committed.
    qint64 storedCount(const char *sql) const { return SqliteDatabase(path()).scalar(sql); }
    qint64 storedLines() const { return storedCount("SELECT count(*) FROM meeting_line"); }
    qint64 storedMeetings() const { return storedCount("SELECT count(*) FROM meeting"); }

    static std::shared_ptr<Meeting> makeMeeting(ModelContext &context, QDateTime startedAt = t0, bool finished = true)
    {
        auto meeting = std::make_shared<Meeting>(startedAt, 0, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(finished);
        context.insert(meeting);
        return meeting;
    }

    static std::shared_ptr<MeetingLine> addLine(ModelContext &context, const std::shared_ptr<Meeting> &meeting,
                                                qint64 index, QString original = QStringLiteral("hello"))
    {
        auto line = std::make_shared<MeetingLine>(index, std::move(original), QString(), false, t0.addSecs(index));
        line->setMeeting(meeting);
        context.insert(line);
        return line;
    }

    QTemporaryDir m_dir;
    ManualClock m_clock{t0};
};

} // namespace

TEST_F(ModelContextTest, ReopenedStoreKeepsValuesAndRelationships)
{
    qint64 meetingID = 0;
    {
        auto context = openStore();
        EXPECT_FALSE(context->isInMemory());
        auto meeting = makeMeeting(*context, t0.addMSecs(123), false);
        meeting->setCloudID(Meeting::makeCloudID(t0));
        meeting->setDuration(61.25);
        meeting->setSyncedAt(t0.addDays(1));
        auto mine = std::make_shared<MeetingLine>(1, QStringLiteral("元気?"), QStringLiteral("ok?"), true, t0.addSecs(5));
        mine->setMeeting(meeting); // joins the context through its meeting
        addLine(*context, meeting, 0);
        makeMeeting(*context, t0.addDays(-1)); // a second meeting without lines
        context->save();
        meetingID = meeting->persistentID();
    }
    auto context = openStore();
    auto meeting = context->meeting(meetingID);
    ASSERT_NE(meeting, nullptr);
    EXPECT_EQ(meeting->startedAt(), t0.addMSecs(123));
    EXPECT_EQ(meeting->duration(), 61.25);
    EXPECT_EQ(meeting->sourceCode(), "ja");
    EXPECT_EQ(meeting->targetCode(), "en");
    EXPECT_EQ(meeting->cloudID(), "2026-03-14T09-00-00-000Z");
    EXPECT_EQ(meeting->syncedAt(), t0.addDays(1));
    EXPECT_FALSE(meeting->isFinished());
    const auto lines = meeting->sortedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->original(), "hello");
    EXPECT_EQ(lines[1]->original(), QString::fromUtf8("元気?"));
    EXPECT_EQ(lines[1]->translation(), "ok?");
    EXPECT_TRUE(lines[1]->isMine());
    EXPECT_EQ(lines[1]->timestamp(), t0.addSecs(5));
    EXPECT_EQ(lines[1]->meeting(), meeting);
    const auto all = context->fetch();
    ASSERT_EQ(all.size(), 2u);
    for (const auto &other : all) {
        if (other != meeting) {
            EXPECT_EQ(other->syncedAt(), std::nullopt);
            EXPECT_TRUE(other->lines().empty());
        }
    }
}

TEST_F(ModelContextTest, DeletingCascadesToLinesOnly)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto other = makeMeeting(*context);
    std::vector<std::shared_ptr<MeetingLine>> lines;
    for (qint64 i = 0; i < 3; ++i)
        lines.push_back(addLine(*context, meeting, i));
    addLine(*context, other, 0);
    context->save();
    ASSERT_EQ(storedLines(), 4);

    context->remove(lines[1]);
    context->save();
    EXPECT_EQ(storedLines(), 3);
    EXPECT_EQ(storedMeetings(), 2);
    EXPECT_EQ(meeting->lines().size(), 2u);
    EXPECT_TRUE(lines[1]->isDeleted());

    context->remove(meeting);
    EXPECT_TRUE(lines[0]->isDeleted()); // at once, in memory
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1); // only the other meeting's line is left
    EXPECT_EQ(context->meeting(meeting->persistentID()), nullptr);
}

TEST_F(ModelContextTest, CascadeReachesLinesOfMeetingsReadBackFromTheStore)
{
    std::vector<qint64> ids;
    {
        auto context = openStore();
        for (int m = 0; m < 3; ++m) {
            auto meeting = makeMeeting(*context);
            for (qint64 i = 0; i < 3; ++i)
                addLine(*context, meeting, i);
            ids.push_back(meeting->persistentID());
        }
        context->save();
    }
    auto context = openStore();
    // One meeting whose lines were never read, one whose lines are held, one with a line added since.
    auto unread = context->meeting(ids[0]);
    auto read = context->meeting(ids[1]);
    const auto held = read->lines();
    auto grown = context->meeting(ids[2]);
    auto unsaved = addLine(*context, grown, 3);
    for (const auto &meeting : {unread, read, grown})
        context->remove(meeting);
    EXPECT_TRUE(held[0]->isDeleted());
    EXPECT_TRUE(unsaved->isDeleted());
    context->save();
    EXPECT_EQ(storedLines(), 0);
    EXPECT_EQ(storedMeetings(), 0);
}

TEST_F(ModelContextTest, ALineMovedAwayIsNotTakenAlongByItsOldMeeting)
{
    auto context = openStore();
    auto first = makeMeeting(*context);
    auto second = makeMeeting(*context);
    auto moving = addLine(*context, first, 0);
    addLine(*context, first, 1);
    context->save();

    moving->setMeeting(second);
    context->remove(first);
    context->save();
    EXPECT_FALSE(moving->isDeleted());
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(storedCount("SELECT meeting_id FROM meeting_line"), second->persistentID());
}

TEST_F(ModelContextTest, FetchSeesUnsavedChanges)
{
    auto context = openStore();
    auto older = makeMeeting(*context, t0);
    auto unfinished = makeMeeting(*context, t0.addSecs(60), false);
    auto gone = makeMeeting(*context, t0.addSecs(120));
    context->save();

    auto fresh = makeMeeting(*context, t0.addSecs(30)); // unsaved insert
    context->remove(gone);                              // unsaved deletion
    auto finished = context->fetch(MeetingQuery::finishedNewestFirst());
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0], fresh);
    EXPECT_EQ(finished[1], older);

    unfinished->setFinished(true); // an unsaved change moves it between the two queries
    finished = context->fetch(MeetingQuery::finishedNewestFirst());
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0], unfinished);
    EXPECT_TRUE(context->fetch(MeetingQuery::unfinished()).empty());

    older->setFinished(false);
    const auto open = context->fetch(MeetingQuery::unfinished());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], older);
    EXPECT_EQ(context->fetch().size(), 3u);
}

TEST_F(ModelContextTest, RecordsKeepTheirIdentity)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    const qint64 id = meeting->persistentID();
    EXPECT_GT(id, 0);
    context->save();
    EXPECT_EQ(context->fetch().front(), meeting); // the same object, not a copy
    EXPECT_EQ(context->meeting(id), meeting);

    auto line = addLine(*context, meeting, 0);
    context->save();
    meeting.reset(); // nobody holds the meeting now; the line finds it again by identity
    auto again = line->meeting();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->persistentID(), id);
    EXPECT_EQ(again->lines().front(), line);
    EXPECT_EQ(context->meeting(id), again);

    // Identifiers are never given twice, also not after a deletion.
    context->remove(again);
    context->save();
    EXPECT_GT(makeMeeting(*context)->persistentID(), id);
}

TEST_F(ModelContextTest, SavingWritesOnlyWhatChanged)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context, t0, false);
    std::vector<std::shared_ptr<MeetingLine>> lines;
    for (qint64 i = 0; i < 50; ++i)
        lines.push_back(addLine(*context, meeting, i));
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 51);

    addLine(*context, meeting, 50);
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);

    lines[7]->setTranslation(QStringLiteral("translated"));
    lines[7]->setTranslation(QStringLiteral("translated again"));
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);

    lines[8]->setOriginal(lines[8]->original()); // the same value is no change
    EXPECT_FALSE(context->hasChanges());
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 0);

    meeting->setFinished(true);
    meeting->setDuration(42);
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 1);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE translation = 'translated again'"), 1);
    EXPECT_EQ(storedCount("SELECT is_finished FROM meeting"), 1);
}

TEST_F(ModelContextTest, AFailedSaveLeavesTheStoreAsItWas)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto line = addLine(*context, meeting, 0, QStringLiteral("before"));
    context->save();

    auto doomed = makeMeeting(*context);
    addLine(*context, meeting, 1);
    line->setOriginal(QStringLiteral("after"));
    context->remove(meeting);
    context->setFailsSaves(true);
    EXPECT_THROW(context->save(), core::PlatformError);
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original = 'before'"), 1);

    // The changes wait for the next save.
    EXPECT_TRUE(context->hasChanges());
    context->setFailsSaves(false);
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedCount("SELECT id FROM meeting"), doomed->persistentID());
    EXPECT_EQ(storedLines(), 0);
}

TEST_F(ModelContextTest, ASaveBlockedByAnotherWriterFailsAndKeepsItsChanges)
{
    auto context = openStore();
    makeMeeting(*context);
    SqliteDatabase other(path());
    other.exec("BEGIN IMMEDIATE");
    try {
        context->save();
        ADD_FAILURE() << "the save should have failed";
    } catch (const core::PlatformError &error) {
        EXPECT_EQ(error.domain(), "SQLite");
        EXPECT_EQ(error.code() & 0xff, 5); // SQLITE_BUSY, at once: the main thread never waits for a lock
    }
    other.exec("ROLLBACK");
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
}

TEST_F(ModelContextTest, FetchFailureHook)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    context->save();
    context->setFailsFetches(true);
    EXPECT_THROW(context->fetch(), core::PlatformError);
    EXPECT_EQ(context->meeting(meeting->persistentID()), meeting); // a live record needs no read
    context->setFailsFetches(false);
    EXPECT_EQ(context->fetch().size(), 1u);
}

TEST_F(ModelContextTest, ChangedIsSentOnceAfterABurst)
{
    auto context = openStore();
    QSignalSpy changed(context.get(), &ModelContext::changed);
    auto meeting = makeMeeting(*context);
    addLine(*context, meeting, 0);
    meeting->setDuration(3);
    EXPECT_EQ(changed.count(), 0); // sent from the event loop, not inside the caller
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 1);

    context->save();
    meeting->setDuration(3);
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 1); // neither a save nor an equal value is a change

    context->remove(meeting);
    testing_support::drainEvents();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ModelContextTest, AutosaveCoalescesChangesAndTheQuitSavesTheRest)
{
    auto context = openStore(true);
    auto meeting = makeMeeting(*context);
    m_clock.advanceSeconds(0.5);
    addLine(*context, meeting, 0);
    m_clock.advanceSeconds(0.4);
    EXPECT_EQ(storedMeetings(), 0);
    m_clock.advanceSeconds(0.1); // one second after the first change
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(context->rowsWrittenByLastSave(), 2);
    EXPECT_EQ(m_clock.pendingTimers(), 0u);

    addLine(*context, meeting, 1);
    EXPECT_EQ(m_clock.pendingTimers(), 1u);
    context->saveBeforeQuit();
    EXPECT_EQ(storedLines(), 2);
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
}

TEST_F(ModelContextTest, AFailedAutosaveIsLoggedAndRetriedByTheNextSave)
{
    auto context = openStore(true);
    makeMeeting(*context);
    context->setFailsSaves(true);
    m_clock.advanceSeconds(1);
    EXPECT_EQ(storedMeetings(), 0);
    EXPECT_TRUE(AppLog::shared().memoryLines().last().contains(QStringLiteral("ERROR [store] autosave failed")));
    context->setFailsSaves(false);
    context->saveBeforeQuit();
    EXPECT_EQ(storedMeetings(), 1);
}

TEST_F(ModelContextTest, ASavedLineSurvivesTheProcessBeingKilled)
{
    // The child stores one line the way a meeting does (insert, save) and is killed at once.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto context = ModelContext::open(path(), {&m_clock, false, std::chrono::seconds(1)});
        auto meeting = makeMeeting(*context, t0, false);
        addLine(*context, meeting, 0, QStringLiteral("kept"));
        context->save();
        addLine(*context, meeting, 1, QStringLiteral("never saved"));
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto context = openStore();
    const auto open = context->fetch(MeetingQuery::unfinished());
    ASSERT_EQ(open.size(), 1u);
    const auto lines = open[0]->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->original(), "kept");
}

TEST_F(ModelContextTest, InMemoryStoreWorksAlike)
{
    auto context = ModelContext::inMemory({&m_clock, false, std::chrono::seconds(1)});
    EXPECT_TRUE(context->isInMemory());
    auto meeting = makeMeeting(*context);
    addLine(*context, meeting, 0);
    context->save();
    EXPECT_EQ(context->rowsWrittenByLastSave(), 2);
    context->remove(meeting);
    context->save();
    EXPECT_TRUE(context->fetch().empty());
}

TEST_F(ModelContextTest, RecordsOutliveTheirContext)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto line = addLine(*context, meeting, 0);
    context.reset();
    meeting->setDuration(5); // no context left to tell
    EXPECT_EQ(line->meeting(), meeting);
    EXPECT_EQ(meeting->lines().size(), 1u);
}
