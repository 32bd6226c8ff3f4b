// A store that cannot take every write: a change the store refuses, a meeting deleted behind the context's back,
// a read-only folder and a full disk (with and without the journal files an earlier run left), a damaged file,
// a file deleted, moved or replaced while open. Real SQLite files throughout; the disks are small tmpfs mounts.
#include "engine/model/ModelContext.h"

#include "core/AppError.h"
#include "engine/model/StoreFixture.h"
#include "support/EventLoop.h"
#include "support/ScratchMount.h"
#include "support/speech/LogWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <string_view>

#include <gtest/gtest.h>

using testing_support::ScratchMount;

namespace {

// Gives the tests a store at a path of their choosing, a way to read it back from outside the
// context, and a count of what the store logged. Time comes from the fixture's m_clock, so a retry
// runs when a test advances the clock and not while it waits.
class StoreTroubleTest : public StoreFixture {
protected:
    // Read from default-constructed options rather than written out here, so the tests that
    // advance the clock by one retry follow the default if it changes.
    static inline const core::Duration retryInterval = ModelContext::Options().retryInterval;

    // Opens a store anywhere, for the tests whose file lives on a scratch mount or in a folder of
    // their own. The context gets the address of m_clock, so it must be gone before the fixture
    // is.
    std::unique_ptr<ModelContext> openAt(const QString &file)
    {
        return ModelContext::open(file, {&m_clock, false, std::chrono::seconds(1)});
    }

    // A store file on `disk` that holds one meeting with one line, closed again.
    QString storeWithOneMeeting(const ScratchMount &disk)
    {
        const QString file = disk.filePath(QStringLiteral("meetings.sqlite"));
        auto context = openAt(file);
        addLine(*context, makeMeeting(*context), 0);
        context->save();
        // The context is local to this method and closes the file on return. Callers rely on that:
        // they remount, fill or alter the disk next, and an open connection would still hold its
        // journal files.
        return file;
    }

    // Opens a connection of its own for the one query and closes it again, so the number is what
    // has been committed to the file, not what a context still holds in memory.
    static qint64 count(const QString &file, const char *sql) { return SqliteDatabase(file).scalar(sql); }

    // The store's ERROR lines of this test that contain `text`.
    int storeErrorsContaining(const QString &text) const
    {
        const auto lines = log.lines(QStringLiteral("store"));
        // The level has to stand at the start of the line, so a line of another level that merely
        // mentions an error is not counted.
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(QStringLiteral("ERROR ")) && line.contains(text);
        }));
    }

    // GoogleTest builds a new fixture object for each test, so the counts start again with each
    // one. Within a test they add up across its contexts.
    testing_support::LogWatch log;
};

} // namespace

// One save carries four inserts or updates that are fine and one that the trigger refuses.
// RAISE(ABORT) undoes the statement that fired it and leaves the transaction open, so the rest of
// the save can still be committed. The trigger is part of the schema and therefore binds the
// connection that was already open.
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
    // One line from the first save plus "second" and "third" from this one. The next query names
    // them, so a wrong set of three would not pass.
    EXPECT_EQ(storedLines(), 3);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original IN ('first', 'second', 'third')"), 3);
    EXPECT_EQ(storedCount("SELECT is_finished FROM meeting"), 1);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("could not save a meeting line insert; dropped it")), 1);
    // Searches the lines of the shared log rather than the store's errors alone, because text from
    // a meeting must not turn up under another category or level either.
    const auto lines = AppLog::shared().memoryLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const QString &line) { return line.contains(QStringLiteral("poison")); }))
        << "the log never holds what was said";

    // Later lines are written as ever.
    addLine(*context, meeting, 4, QStringLiteral("fourth"));
    context->save();
    EXPECT_EQ(storedLines(), 4);
}

// The context still holds a meeting whose row is gone, so an insert of a line would refer to
// nothing. Saving has to put the meeting back first and then the line, without an error reaching
// the caller.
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
    // The meeting returns under the identifier the object already has. A new one would leave the
    // object, and the lines that refer to it, pointing at another row.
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
    // Compared before the save below, so the objects know their identifiers by then.
    EXPECT_EQ(meeting->persistentID(), 4);
    EXPECT_EQ(line->persistentID(), 8);
    EXPECT_NO_THROW(context->save());
    // Meeting 1 from this context, 2 and 3 from the other program, and 4. The lines are 7 and 8.
    EXPECT_EQ(storedMeetings(), 4);
    EXPECT_EQ(storedLines(), 2);
}

