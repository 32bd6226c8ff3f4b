#include "engine/model/StoreFile.h"

#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/model/StoreSchema.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::ManualClock;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);

class StoreFileTest : public ::testing::Test {
public:
    QString path() const { return m_dir.filePath(QStringLiteral("meetings.sqlite")); }

    std::unique_ptr<ModelContext> openStore()
    {
        return ModelContext::open(path(), {&m_clock, false, std::chrono::seconds(1)});
    }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A store with one meeting, closed again.
    void makeStoreWithOneMeeting()
    {
        auto context = openStore();
        context->insert(std::make_shared<Meeting>(t0, 1, QStringLiteral("en"), QStringLiteral("ja")));
        context->save();
    }

    QStringList filesInDir() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    static bool loggedError(const QString &text)
    {
        const auto lines = AppLog::shared().memoryLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QStringLiteral(" ERROR [store] ")) && line.contains(text);
        });
    }

    QTemporaryDir m_dir;
    ManualClock m_clock{t0};
};

} // namespace

TEST_F(StoreFileTest, NewStoreIsSetUpForDurability)
{
    makeStoreWithOneMeeting();
    SqliteDatabase db(path());
    EXPECT_EQ(db.scalar("PRAGMA user_version"), StoreSchema::migrations().back().version);
    SqliteStatement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");

    // The context's own connection enforces the relationship.
    SqliteDatabase connection = StoreFile::open(path(), t0);
    EXPECT_EQ(connection.scalar("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(connection.scalar("PRAGMA synchronous"), 2); // FULL
    EXPECT_THROW(connection.exec("INSERT INTO meeting_line (meeting_id, line_index, original, translation, is_mine) "
                                 "VALUES (999, 0, '', '', 0)"),
                 core::PlatformError);
}

TEST_F(StoreFileTest, UnusableFilesAreKeptAsideAndReplaced)
{
    struct Case {
        const char *name;
        std::function<void(StoreFileTest &)> spoil;
        const char *reason;
    };
    const Case cases[] = {
        {"not a database", [](StoreFileTest &t) { write(t.path(), QByteArray(8192, 'x')); }, "Code=26"},
        {"newer schema",
         [](StoreFileTest &t) {
             t.makeStoreWithOneMeeting();
             SqliteDatabase(t.path()).exec("PRAGMA user_version = 99");
         },
         "newerSchema(found: 99, supported: 1)"},
        {"damaged header",
         [](StoreFileTest &t) {
             t.makeStoreWithOneMeeting();
             QByteArray bytes = read(t.path());
             bytes.replace(16, 2, QByteArray("\x00\x03", 2)); // an impossible page size
             write(t.path(), bytes);
         },
         "Code=26"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        c.spoil(*this);
        const QByteArray before = read(path());

        auto context = openStore();
        EXPECT_FALSE(context->isInMemory());
        EXPECT_TRUE(context->fetch().empty());
        const QString aside = path() + QStringLiteral(".unusable-20260314-092653Z");
        EXPECT_EQ(read(aside), before); // kept byte for byte, not overwritten
        EXPECT_TRUE(loggedError(QStringLiteral("could not open meetings.sqlite (")));
        EXPECT_TRUE(loggedError(QString::fromLatin1(c.reason)));
        EXPECT_TRUE(loggedError(QStringLiteral("kept it as meetings.sqlite.unusable-20260314-092653Z")));

        // The new store works and stays.
        context->insert(std::make_shared<Meeting>(t0, 1, QStringLiteral("en"), QStringLiteral("ja")));
        context->save();
        context.reset();
        EXPECT_EQ(openStore()->fetch().size(), 1u);
        EXPECT_EQ(read(aside), before);
    }
}

TEST_F(StoreFileTest, AsideNamesNeverCollideAndJournalsMoveAlong)
{
    write(path(), QByteArray(4096, 'x'));
    write(path() + QStringLiteral("-wal"), QByteArray("stale journal"));
    write(path() + QStringLiteral(".unusable-20260314-092653Z"), QByteArray("an earlier one"));
    openStore();
    const QString aside = path() + QStringLiteral(".unusable-20260314-092653Z-2");
    EXPECT_EQ(read(aside), QByteArray(4096, 'x'));
    EXPECT_EQ(read(aside + QStringLiteral("-wal")), QByteArray("stale journal"));
    EXPECT_EQ(read(path() + QStringLiteral(".unusable-20260314-092653Z")), QByteArray("an earlier one"));
}

TEST_F(StoreFileTest, AFileBusyInAnotherProcessIsNotMovedAside)
{
    makeStoreWithOneMeeting();
    SqliteDatabase other(path());
    other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    auto context = openStore();
    EXPECT_TRUE(context->isInMemory());
    EXPECT_TRUE(loggedError(QStringLiteral("the meetings of this run are kept in memory only")));
    other.exec("ROLLBACK");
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
    broken.push_back({3, "CREATE TABLE c (z INTEGER); CREATE TABLE a (x INTEGER)"});
    EXPECT_THROW(StoreSchema::migrate(db, broken), core::PlatformError);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'c'"), 0); // the step left nothing

    EXPECT_THROW(StoreSchema::migrate(db, {good[0]}), NewerStoreError);
}
