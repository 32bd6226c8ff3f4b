// Deleting meetings, and what the service's identifiers may and may not do.
#include "CloudSyncTest.h"

#include "support/TaskProbe.h"

#include <gtest/gtest.h>

using testing_support::FakeService;
using testing_support::LogTail;
using testing_support::runUntil;
using testing_support::TaskProbe;

namespace {

// Checks that a meeting deleted on this device also goes from the service and does not come back,
// even when a sync is under way. A deletion removes the local meeting at once and, if it was
// backed up, adds its identifier to a queue kept in the settings. A sync sends a DELETE for each
// usable entry and takes it off the queue after a success or a 404. The tests prepare the local
// store and the service separately, then compare the queue, the requests and what both sides still
// hold. The last test uses identifiers that could bend the request path.
constexpr qint64 t0 = 1'700'000'000'000;

class CloudSyncDeletionTest : public CloudSyncTest {
protected:
    // A stored meeting that is backed up under `cloudID`, on this device and on the service.
    std::shared_ptr<Meeting> addBackedUp(const QString &cloudID, qint64 startMs)
    {
        auto meeting = addMeeting(startMs, 1);
        // A meeting counts as backed up when it has both a cloud identifier and a sync time. With
        // just one of the two, its deletion is not queued, as the first test shows.
        meeting->setCloudID(cloudID);
        meeting->setSyncedAt(bench.clock.now());
        context->save();
        putOnService(cloudID, remoteMeeting(double(startMs), 1));
        return meeting;
    }
    QStringList pending() { return settings.stringListValue(PendingCloudDeletes::key).value_or(QStringList{"<none>"}); }
    void deleteMeeting(const std::shared_ptr<Meeting> &meeting) { sync.deleteMeeting(meeting); }
};

} // namespace

TEST_F(CloudSyncDeletionTest, ADeletionQueuesOnlyBackedUpMeetingsAndStartsOneSyncForAGesture)
{
    syncedBefore();
    auto notBackedUp = addMeeting(t0, 1);
    auto noCloudID = addMeeting(t0 + 1, 1);
    noCloudID->setSyncedAt(bench.clock.now());
    auto first = addBackedUp("first", t0 + 2);
    auto second = addBackedUp("second", t0 + 3);
    notBackedUp->setCloudID("given-but-never-sent");

    // The four deletions run without returning to the event loop, so they count as one gesture and
    // share one sync.
    for (const auto &meeting : {notBackedUp, noCloudID, first, second})
        deleteMeeting(meeting);
    EXPECT_EQ(pending(), (QStringList{"first", "second"}));
    EXPECT_TRUE(context->fetch().empty());
    EXPECT_FALSE(context->hasChanges()); // saved at once
    EXPECT_EQ(count("DELETE", "/v1/meetings/first"), 0); // the sync starts from the event loop

    ASSERT_TRUE(runUntil([&] { return count("GET", "/v1/meetings") == 1 && !sync.running(); }));
    // Gives a second sync, had one been scheduled, the chance to send its list request before the
    // count is checked.
    testing_support::drainEvents();
    EXPECT_EQ(count("GET", "/v1/meetings"), 1);
    EXPECT_EQ(count("DELETE", "/v1/meetings/first") + count("DELETE", "/v1/meetings/second"), 2);
    EXPECT_EQ(pending(), QStringList());
    EXPECT_TRUE(serviceMeetings().isEmpty());
}

TEST_F(CloudSyncDeletionTest, ADeletionWhileSignedOutIsQueuedForTheNextSync)
{
    syncedBefore();
    auto meeting = addBackedUp("kept-for-later", t0);
    store().clearLocalSession();
    const auto requestsBefore = bench.service.requests().size();
    deleteMeeting(meeting);
    // A sync started by a deletion begins from the event loop, so the loop must run before the
    // request count proves anything.
    testing_support::drainEvents();
    EXPECT_EQ(pending(), QStringList{"kept-for-later"});
    EXPECT_EQ(bench.service.requests().size(), requestsBefore);
}

