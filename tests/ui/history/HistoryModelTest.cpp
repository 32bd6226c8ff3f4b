/*
 * Runs the history model against a real CloudSync that talks to a fake service, with the meetings
 * kept in memory. A test prepares the store, the account and the service's answers first, then
 * makes the model, acts on it and reads the list, the sync's state and the recorded requests.
 * Syncs finish through the event loop, so tests wait with runUntil before they check a sync's
 * results. Holding the service's answer keeps a sync in flight for as long as a test needs to look
 * at the state in between.
 */
#include "HistoryFixture.h"

#include "support/QtPrinters.h"

#include <QSignalSpy>

using testing_support::FakeService;
using testing_support::runUntil;
using HistoryModelTest = HistoryFixture;

TEST_F(HistoryModelTest, theBackupBadgeShowsOnlyWhileSignedIn)
{
    makeModel();
    // The spy starts while signed out, so the two changes counted at the end are the sign-in and
    // the clearing of the session.
    QSignalSpy changes(model.get(), &HistoryModel::showsCloudStateChanged);
    EXPECT_FALSE(model->showsCloudState());
    bench.signIn();
    EXPECT_TRUE(model->showsCloudState());
    store().clearLocalSession();
    EXPECT_FALSE(model->showsCloudState());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(HistoryModelTest, openingSyncsOnceAndTheDownloadedMeetingJoinsTheList)
{
    signInAsBefore();
    putOnService(QStringLiteral("from-the-laptop"), QStringLiteral("2025-03-07 09:30"), QStringLiteral("From the laptop"));
    makeModel();
    // Made before the opening, so it sees the single flip from empty to filled.
    QSignalSpy emptiness(model.get(), &HistoryModel::isEmptyChanged);
    EXPECT_TRUE(model->isEmpty());

    model->appear();
    ASSERT_TRUE(runUntil([&] { return !sync.running(); }));
    // Delivers what is still queued after the sync, so that a further request would show in the
    // count below.
    testing_support::drainEvents();
    EXPECT_EQ(meetingRequests(), 1);
    ASSERT_EQ(model->meetings()->rowCount(), 1);
    // The time and "AM" are joined by a narrow no-break space (U+202F), not an ordinary one.
    EXPECT_EQ(listed(0, MeetingList::StartedAtRole), QStringLiteral("Mar 7, 9:30\u202fAM"));
    EXPECT_EQ(listed(0, MeetingList::PreviewRole), QStringLiteral("From the laptop"));
    EXPECT_EQ(listed(0, MeetingList::BadgeSymbolRole), QStringLiteral("checkmark.icloud"));
    EXPECT_FALSE(model->isEmpty());
    EXPECT_EQ(emptiness.count(), 1);
}

TEST_F(HistoryModelTest, openingWhileSignedOutAsksTheServiceNothing)
{
    // The meeting is local, so it is listed even though no sync runs.
    addMeeting(QStringLiteral("2025-03-05 10:00"));
    makeModel().appear();
    testing_support::drainEvents();
    EXPECT_TRUE(bench.service.requests().isEmpty());
    EXPECT_EQ(model->meetings()->rowCount(), 1);
}

TEST_F(HistoryModelTest, aRefreshShowsItsStateUntilTheSyncHasReturned)
{
    signInAsBefore();
    makeModel();
    QSignalSpy refreshing(model.get(), &HistoryModel::isRefreshingChanged);
    // The held answer keeps the sync from returning, which leaves time to see the refreshing state
    // and to pull a second time.
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());

    model->userRefresh();
    model->userRefresh(); // pulled again while it runs: nothing more
    EXPECT_TRUE(model->isRefreshing());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    EXPECT_TRUE(model->isRefreshing());

    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return !model->isRefreshing(); }));
    // One change to true and one to false: the second pull added neither a change nor a request.
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_EQ(meetingRequests(), 1);
    EXPECT_TRUE(sync.status() == CloudSync::Status::idle());
}