TEST_F(StoreTroubleTest, AReadOnlyFolderOpensTheStoreReadOnlyAndWritesThisRunOnceItCanBeWritten)
{
    ScratchMount disk(4 << 20);
    // Mounting needs rights that not every machine grants, so the test is skipped there instead of
    // failing.
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    const QString file = storeWithOneMeeting(disk);
    // The store is closed by now, so the open below finds a file system that refuses all writes,
    // the journal files included.
    ASSERT_TRUE(disk.remount(true));

    auto context = openAt(file);
    EXPECT_TRUE(context->isReadOnly());
    EXPECT_FALSE(context->isInMemory());
    EXPECT_EQ(context->trouble(), StoreTrouble::readOnly);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("opened it read-only")), 1);
    const auto listed = context->fetch(MeetingQuery::all());
    ASSERT_EQ(listed.size(), 1u) << "the meetings on disk are listed";
    EXPECT_EQ(listed[0]->lines().size(), 1u);

    // Attached after the open, so the trouble found there is not counted. The count stays 0 until
    // the trouble ends.
    QSignalSpy changed(context.get(), &ModelContext::troubleChanged);
    addLine(*context, makeMeeting(*context, t0.addSecs(60)), 0);
    // The caller learns that nothing was written, but the changes stay in the context: the fetch
    // that follows sees the meeting on disk and the new one, and the later retry has something to
    // write.
    EXPECT_THROW(context->save(), core::PlatformError);
    EXPECT_EQ(context->fetch(MeetingQuery::all()).size(), 2u) << "this run's meeting is kept in memory";
    m_clock.advance(retryInterval);
    EXPECT_EQ(changed.count(), 0) << "still the trouble known since the open";
    // The failed save and the failed retry add no second line to the one logged at the open.
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("opened it read-only")), 1);

    // The folder can be written again: the next retry opens the file for writing and writes what waited.
    ASSERT_TRUE(disk.remount(false));
    // Advancing the clock is the only trigger here. No save is called after the remount, so the
    // two meetings counted below show that the retry itself wrote the waiting one.
    m_clock.advance(retryInterval);
    EXPECT_FALSE(context->isReadOnly());
    EXPECT_FALSE(context->trouble());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting"), 2);
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 2);
}

// The store is opened while there is room and the disk fills up under it, unlike the launch on a
// full disk in the next test.
TEST_F(StoreTroubleTest, AFullDiskKeepsTheChangesAndTheRetryWritesThemOnceThereIsRoom)
{
    ScratchMount disk(2 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    const QString file = disk.filePath(QStringLiteral("meetings.sqlite"));
    auto context = openAt(file);
    auto meeting = makeMeeting(*context, t0, false);
    context->save();
    // Takes up the rest of the mount with a file named "filler". Removing that file later is what
    // makes room again.
    ASSERT_GT(disk.fill(QStringLiteral("filler")), 0);

    QSignalSpy changed(context.get(), &ModelContext::troubleChanged);
    // A hundred lines of 2000 characters come to at least 200,000 bytes. That is meant to exceed
    // any room left inside the files the store already has, so the save must ask the disk for
    // more.
    const QString text(2000, QLatin1Char('x'));
    for (int i = 0; i < 100; ++i)
        addLine(*context, meeting, i, text);
    EXPECT_THROW(context->save(), core::PlatformError);
    addLine(*context, meeting, 100, text);
    EXPECT_THROW(context->save(), core::PlatformError);
    m_clock.advance(retryInterval);
    // Two saves and one retry have failed by now, and the signal came once, because it reports a
    // change of trouble and not a failure.
    ASSERT_EQ(changed.count(), 1) << "one trouble, however many saves fail";
    EXPECT_EQ(context->trouble(), StoreTrouble::diskFull);
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("cannot be saved: the disk is full")), 1);
    EXPECT_EQ(context->fetch(MeetingQuery::all()).front()->lines().size(), 101u);

    // Room again, and no further change or save: the retry writes what waited, and the trouble ends.
    QFile::remove(disk.filePath(QStringLiteral("filler")));
    m_clock.advance(retryInterval);
    EXPECT_FALSE(context->trouble());
    // The second signal is the end of the trouble. No save was called after room was made, so the
    // retry alone wrote the 101 lines.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 101) << "on disk: a crash now loses nothing";
}