TEST_F(CloudSyncDeletionTest, MeetingsDeletedDuringASyncNeverComeBack)
{
    syncedBefore();
    auto kept = addBackedUp("kept", t0);
    auto backedUp = addBackedUp("deleted-while-uploading-another", t0 + 100'000);
    auto uploading = addMeeting(t0 + 200'000, 1);
    auto notSentYet = addMeeting(t0 + 300'000, 1);
    // The identifier comes from the start time: t0 is 22:13:20 UTC, 200 seconds later is 22:16:40,
    // and colons and the dot become hyphens.
    const QString uploadingID = "2023-11-14T22-16-40-000Z";
    bench.service.script("PUT", "/v1/meetings/" + uploadingID, FakeService::Scripted::held());
    const LogTail log;

    TaskProbe<void> running(sync.sync());
    // The upload has reached the service and its answer is held, so the sync is stopped halfway
    // while the meetings are deleted.
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    deleteMeeting(backedUp);
    deleteMeeting(uploading); // not backed up yet, so nothing is queued here
    deleteMeeting(notSentYet);
    EXPECT_EQ(pending(), QStringList{"deleted-while-uploading-another"});
    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return running.isDone(); }));
    testing_support::drainEvents();

    // The service holds both, but both wait for their deletion there.
    EXPECT_EQ(syncLog(log), QStringList{"INFO [sync] done: uploaded=1, downloaded=0, local=4, remote=3"});
    EXPECT_EQ(count("PUT", "/v1/meetings/2023-11-14T22-18-20-000Z"), 0);
    // The upload went through after its meeting was deleted here, so the sync queues the new
    // identifier itself. Without that, the copy on the service would be downloaded again later.
    EXPECT_EQ(pending(), (QStringList{"deleted-while-uploading-another", uploadingID}));
    // Both are still in the service's list, but a queued deletion keeps the sync from fetching
    // them.
    EXPECT_EQ(count("GET", "/v1/meetings/deleted-while-uploading-another") + count("GET", "/v1/meetings/" + uploadingID), 0);
    ASSERT_EQ(context->fetch().size(), 1u);
    EXPECT_EQ(context->fetch().front(), kept);

    runSync();
    EXPECT_EQ(pending(), QStringList());
    EXPECT_EQ(serviceMeetings().keys(), QStringList{"kept"});
    EXPECT_EQ(context->fetch().size(), 1u);
}

TEST_F(CloudSyncDeletionTest, ADeletionTheServiceAnswers404CountsAsDone)
{
    syncedBefore();
    putOnService("twice", remoteMeeting(t0, 1));
    // Of these identifiers the service knows just "twice"; "deleted-elsewhere" gets a 404 straight
    // away.
    settings.setStringList(PendingCloudDeletes::key, {"twice", "deleted-elsewhere", "twice"});
    const LogTail log;

    runSync();

    // Each occurrence is sent; the first success removes both, and the second answer (404) is no failure.
    EXPECT_EQ(count("DELETE", "/v1/meetings/twice"), 2);
    EXPECT_EQ(count("DELETE", "/v1/meetings/deleted-elsewhere"), 1);
    EXPECT_EQ(pending(), QStringList());
    EXPECT_EQ(syncLog(log), QStringList{"INFO [sync] done: uploaded=0, downloaded=0, local=0, remote=0"});
    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
}

TEST_F(CloudSyncDeletionTest, IdentifiersFromTheServiceStayOneSegmentOfTheMeetingsPath)
{
    syncedBefore();
    // These hold slashes, a query mark, a fragment mark, a percent sign and non-ASCII text. They
    // are usable as long as the client encodes them into one path segment.
    const QStringList awkward{"../auth/logout", "a?b#c%2F d/", "日本語 ~.-_"};
    for (const QString &id : awkward)
        putOnService(id, remoteMeeting(t0, 1));
    // Dot segments, an empty name and control characters cannot be sent as a segment, so the sync
    // skips such meetings with a warning.
    for (const char *id : {"", ".", "..", "bell\aid", "line\nbreak"})
        putOnService(id, remoteMeeting(t0, 1));
    settings.setStringList(PendingCloudDeletes::key, {"../../v1/reports", ".."});
    auto dotted = addMeeting(t0, 1);
    // This local meeting has the same identifier as a listed one, so that one is not up for
    // download. Of the five unusable listed identifiers, four get a warning, though remote=8
    // counts all of them.
    dotted->setCloudID("..");
    context->save();
    const auto requestsBefore = bench.service.requests().size();
    const LogTail log;

    runSync();

    QStringList fetched;
    for (const auto &r : bench.service.requests().mid(requestsBefore)) {
        // The list request has two segments and a request for one meeting has three. An unencoded
        // slash would add more.
        ASSERT_GE(r.segments.size(), 2) << r.path.toStdString();
        ASSERT_LE(r.segments.size(), 3) << r.path.toStdString();
        EXPECT_EQ(r.segments.mid(0, 2), (QStringList{"v1", "meetings"})) << r.path.toStdString();
        if (r.method == "GET" && r.segments.size() == 3)
            fetched.append(r.segments[2]);
    }
    EXPECT_EQ(fetched, awkward);
    EXPECT_EQ(count("DELETE", "/v1/meetings/../../v1/reports"), 1);
    for (const QString &id : awkward)
        EXPECT_TRUE(localMeeting(id)) << id.toStdString();
    // The unusable ".." is dropped from the queue with a warning, as keeping it would repeat the
    // warning at each sync.
    EXPECT_EQ(pending(), QStringList());
    EXPECT_EQ(syncLog(log),
              (QStringList{"WARN [sync] skipped a pending deletion with an unusable identifier",
                           "WARN [sync] skipped the upload of a meeting with an unusable identifier",
                           "WARN [sync] skipped a listed meeting with an unusable identifier",
                           "WARN [sync] skipped a listed meeting with an unusable identifier",
                           "WARN [sync] skipped a listed meeting with an unusable identifier",
                           "WARN [sync] skipped a listed meeting with an unusable identifier",
                           "INFO [sync] done: uploaded=0, downloaded=3, local=1, remote=8"}));
}
