// A store that cannot take every write: a change the store refuses, a meeting deleted behind the context's back,
// a read-only folder and a full disk. Real SQLite files throughout; the disks are small tmpfs mounts.
#include "engine/model/ModelContext.h"

#include "core/AppError.h"
#include "engine/model/StoreFixture.h"
#include "support/ScratchMount.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::ScratchMount;

namespace {

class StoreTroubleTest : public StoreFixture {
protected:
    std::unique_ptr<ModelContext> openAt(const QString &file)
    {
        return ModelContext::open(file, {&m_clock, false, std::chrono::seconds(1)});
    }

    static qint64 count(const QString &file, const char *sql) { return SqliteDatabase(file).scalar(sql); }

    static int storeErrorsContaining(const QString &text)
    {
        const auto lines = AppLog::shared().memoryLines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QStringLiteral(" ERROR [store] ")) && line.contains(text);
        }));
    }
};

} // namespace

TEST_F(StoreTroubleTest, AChangeTheStoreRefusesIsDroppedAloneAndEveryOtherIsWritten)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context, t0, false);
    addLine(*context, meeting, 0, QStringLiteral("first"));
    context->save();
    // Another program makes the store refuse one line, whatever else is in the transaction.
    SqliteDatabase(path()).exec("CREATE TRIGGER refuse BEFORE INSERT ON meeting_line WHEN NEW.original = 'poison' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    addLine(*context, meeting, 1, QStringLiteral("second"));
    addLine(*context, meeting, 2, QStringLiteral("poison"));
    addLine(*context, meeting, 3, QStringLiteral("third"));
    meeting->setFinished(true);
    EXPECT_NO_THROW(context->save());
    EXPECT_FALSE(context->hasChanges()) << "the refused change does not wait for ever";
    EXPECT_EQ(storedLines(), 3);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original IN ('first', 'second', 'third')"), 3);
    EXPECT_EQ(storedCount("SELECT is_finished FROM meeting"), 1);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("could not save a meeting line insert; dropped it")), 1);
    const auto lines = AppLog::shared().memoryLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const QString &line) { return line.contains(QStringLiteral("poison")); }))
        << "the log never holds what was said";

    // Later lines are written as ever.
    addLine(*context, meeting, 4, QStringLiteral("fourth"));
    context->save();
    EXPECT_EQ(storedLines(), 4);
}

TEST_F(StoreTroubleTest, AMeetingDeletedByAnotherProgramStillGetsItsLaterLines)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context, t0, false);
    context->save();
    // What a second copy's closing of unfinished meetings did to a live meeting without lines.
    SqliteDatabase(path()).exec("PRAGMA foreign_keys = ON; DELETE FROM meeting");

    addLine(*context, meeting, 0, QStringLiteral("first"));
    EXPECT_NO_THROW(context->save());
    addLine(*context, meeting, 1, QStringLiteral("second"));
    meeting->setFinished(true);
    EXPECT_NO_THROW(context->save());
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedCount("SELECT id FROM meeting"), meeting->persistentID());
    EXPECT_EQ(storedLines(), 2);
}

TEST_F(StoreTroubleTest, IdentifiersComeFromTheStoreAtInsert)
{
    auto context = openStore();
    makeMeeting(*context);
    context->save();
    // Another program wrote rows after this context opened the file.
    SqliteDatabase(path()).exec("INSERT INTO meeting (id, started_at, duration, source_code, target_code) "
                                "VALUES (2, 0, 1, 'en', 'ja'), (3, 0, 1, 'en', 'ja');"
                                "INSERT INTO meeting_line (id, meeting_id, line_index, original, translation, is_mine) "
                                "VALUES (7, 2, 0, '', '', 0)");
    auto meeting = makeMeeting(*context);
    auto line = addLine(*context, meeting, 0);
    EXPECT_EQ(meeting->persistentID(), 4);
    EXPECT_EQ(line->persistentID(), 8);
    EXPECT_NO_THROW(context->save());
    EXPECT_EQ(storedMeetings(), 4);
    EXPECT_EQ(storedLines(), 2);
}

TEST_F(StoreTroubleTest, AReadOnlyFolderOpensTheStoreReadOnlyAndKeepsThisRunInMemory)
{
    ScratchMount disk(4 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    const QString file = disk.filePath(QStringLiteral("meetings.sqlite"));
    {
        auto context = openAt(file);
        addLine(*context, makeMeeting(*context), 0);
        context->save();
    }
    ASSERT_TRUE(disk.remountReadOnly());

    auto context = openAt(file);
    EXPECT_TRUE(context->isReadOnly());
    EXPECT_FALSE(context->isInMemory());
    EXPECT_EQ(context->trouble(), StoreTrouble::readOnly);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("opened it read-only")), 1);
    const auto listed = context->fetch(MeetingQuery::all());
    ASSERT_EQ(listed.size(), 1u) << "the meetings on disk are listed";
    EXPECT_EQ(listed[0]->lines().size(), 1u);

    QSignalSpy found(context.get(), &ModelContext::troubleFound);
    makeMeeting(*context, t0.addSecs(60));
    EXPECT_THROW(context->save(), core::PlatformError);
    EXPECT_EQ(context->fetch(MeetingQuery::all()).size(), 2u) << "this run's meeting is kept in memory";
    EXPECT_EQ(found.count(), 0) << "known since the open";
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("opened it read-only")), 1);
}

TEST_F(StoreTroubleTest, AFullDiskKeepsTheChangesTellsOnceAndWritesThemWhenThereIsRoomAgain)
{
    ScratchMount disk(2 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    const QString file = disk.filePath(QStringLiteral("meetings.sqlite"));
    auto context = openAt(file);
    auto meeting = makeMeeting(*context, t0, false);
    context->save();
    ASSERT_GT(disk.fill(QStringLiteral("filler")), 0);

    QSignalSpy found(context.get(), &ModelContext::troubleFound);
    const QString text(2000, QLatin1Char('x'));
    for (int i = 0; i < 100; ++i)
        addLine(*context, meeting, i, text);
    EXPECT_THROW(context->save(), core::PlatformError);
    addLine(*context, meeting, 100, text);
    EXPECT_THROW(context->save(), core::PlatformError);
    ASSERT_EQ(found.count(), 1) << "told once";
    EXPECT_EQ(found.at(0).at(0).value<StoreTrouble>(), StoreTrouble::diskFull);
    EXPECT_EQ(context->trouble(), StoreTrouble::diskFull);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("cannot be saved: the disk is full")), 1);
    EXPECT_EQ(context->fetch(MeetingQuery::all()).front()->lines().size(), 101u);

    QFile::remove(disk.filePath(QStringLiteral("filler")));
    context->save();
    EXPECT_FALSE(context->trouble());
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 101);
}
