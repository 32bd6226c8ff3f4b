/*
 * Checks what opening a store file does with each state the file may be in: new, unusable, written
 * by a newer version, or locked by another connection. An unusable file is moved aside under a
 * time-stamped name and replaced, while a newer or busy one stays in place and the context works
 * read-only or in memory. Tests prepare the file, let openStore judge it, then compare the folder,
 * the raw bytes and the log with what they expect. The last test runs the schema migrations
 * directly on a bare database.
 */
#include "engine/model/StoreFile.h"

#include "engine/model/StoreFixture.h"
#include "engine/model/StoreSchema.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Its helpers are public because the case lambdas call them through a StoreFileTest reference from
// inside a derived test class, where protected members of the base cannot be reached that way.
class StoreFileTest : public StoreFixture {
public:
    // A store with one meeting, closed again.
    void makeStoreWithOneMeeting()
    {
        // The context ends with the function, so callers may read or overwrite the file's bytes
        // afterwards without this connection in the way.
        auto context = openStore();
        makeMeeting(*context);
        context->save();
    }

    QStringList filesInDir() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(StoreFileTest, NewStoreIsSetUpForDurability)
{
    makeStoreWithOneMeeting();
    // A plain connection is enough here: user_version and the WAL mode are kept in the file
    // itself.
    SqliteDatabase db(path());
    EXPECT_EQ(db.scalar("PRAGMA user_version"), StoreSchema::migrations().back().version);
    SqliteStatement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");

    // The context's own connection enforces the relationship.
    SqliteDatabase connection = StoreFile::open(path(), t0);
    EXPECT_EQ(connection.scalar("PRAGMA foreign_keys"), 1);
    // A commit never waits for the disk; checkpoints, which do, are left to a thread of their own.
    EXPECT_EQ(connection.scalar("PRAGMA synchronous"), 0); // OFF
    EXPECT_EQ(connection.scalar("PRAGMA wal_autocheckpoint"), 0);
    EXPECT_EQ(StoreFile::open(path(), t0, StoreFile::Durability::everyCommit).scalar("PRAGMA synchronous"), 2); // FULL
    // No meeting has the identifier 999, so the insert must fail on the foreign key. The other
    // columns are filled to leave that as the reason.
    EXPECT_THROW(connection.exec("INSERT INTO meeting_line (meeting_id, line_index, original, translation, is_mine) "
                                 "VALUES (999, 0, '', '', 0)"),
                 core::PlatformError);
}

TEST_F(StoreFileTest, UnusableFilesAreKeptAsideAndReplaced)
{
    // A way to spoil the file and the reason the log must give for it. The reason tells the cases
    // apart, as what happens to the file is the same in each.
    struct Case {
        const char *name;
        std::function<void(StoreFileTest &)> spoil;
        QByteArray reason;
    };
    // The newest version this code knows. A file marked with it needs no migration, so the check
    // of its columns is what has to reject it.
    const QByteArray supported = QByteArray::number(StoreSchema::migrations().back().version);
    const Case cases[] = {
        {"not a database", [](StoreFileTest &t) { writeFile(t.path(), QByteArray(8192, 'x')); },
         "Error Domain=SQLite Code=26 \"file is not a database\""},
        {"wrong tables at the current version",
         [supported](StoreFileTest &t) {
             const QByteArray sql = "CREATE TABLE meeting (id INTEGER PRIMARY KEY, started_at INTEGER);"
                                    "CREATE TABLE meeting_line (id INTEGER PRIMARY KEY); PRAGMA user_version = "
                                    + supported;
             SqliteDatabase(t.path()).exec(sql.constData());
         },
         "missingColumn(meeting.duration)"},
        // Files a migration would have been written into before they were judged.
        {"wrong tables at an earlier version",
         [](StoreFileTest &t) {
             // The meeting table has its columns here, so the first one found missing is in
             // meeting_line. Version 1 makes the file look like one to be migrated, yet its bytes
             // must stay as they are.
             SqliteDatabase(t.path()).exec(
                 "CREATE TABLE meeting (id INTEGER PRIMARY KEY, started_at INTEGER, duration REAL, source_code TEXT, "
                 "target_code TEXT, cloud_id TEXT, synced_at INTEGER, is_finished INTEGER);"
                 "CREATE TABLE meeting_line (id INTEGER PRIMARY KEY, meeting_id INTEGER, line_index INTEGER);"
                 "PRAGMA user_version = 1");
         },
         "missingColumn(meeting_line.original)"},
        {"another program's tables, no version",
         [](StoreFileTest &t) { SqliteDatabase(t.path()).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"); },
         "missingColumn(user_version)"},
        {"truncated",
         [](StoreFileTest &t) {
             t.makeStoreWithOneMeeting();
             // The first 1024 bytes include SQLite's 100-byte header. The file is still recognised
             // as a database and fails as malformed, code 11, not as a foreign format, code 26.
             writeFile(t.path(), readFile(t.path()).left(1024));
         },
         "Error Domain=SQLite Code=11 \"database disk image is malformed\""},
        {"damaged header",
         [](StoreFileTest &t) {
             t.makeStoreWithOneMeeting();
             QByteArray bytes = readFile(t.path());
             // Bytes 16 and 17 of the header hold the page size, high byte first. 0x0003 means 3,
             // which is not a power of two. The length 2 is given because the first byte is zero
             // and would otherwise end the string.
             bytes.replace(16, 2, QByteArray("\x00\x03", 2)); // an impossible page size
             writeFile(t.path(), bytes);
         },
         "Error Domain=SQLite Code=26 \"file is not a database\""},
    };
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the store, its journals and the file set aside by the case before, then makes the
        // folder again at the same path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        c.spoil(*this);
        const QByteArray before = readFile(path());
        m_clock.setWallTime(t0.addSecs(++second)); // a time stamp, and so a log line, of this case's own

        auto context = openStore();
        EXPECT_FALSE(context->isInMemory());
        EXPECT_TRUE(context->fetch().empty());
        // The first case runs at second 54, so its name ends in 092654Z, and the sixth ends in
        // 092659Z. A seventh would make 60 here while the clock moves on to 092700Z, so more cases
        // need another way to build the name.
        const QString asideName = QStringLiteral("meetings.sqlite.unusable-20260314-0926%1Z").arg(53 + second);
        EXPECT_EQ(readFile(m_dir.filePath(asideName)), before); // kept byte for byte
        ASSERT_TRUE(context->notice());
        EXPECT_TRUE(context->notice()->contains(m_dir.filePath(asideName))) << "the user is told where";
        EXPECT_TRUE(loggedStoreError(QStringLiteral("could not open meetings.sqlite (%1); kept it as %2 and made a new store")
                                         .arg(QString::fromUtf8(c.reason), asideName)));

        // The new store works and stays; the file aside is not touched again.
        context->insert(std::make_shared<Meeting>(t0, 1, QStringLiteral("en"), QStringLiteral("ja")));
        context->save();
        // Closes the new store first, so that the meeting counted next is read from the file.
        context.reset();
        EXPECT_EQ(openStore()->fetch().size(), 1u);
        EXPECT_EQ(readFile(m_dir.filePath(asideName)), before);
    }
}

TEST_F(StoreFileTest, AStoreANewerVersionWroteIsReadButNeverWrittenOrReplaced)
{
    makeStoreWithOneMeeting();
    SqliteDatabase(path()).exec("PRAGMA user_version = 99");
    // Taken after the version was changed and that connection closed, so any later difference
    // comes from the context.
    const QByteArray before = readFile(path());

    auto context = openStore();
    EXPECT_EQ(context->trouble(), StoreTrouble::newerVersion);
    EXPECT_TRUE(context->isReadOnly());
    EXPECT_EQ(context->fetch().size(), 1u) << "its meetings are listed";
    EXPECT_FALSE(context->notice());
    makeMeeting(*context, t0.addSecs(60));
    EXPECT_THROW(context->save(), core::PlatformError);
    // Gives work that waits for the clock five minutes to come due. The file must still be
    // unchanged at the end.
    m_clock.advance(std::chrono::minutes(5));
    // One meeting read from the file and one that could not be saved.
    EXPECT_EQ(context->fetch().size(), 2u) << "this run's meeting is kept in memory";
    EXPECT_TRUE(loggedStoreError(QStringLiteral("newerSchema(found: 99, supported: %1)")
                                     .arg(StoreSchema::migrations().back().version)));
    // Closing comes before the comparison, so a write made on closing would show up too.
    context.reset();
    EXPECT_TRUE(filesInDir().filter(QStringLiteral("unusable")).isEmpty());
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(StoreFileTest, AsideNamesNeverCollideAndJournalsMoveAlong)
{
    writeFile(path(), QByteArray(4096, 'x'));
    writeFile(path() + QStringLiteral("-wal"), QByteArray("stale journal"));
    // Takes the name that the clock, still at t0, would give the file. The next one must get the
    // suffix -2 and leave this one alone.
    writeFile(path() + QStringLiteral(".unusable-20260314-092653Z"), QByteArray("an earlier one"));
    openStore();
    const QString aside = path() + QStringLiteral(".unusable-20260314-092653Z-2");
    EXPECT_EQ(readFile(aside), QByteArray(4096, 'x'));
    // SQLite looks for a journal under the database's name plus "-wal". It must therefore follow
    // the new name, suffix included, and a stale one left behind would be paired with the new
    // store.
    EXPECT_EQ(readFile(aside + QStringLiteral("-wal")), QByteArray("stale journal"));
    EXPECT_EQ(readFile(path() + QStringLiteral(".unusable-20260314-092653Z")), QByteArray("an earlier one"));
}

TEST_F(StoreFileTest, AFileBusyInAnotherProcessIsNotMovedAside)
{
    makeStoreWithOneMeeting();
    SqliteDatabase other(path());
    // The open transaction holds the lock while the context tries to open the file. Being busy
    // says nothing about the contents, so the file must not be treated as unusable.
    other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    auto context = openStore();
    EXPECT_TRUE(context->isInMemory());
    EXPECT_TRUE(loggedStoreError(QStringLiteral("the meetings of this run are kept in memory only")));
    other.exec("ROLLBACK");
    // In exclusive locking mode the lock outlasts the transaction, so the connection has to be
    // closed before the store can be opened again.
    other.close();
    EXPECT_EQ(filesInDir().filter(QStringLiteral("unusable")).size(), 0);
    EXPECT_EQ(openStore()->fetch().size(), 1u);
}

TEST_F(StoreFileTest, MigrationsRunStepByStepAndStopAtAFailure)
{
    SqliteDatabase db(path());
    const std::vector<StoreMigration> good{{1, "CREATE TABLE a (x INTEGER)"}, {2, "CREATE TABLE b (y INTEGER)"}};
    StoreSchema::migrate(db, {good[0]});
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 1);
    StoreSchema::migrate(db, good); // only step 2 runs; step 1 again would fail on the existing table
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 2);

    auto broken = good;
    // The first statement succeeds and the second fails because table a exists. This shows that a
    // step is undone as a whole, with the version left at 2.
    broken.push_back({3, "CREATE TABLE c (z INTEGER); CREATE TABLE a (x INTEGER)"});
    EXPECT_THROW(StoreSchema::migrate(db, broken), core::PlatformError);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'c'"), 0); // the step left nothing

    // The database is at version 2 and the list ends at 1, which is refused as a newer store
    // instead of being taken for nothing to do.
    EXPECT_THROW(StoreSchema::migrate(db, {good[0]}), NewerStoreError);
}