TEST_F(StoreTroubleTest, ALaunchOnAFullDiskShowsTheStoredMeetingsNamesTheFullDiskAndWritesOnceThereIsRoom)
{
    ScratchMount disk(2 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    const QString file = storeWithOneMeeting(disk);
    // Filled after the store was closed, so the open has no room for the journal files SQLite
    // would add beside the database. Reading must work all the same.
    ASSERT_GT(disk.fill(QStringLiteral("filler")), 0);

    auto context = openAt(file);
    EXPECT_FALSE(context->isInMemory()) << "the file can be read";
    EXPECT_EQ(context->trouble(), StoreTrouble::diskFull);
    ASSERT_EQ(context->fetch(MeetingQuery::all()).size(), 1u) << "History shows what is on disk";

    auto meeting = makeMeeting(*context, t0.addSecs(60), false);
    addLine(*context, meeting, 0);
    EXPECT_THROW(context->save(), core::PlatformError);
    m_clock.advance(retryInterval);
    // A retry that fails for the same cause leaves the trouble as it was.
    EXPECT_EQ(context->trouble(), StoreTrouble::diskFull);

    QFile::remove(disk.filePath(QStringLiteral("filler")));
    m_clock.advance(retryInterval);
    EXPECT_FALSE(context->trouble());
    EXPECT_FALSE(context->isReadOnly());
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting"), 2);
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 2);
    // Later changes are written as ever.
    meeting->setFinished(true);
    context->save();
    // Two, because makeMeeting makes a finished meeting unless it is passed false, so the one from
    // storeWithOneMeeting already counts. The other was finished after the retry, which shows that
    // ordinary saves work again.
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting WHERE is_finished = 1"), 2);
}

// The damage lies in an index, so the open and the reading of meetings pass and the first write
// runs into it. The save then has to set the file aside, build a new store from what can be read,
// and write its own changes there, all without throwing.
TEST_F(StoreTroubleTest, ADamagedLineIndexFoundWhileSavingKeepsTheFileAsideAndLosesNoLine)
{
    {
        auto context = openStore();
        auto earlier = makeMeeting(*context);
        for (int i = 0; i < 3; ++i)
            addLine(*context, earlier, i);
        context->save();
    }
    damageLineIndex(path());
    // Taken before the store is opened again, to compare with the file that was set aside.
    const QByteArray damaged = readFile(path());

    auto context = openStore();
    ASSERT_FALSE(context->isInMemory()) << "the damage does not show when the file is opened";
    QSignalSpy notices(context.get(), &ModelContext::noticeGiven);
    auto meeting = makeMeeting(*context, t0.addSecs(60), false);
    addLine(*context, meeting, 0, QStringLiteral("said now"));
    EXPECT_NO_THROW(context->save());
    addLine(*context, meeting, 1, QStringLiteral("said later"));
    meeting->setFinished(true);
    EXPECT_NO_THROW(context->save());

    // The damaged file is kept as it was, and the user is told once where.
    // (With the journal files it had when it was found.)
    const QStringList aside =
        QDir(m_dir.path()).entryList({QStringLiteral("meetings.sqlite.unusable-*[^lm]")}, QDir::Files);
    // The closing [^lm] of the pattern leaves out names that end in -wal and -shm, so the store
    // file alone is matched. The time stamp can be written out here because it comes from the
    // fixture's clock.
    ASSERT_EQ(aside, QStringList{QStringLiteral("meetings.sqlite.unusable-20260314-092653Z")});
    EXPECT_EQ(readFile(m_dir.filePath(aside[0])), damaged);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_TRUE(context->notice()->contains(m_dir.filePath(aside[0])));
    EXPECT_FALSE(context->trouble());
    // The new store holds the earlier meeting, read past the damage, and every line of this one.
    EXPECT_EQ(storedMeetings(), 2);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE meeting_id = 1"), 3);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original LIKE 'said %'"), 2);
    EXPECT_EQ(storedCount("SELECT is_finished FROM meeting WHERE id = 2"), 1);
    // Damage must not be treated like the single change a store refuses, which is dropped with
    // this message.
    EXPECT_EQ(storeErrorsContaining(QStringLiteral("dropped it")), 0);
    // INDEXED BY makes SQLite use the named index or fail the statement. A plain count might scan
    // the table instead and pass with a broken index.
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line INDEXED BY meeting_line_by_meeting_and_index "
                          "WHERE meeting_id = 1"),
              3)
        << "the new file's index is whole";
}

