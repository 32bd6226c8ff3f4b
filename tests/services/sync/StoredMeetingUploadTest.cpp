// Uploads of meetings kept in a store file, against the fake service: the lines of a stored meeting are read and
// its body written beside the main thread, which reads its first line at most; what waits in memory is what goes
// up; a meeting deleted, or a sync torn down, while its lines are read uploads nothing.
#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"
#include "services/sync/CloudSyncWire.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"
#include "support/store/FailingStore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr qint64 t0 = 1'700'000'000'000; // 2023-11-14T22:13:20Z
// More lines than the main thread writes a body of.
constexpr int manyLines = 2 * int(CloudSync::mainThreadUploadLines);

class StoredMeetingUploadTest : public testing_support::AccountTest {
protected:
    StoredMeetingUploadTest()
    {
        bench.makeStore();
        bench.signIn();
        settings.setString(CloudSync::lastSyncedUserIDKey, store().user()->id);
    }

    struct Stored {
        qint64 id = 0;
        QString cloudID;
        QJsonObject body; // as the meeting made it with its lines in memory
    };

    // A new store file with one finished meeting of `lines` lines, not backed up, each file's starting a minute
    // after the last one's; then opened again (nothing of it in memory) with a sync on it.
    Stored storeMeeting(int lines)
    {
        ++m_files;
        const QString path = m_folder.filePath(QStringLiteral("meetings-%1.sqlite").arg(m_files));
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(t0 + 60'000 * m_files, Qt::UTC);
        Stored made;
        {
            auto writer = ModelContext::open(path, options());
            auto meeting = std::make_shared<Meeting>(start, 60, QStringLiteral("ja"), QStringLiteral("en"));
            writer->insert(meeting);
            for (int i = 0; i < lines; ++i) {
                std::make_shared<MeetingLine>(i, QStringLiteral("line %1").arg(i), QStringLiteral("行 %1").arg(i),
                                              i % 3 == 0, start.addSecs(i))
                    ->setMeeting(meeting);
            }
            writer->save();
            made = {meeting->persistentID(), Meeting::makeCloudID(start), CloudSync::uploadBody(*meeting)};
        }
        sync.reset();
        context = ModelContext::open(path, options());
        sync = std::make_unique<CloudSync>(*context, store(), settings, bench.clock);
        return made;
    }

    ModelContext::Options options() { return {&bench.clock, false, {}, &failing}; }
    void runSync() { testing_support::await(sync->sync()); }
    // The body the service holds under `cloudID` (undefined when none).
    QJsonValue uploaded(const QString &cloudID)
    {
        for (const auto &[id, body] : bench.service.meetings().meetings(store().user()->id)) {
            if (id == cloudID)
                return body;
        }
        return QJsonValue(QJsonValue::Undefined);
    }
    int puts(const QString &cloudID) { return bench.service.count("PUT", "/v1/meetings/" + cloudID); }

private:
    QTemporaryDir m_folder;
    int m_files = 0;

protected:
    core::MemorySettings settings;
    testing_support::FailingStore failing;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<CloudSync> sync;
};

} // namespace

// The main thread only looks whether a meeting has lines, reading its first one at most; the service still gets
// every line, in order, as the meeting makes its body with its lines in memory.
TEST_F(StoredMeetingUploadTest, AStoredMeetingGoesUpWholeWithAtMostItsFirstLineReadOnTheMainThread)
{
    for (const int lines : {0, 2, manyLines}) {
        SCOPED_TRACE(lines);
        const Stored stored = storeMeeting(lines);

        runSync();

        EXPECT_EQ(sync->status(), CloudSync::Status::idle());
        EXPECT_LE(context->linesRead(), 1);
        if (lines == 0) {
            EXPECT_EQ(puts(stored.cloudID), 0);
            continue;
        }
        EXPECT_EQ(uploaded(stored.cloudID), QJsonValue(stored.body));
        EXPECT_EQ(stored.body.value("entries").toArray().size(), lines);
        EXPECT_TRUE(context->meeting(stored.id)->syncedAt());
    }
}

// A change that waits in memory is uploaded: saved first and read with the rest, or, where the store cannot be
// written, read from memory.
TEST_F(StoredMeetingUploadTest, AChangeThatWaitsInMemoryIsWhatGoesUp)
{
    for (const bool savesFail : {false, true}) {
        SCOPED_TRACE(savesFail ? "saves fail" : "saves succeed");
        const Stored stored = storeMeeting(manyLines);
        context->meeting(stored.id)->firstLine()->setOriginal(QStringLiteral("changed since"));
        failing.failsSaves = savesFail;

        runSync();
        failing.failsSaves = false;

        const QJsonArray entries = uploaded(stored.cloudID).toObject().value("entries").toArray();
        ASSERT_EQ(entries.size(), manyLines);
        EXPECT_EQ(entries[0].toObject().value("sourceText"), QJsonValue("changed since"));
        EXPECT_EQ(entries[1].toObject().value("sourceText"), QJsonValue("line 1"));
        EXPECT_EQ(entries[manyLines - 1].toObject().value("sourceText"), QJsonValue(QStringLiteral("line %1").arg(manyLines - 1)));
    }
}

// The user deletes the meeting, or the application tears the sync down, as soon as the meeting has its cloud
// identifier: while its lines are read. Nothing is uploaded, and the read that ends later harms nothing.
TEST_F(StoredMeetingUploadTest, AMeetingDeletedOrASyncTornDownWhileItsLinesAreReadUploadsNothing)
{
    struct Case {
        const char *what;
        std::function<void(qint64 id)> act;
    };
    const std::vector<Case> cases{
        {"meeting deleted", [this](qint64 id) { context->remove(context->meeting(id)); }},
        {"sync torn down", [this](qint64) { sync.reset(); }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        const Stored stored = storeMeeting(manyLines);
        bool acted = false;
        QObject::connect(context.get(), &ModelContext::changed, context.get(), [&] {
            const auto meeting = context->meeting(stored.id);
            if (acted || !meeting || meeting->cloudID().isEmpty())
                return;
            acted = true;
            test.act(stored.id);
        });
        const testing_support::LogTail log;

        runSync();
        QThreadPool::globalInstance()->waitForDone();
        testing_support::drainEvents();

        ASSERT_TRUE(acted);
        EXPECT_EQ(puts(stored.cloudID), 0);
        EXPECT_EQ(uploaded(stored.cloudID), QJsonValue(QJsonValue::Undefined));
        EXPECT_TRUE(settings.stringListValue(PendingCloudDeletes::key).value_or(QStringList()).isEmpty());
        if (sync) {
            EXPECT_EQ(sync->status(), CloudSync::Status::idle());
            EXPECT_TRUE(context->fetch().empty());
            EXPECT_EQ(log.entries().filter("[sync]"),
                      QStringList{"INFO [sync] done: uploaded=0, downloaded=0, local=1, remote=0"});
        } else {
            EXPECT_FALSE(context->meeting(stored.id)->syncedAt());
            EXPECT_EQ(log.entries().filter("[sync]"), QStringList());
        }
    }
}