TEST_F(HistoryModelTest, aSyncStillRunningWhenTheSheetClosesGoesOn)
{
    signInAsBefore();
    putOnService(QStringLiteral("late"), QStringLiteral("2025-03-07 09:30"), QStringLiteral("Late"));
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());
    makeModel().appear();
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    // Only the model goes, while the request is still held. The sync belongs to the fixture and
    // must store the downloaded meeting without it.
    model.reset();

    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return !sync.running(); }));
    EXPECT_EQ(context->fetch().size(), 1u);
}

TEST_F(HistoryModelTest, deletingRowsDeletesExactlyTheMeetingsShownThereInOrder)
{
    signInAsBefore();
    addBackedUp(QStringLiteral("2025-03-01 10:00"), QStringLiteral("first"));
    addBackedUp(QStringLiteral("2025-03-02 10:00"), QStringLiteral("second"));
    addBackedUp(QStringLiteral("2025-03-03 10:00"), QStringLiteral("third"));
    addBackedUp(QStringLiteral("2025-03-04 10:00"), QStringLiteral("fourth"));
    // Saved first, so that hasChanges() below speaks of the deletions alone.
    context->save();
    makeModel();

    // The rows are fourth, third, second, first; rows outside the list are ignored.
    model->deleteMeetings({2, 0, 9, -1});
    // Rows 2 and 0 were passed, but the pending deletions are expected in row order: row 0 is
    // "fourth", row 2 is "second".
    EXPECT_EQ(sync.pendingDeletes().list(), QStringList({"fourth", "second"}));
    QStringList left;
    for (const auto &meeting : model->meetings()->meetings())
        left << meeting->cloudID();
    EXPECT_EQ(left, QStringList({"third", "first"})); // gone from the list at once
    EXPECT_EQ(context->fetch().size(), 2u);
    // The model has saved the deletions itself, so nothing waits for a later save.
    EXPECT_FALSE(context->hasChanges());

    // The sync the deletions started passes them on.
    ASSERT_TRUE(runUntil([&] { return sync.pendingDeletes().list().isEmpty() && !sync.running(); }));
    EXPECT_EQ(bench.service.count("DELETE", "/v1/meetings/fourth"), 1);
    EXPECT_EQ(bench.service.count("DELETE", "/v1/meetings/second"), 1);
    EXPECT_EQ(bench.service.count("DELETE", "/v1/meetings/third"), 0);
}

TEST_F(HistoryModelTest, theRowActionDeletesItsOwnMeeting)
{
    // The older meeting is in row 1, so deleting by ID must not simply take the first row.
    auto older = addMeeting(QStringLiteral("2025-03-01 10:00"));
    auto newer = addMeeting(QStringLiteral("2025-03-02 10:00"));
    makeModel();
    model->deleteMeeting(older->persistentID());
    model->deleteMeeting(qint64(987654)); // no longer listed: nothing
    EXPECT_TRUE(older->isDeleted());
    ASSERT_EQ(model->meetings()->rowCount(), 1);
    EXPECT_EQ(model->meetings()->meetings().front(), newer);
    EXPECT_TRUE(sync.pendingDeletes().list().isEmpty()); // never backed up
}

TEST_F(HistoryModelTest, openingAMeetingGivesItsPage)
{
    auto meeting = addMeeting(QStringLiteral("2025-03-05 15:07"),
                              {{QStringLiteral("一"), QStringLiteral("One")}, {QStringLiteral("二"), QString()}});
    makeModel();
    // The page is handed over to the caller, so the test has to delete it.
    std::unique_ptr<MeetingDetailModel> page(model->openMeeting(meeting->persistentID()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->meeting(), meeting);
    // The second line has no translation and still gets a row.
    EXPECT_EQ(page->rowCount(), 2);
    EXPECT_EQ(model->openMeeting(qint64(987654)), nullptr);
}