namespace {

// Closes a store the way an earlier run often left it: the journal emptied but kept, the shared memory kept.
void leaveJournalFiles(const QString &file)
{
    SqliteDatabase db(file);
    // Copies the journal into the database and cuts the -wal file to zero bytes, so no committed
    // change depends on the journal that is left behind.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // Has to be set before db goes out of scope: the last connection to close normally deletes the
    // -wal and -shm files.
    db.setLeavesFilesAsFoundOnClose(true);
}

// Overwrites the last leaf page of the line table itself (not an index) in the closed store at `file` with a
// copy of its first: the file still opens, and its largest line identifier reads as that of the first page.
void damageLastLinePage(const QString &file)
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 pageSize = 0;
    {
        // The inner scope closes the connection before the file is written to directly below, so
        // SQLite neither holds the old page nor writes over the new one.
        SqliteDatabase db(file);
        pageSize = db.scalar("PRAGMA page_size");
        // dbstat has a row for each page of the file. Sorted by path, the leaves come in key
        // order, so the first holds the smallest line identifiers and, in the descending query,
        // the last holds the largest.
        first = db.scalar("SELECT pageno FROM dbstat WHERE name = 'meeting_line' AND pagetype = 'leaf' ORDER BY path "
                          "LIMIT 1");
        last = db.scalar("SELECT pageno FROM dbstat WHERE name = 'meeting_line' AND pagetype = 'leaf' ORDER BY path "
                         "DESC LIMIT 1");
    }
    // Page numbers begin at 1, so 0 means that no leaf was found. These assertions return from
    // this function, which is why it returns void.
    ASSERT_GT(first, 0);
    ASSERT_NE(first, last) << "the table needs more than one leaf";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Page n starts at (n - 1) * pageSize: with pages of 4096 bytes, page 3 starts at byte 8192.
    ASSERT_TRUE(f.seek((first - 1) * pageSize));
    const QByteArray page = f.read(pageSize);
    ASSERT_TRUE(f.seek((last - 1) * pageSize));
    // A whole page replaces a whole page, so the file keeps its size and the copy still reads as a
    // valid leaf. That is why opening the file shows nothing.
    f.write(page);
}

} // namespace

TEST_F(StoreTroubleTest, AReadOnlyOrFullDiskShowsAtLaunchWhateverJournalFilesAnEarlierRunLeftAndTheRetryWritesThisRun)
{
    // Both causes go through the same steps, each on a new mount and a new store, so nothing from
    // the first pass reaches the second.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "full disk");
        // Declared before the context, so if an assertion ends the test early the context still
        // closes its files before the mount goes away.
        ScratchMount disk(4 << 20);
        if (!disk.isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
        const QString file = storeWithOneMeeting(disk);
        leaveJournalFiles(file);
        // Makes sure the starting point is the intended one: an empty journal and a shared memory
        // file that is still there. With neither, this would repeat the launch tests above.
        ASSERT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
        ASSERT_GT(QFileInfo(file + QStringLiteral("-shm")).size(), 0);
        if (readOnly)
            ASSERT_TRUE(disk.remount(true));
        else
            ASSERT_GT(disk.fill(QStringLiteral("filler")), 0);

        auto context = openAt(file);
        const StoreTrouble expected = readOnly ? StoreTrouble::readOnly : StoreTrouble::diskFull;
        EXPECT_EQ(context->trouble(), expected) << "no banner at launch";
        ASSERT_EQ(context->fetch(MeetingQuery::all()).size(), 1u) << "History shows what is on disk";
        auto meeting = makeMeeting(*context, t0.addSecs(60), false);
        addLine(*context, meeting, 0);
        EXPECT_THROW(context->save(), core::PlatformError);
        m_clock.advance(retryInterval);
        EXPECT_EQ(context->trouble(), expected);

        // The folder can be written again: the retry opens the store and its journal files for writing.
        if (readOnly)
            ASSERT_TRUE(disk.remount(false));
        else
            ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        m_clock.advance(retryInterval);
        EXPECT_FALSE(context->trouble()) << "the banner stays";
        EXPECT_FALSE(context->hasChanges());
        addLine(*context, meeting, 1);
        meeting->setFinished(true);
        EXPECT_NO_THROW(context->save());
        context.reset();
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting WHERE is_finished = 1"), 2);
        // One line from the earlier run, one that waited for the retry, and one added after it.
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 3);
    }
}

TEST_F(StoreTroubleTest, ADataFolderThatCannotBeMadeDoesNotPromiseEarlierMeetingsAndIsMadeOnceItCanBe)
{
    ScratchMount disk(1 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    // Made read-only while the mount is still empty, so neither the folder in the path below nor
    // the store file can be created.
    ASSERT_TRUE(disk.remount(true));
    const QString file = disk.filePath(QStringLiteral("Orvinta/meetings.sqlite"));

    auto context = openAt(file);
    ASSERT_TRUE(context->trouble());
    const QString shown = StoreTroubles::text(*context->trouble());
    EXPECT_TRUE(shown.contains(QStringLiteral("read-only"))) << shown.toStdString();
    // There is no store file here, so the text must not speak of meetings that nobody can know to
    // exist.
    EXPECT_FALSE(shown.contains(QStringLiteral("Earlier meetings"))) << shown.toStdString();
    EXPECT_TRUE(context->fetch(MeetingQuery::all()).empty());

    addLine(*context, makeMeeting(*context), 0);
    EXPECT_THROW(context->save(), core::PlatformError);
    ASSERT_TRUE(disk.remount(false));
    m_clock.advance(retryInterval);
    EXPECT_FALSE(context->trouble());
    // The retry had to make the folder, then the file and its tables, and then write the waiting
    // meeting with its line.
    EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 1);
}

// The last leaf now repeats the first, so the largest identifier reads too low. If the first leaf
// ended at 50, say, the next line would be offered 51, which a line in the second leaf already
// has. That clash must be recognised as damage and not as one refused insert, or the line just
// said would be dropped.
TEST_F(StoreTroubleTest, ADamagedLinePageThatGivesATakenIdentifierKeepsTheFileAsideAndLosesNoLine)
{
    {
        auto context = openStore();
        // 120 meetings of 5 lines give 600 lines, enough for the several leaves damageLastLinePage
        // asks for. Meeting m starts m + 1 hours before t0, so the meeting made later at t0 is the
        // newest, which the query at the end relies on.
        for (int m = 0; m < 120; ++m) {
            auto earlier = makeMeeting(*context, t0.addSecs(-3600 * (m + 1)));
            for (int i = 0; i < 5; ++i)
                addLine(*context, earlier, i, QStringLiteral("an earlier line of what was said, number %1").arg(i));
        }
        context->save();
    }
    damageLastLinePage(path());
    const QByteArray damaged = readFile(path());

    auto context = openStore();
    ASSERT_FALSE(context->isInMemory()) << "the damage does not show when the file is opened";
    QSignalSpy notices(context.get(), &ModelContext::noticeGiven);
    auto meeting = makeMeeting(*context, t0, false);
    for (int i = 0; i < 3; ++i) {
        addLine(*context, meeting, i, QStringLiteral("said %1").arg(i));
        // Saved line by line, so the save that finds the damage is followed by others that must go
        // to the new store.
        EXPECT_NO_THROW(context->save());
    }
    meeting->setFinished(true);
    EXPECT_NO_THROW(context->save());

    EXPECT_EQ(storeErrorsContaining(QStringLiteral("dropped it")), 0);
    ASSERT_EQ(notices.count(), 1) << "the user is told once";
    const QStringList aside =
        QDir(m_dir.path()).entryList({QStringLiteral("meetings.sqlite.unusable-*[^lm]")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(m_dir.filePath(aside[0])), damaged) << "the damaged file is kept as it was";
    EXPECT_FALSE(context->hasChanges());
    context.reset();
    // The 120 earlier meetings and this one. The earlier lines are not counted, because those on
    // the overwritten page are no longer in the file.
    EXPECT_EQ(storedMeetings(), 121);
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line WHERE original LIKE 'said %'"), 3);
    // Finds the meeting by its start and not by its identifier, and so shows that the three lines
    // still hang on the right meeting after the move to a new file.
    EXPECT_EQ(storedCount("SELECT count(*) FROM meeting_line l JOIN meeting m ON m.id = l.meeting_id "
                          "WHERE l.original LIKE 'said %' AND m.started_at = (SELECT max(started_at) FROM meeting) "
                          "AND m.is_finished = 1"),
              3);
    // The check gives a single row "ok" for a sound file, so no other row may appear.
    EXPECT_EQ(storedCount("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// An open file stays usable on Linux after its name is removed or given to another file. Writes go
// on without an error, so the context has to notice the loss by other means and write this run
// again at the path.
TEST_F(StoreTroubleTest, AStoreFileDeletedMovedOrReplacedWhileOpenIsMadeAgainWithEveryMeetingOfThisRun)
{
    for (const char *loss : {"deleted", "moved", "replaced"}) {
        SCOPED_TRACE(loss);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("meetings.sqlite"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sqlite"));
        {
            auto earlierRun = openAt(file);
            addLine(*earlierRun, makeMeeting(*earlierRun, t0.addDays(-1)), 0, QStringLiteral("earlier"));
            earlierRun->save();
            auto other = openAt(elsewhere);
            addLine(*other, makeMeeting(*other, t0.addDays(-2)), 0, QStringLiteral("other"));
            other->save();
        }
        auto context = openAt(file);
        QSignalSpy notices(context.get(), &ModelContext::noticeGiven);
        auto finished = makeMeeting(*context, t0);
        addLine(*context, finished, 0, QStringLiteral("said 0"));
        context->save();
        auto meeting = makeMeeting(*context, t0.addSecs(60), false);
        addLine(*context, meeting, 0, QStringLiteral("said 1"));
        context->save();
        m_clock.advanceSeconds(2);

        // Compared as string_view because == on two char pointers compares addresses. The
        // replacement uses std::rename, which takes the place of an existing file where
        // QFile::rename refuses to.
        if (loss == std::string_view("deleted"))
            ASSERT_TRUE(QFile::remove(file));
        else if (loss == std::string_view("moved"))
            ASSERT_TRUE(QFile::rename(file, dir.filePath(QStringLiteral("moved.sqlite"))));
        else
            ASSERT_EQ(std::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(file).constData()), 0);
        addLine(*context, meeting, 1, QStringLiteral("said 2"));
        context->save();
        // The save may return before the loss is noticed, so the event loop has to run until the
        // notice arrives.
        ASSERT_TRUE(testing_support::runUntil([&] { return notices.count() > 0; })) << "not noticed";
        EXPECT_EQ(notices.count(), 1);
        EXPECT_TRUE(context->notice()->contains(QStringLiteral("a new one was started"), Qt::CaseInsensitive))
            << context->notice()->toStdString();
        addLine(*context, meeting, 2, QStringLiteral("said 3"));
        meeting->setFinished(true);
        EXPECT_NO_THROW(context->save());
        context.reset();

        // The store at the path holds this run's meetings with every line, and nothing of the lost file's past.
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting"), 2);
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting WHERE is_finished = 1"), 2);
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line WHERE original LIKE 'said %'"), 4);
        // The total equals the count of "said" lines, so neither "earlier" nor "other" found its
        // way into the new store.
        EXPECT_EQ(count(file, "SELECT count(*) FROM meeting_line"), 4);
        EXPECT_EQ(count(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
        if (loss == std::string_view("moved")) {
            // The moved file is whole where it went, with what was written before the move.
            const QString moved = dir.filePath(QStringLiteral("moved.sqlite"));
            // "said 2" is left out of the query because it was added after the move.
            EXPECT_EQ(count(moved, "SELECT count(*) FROM meeting_line WHERE original IN ('earlier', 'said 0', 'said 1')"), 3);
        }
        if (loss == std::string_view("replaced")) {
            // The file that took the path belongs to someone else, so it is set aside under its
            // own name and not overwritten. Its line is still in it.
            const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("meetings.sqlite.replaced-*[^lm]")});
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(count(dir.filePath(kept[0]), "SELECT count(*) FROM meeting_line WHERE original = 'other'"), 1);
        }
    }
}
