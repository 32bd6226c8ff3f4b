// The backup's sync against the fake service: the first sync of an account, joining, failures, signed out.
#include "CloudSyncTest.h"

#include "services/sync/CloudSyncWire.h"

#include "support/TaskProbe.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::FakeService;
using testing_support::LogTail;
using testing_support::runUntil;
using testing_support::TaskProbe;

namespace {

// Runs whole syncs against the fake service and checks the requests sent, the log, the reported
// status and what both sides hold afterwards. A sync clears what another account left, sends
// queued deletions, uploads finished meetings not yet backed up, asks for the list and downloads
// what this device lacks. A failed request ends the sync at that point, so the later stages send
// nothing, while a meeting with unusable content is skipped and the others go on. Tests script an
// answer to make a stage fail, or hold one back to stop a sync halfway, and the logged counts show
// how far it got.
constexpr qint64 t0 = 1'700'000'000'000; // 2023-11-14T22:13:20Z

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The method and path of every meeting request the service received, in order.
QStringList meetingRequests(FakeService &service)
{
    QStringList sent;
    for (const auto &r : service.requests()) {
        if (r.path.startsWith(QLatin1String("/v1/meetings")))
            sent.append(r.method + QLatin1Char(' ') + r.path);
    }
    return sent;
}

class CloudSyncFlowTest : public CloudSyncTest {};

} // namespace

TEST_F(CloudSyncFlowTest, TheFirstSyncOfAnAccountResetsUploadsListsAndDownloads)
{
    // A two-way meeting whose lines were stored out of order, one of them the user's own without a translation.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC);
    // The duration is in seconds and is sent as rounded milliseconds: 12.3456 becomes 12346, which
    // also gives the end time 1700000012346.
    auto twoWay = std::make_shared<Meeting>(start, 12.3456, "ja", "en");
    context->insert(twoWay);
    for (const auto &[index, mine, offset] : {std::tuple{2, false, 9'999}, {0, false, 1'500}, {1, true, 4'250}}) {
        auto line = std::make_shared<MeetingLine>(index, QStringLiteral("said %1").arg(index),
                                                  mine ? QString() : QStringLiteral("訳 %1").arg(index), mine,
                                                  start.addMSecs(offset));
        line->setMeeting(twoWay);
    }
    // Backed up for the account that used this device before: sent again, under its own identifier.
    auto earlier = addMeeting(t0 + 100'000, 1);
    earlier->setCloudID("earlier-cloud-id");
    earlier->setSyncedAt(bench.clock.now().addDays(-3));
    // This meeting is unfinished and the next one has no lines. Neither may be uploaded, so both
    // stay without a cloud identifier and a sync time.
    auto unfinished = addMeeting(t0 + 200'000, 2, false);
    auto empty = addMeeting(t0 + 300'000, 0);
    context->save();
    // A stored user other than the one signed in is what makes this the account's first sync on
    // the device.
    settings.setString(CloudSync::lastSyncedUserIDKey, "previous-user");
    // This deletion was meant for the other account, so the sync must drop it and not send it
    // under the new one.
    settings.setStringList(PendingCloudDeletes::key, {"previous-account-meeting"});
    putOnService("from-another-device", remoteMeeting(1'690'000'000'000, 2));
    const LogTail log;

    runSync();

    // local=4 is counted before the download and includes the two meetings that were not uploaded.
    // remote=3 is the two uploads and the meeting from the other device.
    EXPECT_EQ(syncLog(log), (QStringList{"INFO [sync] new account on this device, uploading local meetings",
                                         "INFO [sync] done: uploaded=2, downloaded=1, local=4, remote=3"}));
    // The uploads come before the list, so the list already holds them. Their identifiers are
    // known here, which leaves one meeting to download.
    EXPECT_EQ(meetingRequests(bench.service),
              (QStringList{"PUT /v1/meetings/2023-11-14T22-13-20-000Z", "PUT /v1/meetings/earlier-cloud-id",
                           "GET /v1/meetings", "GET /v1/meetings/from-another-device"}));
    EXPECT_EQ(settings.stringValue(CloudSync::lastSyncedUserIDKey), userID());
    // The queue is stored as an empty array; the key is not removed.
    EXPECT_EQ(settings.value(PendingCloudDeletes::key), QJsonValue(QJsonArray()));

    const auto held = serviceMeetings();
    // The lines arrive in time order. For the user's own line the two languages change places,
    // from "en" to "ja", and the absent translation is sent as an empty string.
    EXPECT_EQ(held.value("2023-11-14T22-13-20-000Z"), parse(R"({
        "metadata": {"startedAt": 1700000000000, "endedAt": 1700000012346, "durationMs": 12346,
                     "engineMode": "apple-native"},
        "entries": [
            {"timestamp": 1700000001500, "sourceText": "said 0", "translatedText": "訳 0",
             "sourceLanguage": "ja", "targetLanguage": "en"},
            {"timestamp": 1700000004250, "sourceText": "said 1", "translatedText": "",
             "sourceLanguage": "en", "targetLanguage": "ja"},
            {"timestamp": 1700000009999, "sourceText": "said 2", "translatedText": "訳 2",
             "sourceLanguage": "ja", "targetLanguage": "en"}]})"));
    EXPECT_TRUE(held.contains("earlier-cloud-id"));

    // An upload without a cloud identifier gets one made from the start time and keeps it.
    EXPECT_EQ(twoWay->cloudID(), "2023-11-14T22-13-20-000Z");
    EXPECT_EQ(twoWay->syncedAt(), bench.clock.now());
    EXPECT_EQ(earlier->syncedAt(), bench.clock.now());
    for (const auto &skipped : {unfinished, empty}) {
        EXPECT_EQ(skipped->cloudID(), "");
        EXPECT_FALSE(skipped->syncedAt());
    }
    const auto downloaded = localMeeting("from-another-device");
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->startedAt(), QDateTime::fromMSecsSinceEpoch(1'690'000'000'000, Qt::UTC));
    EXPECT_EQ(downloaded->duration(), 5.0);
    EXPECT_EQ(downloaded->sortedLines().size(), 2u);
    EXPECT_EQ(downloaded->syncedAt(), bench.clock.now());

    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
    EXPECT_EQ(sync.lastSyncedAt(), bench.clock.now());
    EXPECT_FALSE(sync.running());
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CloudSyncFlowTest, CallsWhileASyncRunsJoinItAndMakeOneListRequest)
{
    syncedBefore();
    // Holding back the answer to the list request keeps the sync running for as long as the checks
    // need.
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());
    QSignalSpy statusChanges(&sync, &CloudSync::statusChanged);
    QSignalSpy runningChanges(&sync, &CloudSync::runningChanged);

    TaskProbe<void> first(sync.sync());
    // This call finds a sync running and waits for it, so both tasks finish together after a
    // single list request.
    TaskProbe<void> second(sync.sync());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    EXPECT_EQ(sync.status(), CloudSync::Status::syncing());
    EXPECT_TRUE(sync.running());
    EXPECT_FALSE(first.isDone());
    EXPECT_FALSE(second.isDone());

    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_EQ(count("GET", "/v1/meetings"), 1);
    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
    EXPECT_FALSE(sync.running());
    EXPECT_EQ(statusChanges.count(), 2); // syncing, idle
    EXPECT_EQ(runningChanges.count(), 2); // set, cleared

    // The next call starts a sync of its own.
    runSync();
    // The count covers the whole test: one request from the joined calls and one from this sync.
    EXPECT_EQ(count("GET", "/v1/meetings"), 2);
}

TEST_F(CloudSyncFlowTest, AFailingDeletionStaysQueuedAndStopsTheSyncUntilItGoesThrough)
{
    // The account counts as known here. On an account's first sync the queue would be emptied
    // without sending anything.
    syncedBefore();
    putOnService("first", remoteMeeting(t0, 1));
    settings.setStringList(PendingCloudDeletes::key, {"first", "second"});
    // A meeting ready for upload shows that the failed deletion stops the sync before the uploads:
    // no PUT appears in the first run.
    addMeeting(t0 + 60'000, 1);
    // The scripted error answers one request. In the second run the service handles the same
    // deletion normally.
    bench.service.script("DELETE", "/v1/meetings/first", FakeService::Scripted::error(503, "maintenance"));
    const LogTail log;

    runSync();

    EXPECT_EQ(syncLog(log), QStringList{R"(ERROR [sync] failed after uploaded=0, downloaded=0: CloudError(code: "maintenance", status: 503))"});
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (maintenance)."));
    EXPECT_FALSE(sync.lastSyncedAt());
    // The failed entry stays, and so does the one behind it, which was not tried.
    EXPECT_EQ(settings.stringListValue(PendingCloudDeletes::key), (QStringList{"first", "second"}));
    EXPECT_EQ(meetingRequests(bench.service), QStringList{"DELETE /v1/meetings/first"});

    runSync();
    // Skips the failed request of the first run and takes the next two, leaving out the upload and
    // the list request that follow. "second" is not on the service, so its 404 counts as done.
    EXPECT_EQ(meetingRequests(bench.service).mid(1, 2),
              (QStringList{"DELETE /v1/meetings/first", "DELETE /v1/meetings/second"}));
    EXPECT_EQ(settings.stringListValue(PendingCloudDeletes::key), QStringList());
    EXPECT_FALSE(serviceMeetings().contains("first"));
    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
}

TEST_F(CloudSyncFlowTest, AFailureInTheThirdOfFiveUploadsKeepsTheFirstTwo)
{
    syncedBefore();
    std::vector<std::shared_ptr<Meeting>> meetings;
    for (int i = 0; i < 5; ++i)
        meetings.push_back(addMeeting(t0 + i * 60'000, 1));
    // The meetings start one minute apart from 22:13:20, so the third one has 22-15-20 in its
    // identifier.
    bench.service.script("PUT", "/v1/meetings/2023-11-14T22-15-20-000Z", FakeService::Scripted::error(500, "server_error"));
    const LogTail log;

    runSync();

    EXPECT_EQ(syncLog(log), QStringList{R"(ERROR [sync] failed after uploaded=2, downloaded=0: CloudError(code: "server_error", status: 500))"});
    // A meeting gets its sync time as soon as its own upload is accepted, so the failure of the
    // third does not take it from the first two.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(meetings[i]->syncedAt().has_value(), i < 2) << i;
    EXPECT_EQ(serviceMeetings().keys(), (QStringList{"2023-11-14T22-13-20-000Z", "2023-11-14T22-14-20-000Z"}));
    // The fourth meeting, two minutes after the second, was not sent: the first failure ends the
    // uploads.
    EXPECT_EQ(count("PUT", "/v1/meetings/2023-11-14T22-16-20-000Z"), 0);
    EXPECT_EQ(count("GET", "/v1/meetings"), 0);
    EXPECT_TRUE(context->hasChanges()); // a failed sync does not save
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (server_error)."));
}

TEST_F(CloudSyncFlowTest, StoreErrorsEndTheSyncWithTheirOwnText)
{
    syncedBefore();
    addMeeting(t0, 1);
    const LogTail log;
    // With fetches failing, the sync cannot read the local meetings and ends before it uploads
    // anything.
    failing.failsFetches = true;
    runSync();
    failing.failsFetches = false;
    // The save comes after the uploads and before the list request: one meeting goes up, the save
    // fails, and the list is not asked for.
    failing.failsSaves = true;
    runSync();

    EXPECT_EQ(syncLog(log),
              (QStringList{R"x(ERROR [sync] failed after uploaded=0, downloaded=0: Error Domain=SQLite Code=10 "fetch failed (test hook)")x",
                           R"x(ERROR [sync] failed after uploaded=1, downloaded=0: Error Domain=SQLite Code=10 "save failed (test hook)")x"}));
    // A store error reaches the user with its own text, not as a problem reported by the server.
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("save failed (test hook)"));
    EXPECT_EQ(count("GET", "/v1/meetings"), 0);
}

TEST_F(CloudSyncFlowTest, ASyncWhileSignedOutDoesNothingAtAll)
{
    syncedBefore();
    // Starts from a failed status, so that the checks below can tell a status left alone from one
    // set back to idle.
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::error(500, "server_error"));
    runSync();
    ASSERT_EQ(sync.status().kind(), CloudSync::Status::Kind::failed);
    settings.setStringList(PendingCloudDeletes::key, {"queued"});
    // Read before the session is cleared, since the identifier belongs to the signed-in user.
    const QString lastUser = userID();
    store().clearLocalSession();
    addMeeting(t0, 1);
    const auto requestsBefore = bench.service.requests().size();
    const LogTail log;
    QSignalSpy statusChanges(&sync, &CloudSync::statusChanged);
    QSignalSpy runningChanges(&sync, &CloudSync::runningChanged);

    runSync();

    EXPECT_EQ(bench.service.requests().size(), requestsBefore);
    EXPECT_EQ(syncLog(log), QStringList());
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (server_error)."));
    EXPECT_FALSE(sync.lastSyncedAt());
    // Neither count can be negative, so a sum of 0 means that neither signal was sent.
    EXPECT_EQ(statusChanges.count() + runningChanges.count(), 0);
    EXPECT_EQ(settings.stringListValue(PendingCloudDeletes::key), QStringList{"queued"});
    EXPECT_EQ(settings.stringValue(CloudSync::lastSyncedUserIDKey), lastUser);
}

TEST_F(CloudSyncFlowTest, AMeetingTheClientRefusesIsSkippedWithALineAndTheOthersGoOn)
{
    syncedBefore();
    const QString secret = QStringLiteral("spoken-words-never-logged ");
    QJsonObject tooLong = remoteMeeting(t0, 2);
    QJsonArray entries = tooLong["entries"].toArray();
    QJsonObject entry = entries[1].toObject();
    // Integer division plus one gives the smallest number of copies that exceeds the limit. The
    // text has 26 characters, so a limit of 100 would take 4 copies, 104 characters.
    entry["sourceText"] = secret.repeated(CloudSync::RemoteMeeting::maxTextLength / secret.size() + 1);
    // The entry and the array were taken out as copies, so each has to be written back into its
    // container.
    entries[1] = entry;
    tooLong["entries"] = entries;
    putOnService("refused-too-long", tooLong);
    putOnService("good", remoteMeeting(t0 + 60'000, 1));
    QJsonObject farFuture = remoteMeeting(t0, 1);
    // A valid JSON number, but far beyond the range of a date.
    farFuture["metadata"] = QJsonObject{{"startedAt", 1e300}};
    putOnService("refused-far-future", farFuture);
    putOnService("also-good", remoteMeeting(t0 + 120'000, 1));
    const LogTail log;

    runSync();

    // Each refused meeting has its line, naming it and why, never its texts; the meetings after it are stored;
    // the sync still ends as failed, as not everything on the service reached this device.
    const QStringList expected{
        R"(WARN [sync] skipped the listed meeting "refused-too-long": dataCorrupted("sourceText": is too long))",
        R"(WARN [sync] skipped the listed meeting "refused-far-future": dataCorrupted("startedAt": out of range))",
        R"(ERROR [sync] failed after uploaded=0, downloaded=2: CloudError(code: "server_error", status: 200))"};
    EXPECT_EQ(syncLog(log), expected);
    // Searches the whole log, not just the sync's lines. The trimmed form would also be found at
    // the end of a line.
    EXPECT_FALSE(log.entries().join('\n').contains(secret.trimmed()));
    EXPECT_TRUE(localMeeting("good"));
    EXPECT_TRUE(localMeeting("also-good"));
    EXPECT_FALSE(localMeeting("refused-too-long"));
    EXPECT_FALSE(localMeeting("refused-far-future"));
    // The meetings that did arrive are saved although the sync ends as failed, unlike after a
    // failed upload.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (server_error)."));
    EXPECT_FALSE(sync.lastSyncedAt());

    // Not forgotten: the next sync asks for the refused ones again (and only for them), and says so again.
    const LogTail again;
    runSync();
    EXPECT_EQ(syncLog(again), (QStringList{expected[0], expected[1],
                                           R"(ERROR [sync] failed after uploaded=0, downloaded=0: CloudError(code: "server_error", status: 200))"}));
    // One request in each of the two runs, because a refused meeting is not stored and so still
    // counts as lacking here. "good" was stored in the first run and is not asked for again.
    EXPECT_EQ(count("GET", "/v1/meetings/refused-too-long"), 2);
    EXPECT_EQ(count("GET", "/v1/meetings/good"), 1);

    // Once the service holds a form this device takes, it comes down and the sync is whole again.
    putOnService("refused-too-long", remoteMeeting(t0 + 180'000, 1));
    putOnService("refused-far-future", remoteMeeting(t0 + 240'000, 1));
    runSync();
    EXPECT_TRUE(localMeeting("refused-too-long"));
    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
}

TEST_F(CloudSyncFlowTest, AFailedRequestForOneDownloadStillEndsTheSync)
{
    syncedBefore();
    putOnService("good", remoteMeeting(t0, 1));
    putOnService("unreachable", remoteMeeting(t0, 1));
    putOnService("never-reached", remoteMeeting(t0, 1));
    // An error answer to the request itself ends the sync, whereas a meeting that arrives but
    // cannot be used is skipped.
    bench.service.script("GET", "/v1/meetings/unreachable", FakeService::Scripted::error(500, "internal"));
    const LogTail log;

    runSync();

    EXPECT_EQ(syncLog(log), QStringList{R"(ERROR [sync] failed after uploaded=0, downloaded=1: CloudError(code: "internal", status: 500))"});
    EXPECT_TRUE(localMeeting("good"));
    // The downloads follow the order of the list, so the meeting after the failed one is not
    // requested.
    EXPECT_EQ(count("GET", "/v1/meetings/never-reached"), 0);
}

TEST_F(CloudSyncFlowTest, AMeetingWithoutEntriesIsCountedButFetchedAgainAtEverySync)
{
    syncedBefore();
    // A meeting with no entries has nothing to store. It counts as downloaded, but as no local
    // meeting results, the next sync finds it lacking again.
    putOnService("no-entries", remoteMeeting(t0, 0));
    const LogTail log;
    runSync();
    runSync();
    EXPECT_EQ(syncLog(log), (QStringList{"INFO [sync] done: uploaded=0, downloaded=1, local=0, remote=1",
                                         "INFO [sync] done: uploaded=0, downloaded=1, local=0, remote=1"}));
    EXPECT_EQ(count("GET", "/v1/meetings/no-entries"), 2);
    EXPECT_TRUE(context->fetch().empty());
}

TEST_F(CloudSyncFlowTest, AStoreTornDownDuringASyncEndsItQuietly)
{
    syncedBefore();
    putOnService("remote", remoteMeeting(t0, 1));
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::held());
    // A separate sync object on the same store and settings, which the test can destroy while its
    // request is open.
    auto doomed = std::make_unique<CloudSync>(*context, store(), settings, bench.clock);
    TaskProbe<void> waiting(doomed->sync());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    const LogTail log;

    // The object goes while the list answer is still held, so the answer arrives after its
    // receiver is gone.
    doomed.reset();
    bench.service.releaseHeld();

    // The caller's task must still finish; otherwise code waiting for the sync would hang.
    ASSERT_TRUE(runUntil([&] { return waiting.isDone(); }));
    testing_support::drainEvents();
    EXPECT_EQ(syncLog(log), QStringList());
    // The list names one meeting to download, but with the object gone nobody acts on it.
    EXPECT_EQ(count("GET", "/v1/meetings/remote"), 0);
    EXPECT_TRUE(context->fetch().empty());
}

TEST_F(CloudSyncFlowTest, UploadsAnsweredWithABrokenBodyAreNotMarkedBackedUp)
{
    syncedBefore();
    std::vector<std::shared_ptr<Meeting>> meetings;
    for (int i = 0; i < 3; ++i)
        meetings.push_back(addMeeting(t0 + i * 60'000, 1));
    // "{}" compressed, in chunks, with the end of the stream broken: the service stored nothing.
    FakeService::Scripted broken = FakeService::Scripted::json(200, QJsonObject{});
    // The answer has status 200, and the damage shows when the body is unpacked. The client must
    // therefore read the body to its end before it marks a meeting as backed up.
    broken.gzip = true;
    broken.corruptTail = true;
    broken.chunked = true;
    for (int i = 0; i < 3; ++i) {
        broken.times = 3; // however often the client may resend it
        // The minute is put in from 3 + i, which gives 22-13, 22-14 and 22-15 for the three
        // meetings.
        bench.service.script("PUT", QStringLiteral("/v1/meetings/2023-11-14T22-1%1-20-000Z").arg(3 + i), broken);
    }
    const LogTail log;

    runSync();

    // Status 200 appears beside an error code because the request went through but its answer was
    // unusable. It counts as a failed upload, hence uploaded=0.
    EXPECT_EQ(syncLog(log), QStringList{R"(ERROR [sync] failed after uploaded=0, downloaded=0: CloudError(code: "server_error", status: 200))"});
    for (const auto &meeting : meetings)
        EXPECT_FALSE(meeting->syncedAt());
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (server_error)."));
    // The sync stops at the first failed upload, so answers scripted for the other meetings are
    // still waiting here.
    bench.service.clearScripts();
}

TEST_F(CloudSyncFlowTest, AnUploadAnsweredWithTwoDifferentLengthsIsNotMarkedBackedUp)
{
    syncedBefore();
    auto meeting = addMeeting(t0, 1);
    // The body is 40 bytes: "{}" and 38 spaces. Cut at 2 bytes or read in full it is valid JSON
    // either way, so nothing but the conflict between the two lengths can give the answer away.
    FakeService::Scripted twoLengths = FakeService::Scripted::raw(200, "{}" + QByteArray(38, ' '), "application/json");
    twoLengths.headers += {{"Content-Length", "2"}, {"Content-Length", "40"}};
    twoLengths.closeDelimited = true;
    twoLengths.times = 3; // however often the client may resend it
    bench.service.script("PUT", "/v1/meetings/2023-11-14T22-13-20-000Z", twoLengths);
    const LogTail log;

    runSync();

    EXPECT_EQ(syncLog(log), QStringList{R"(ERROR [sync] failed after uploaded=0, downloaded=0: CloudError(code: "server_error", status: 200))"});
    EXPECT_FALSE(meeting->syncedAt());
    EXPECT_EQ(sync.status(), CloudSync::Status::failed("The server reported a problem (server_error)."));
    bench.service.clearScripts();
}

TEST_F(CloudSyncFlowTest, ALargeDownloadIsStoredInSlicesAndOneCutShortIsFetchedAgain)
{
    syncedBefore();
    // Two full slices and seven more lines, so the short last slice is covered too.
    const int entries = 2 * CloudSync::linesPerSlice + 7;
    putOnService("large", remoteMeeting(t0, entries));
    // What an earlier run left when it ended in the middle of storing the same meeting: backed up, with some of
    // its lines, but not yet under its cloud identifier.
    auto cut = std::make_shared<Meeting>(QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC), 5, QStringLiteral("ja"),
                                         QStringLiteral("en"));
    cut->setFinished(true);
    // A sync time without a cloud identifier marks the meeting as a download that was cut short.
    // It is neither uploaded nor counted: the log shows uploaded=0 and local=0.
    cut->setSyncedAt(QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC));
    context->insert(cut);
    std::make_shared<MeetingLine>(0, "remote 0", "遠隔 0", false, cut->startedAt())->setMeeting(cut);
    context->save();
    const LogTail log;

    runSync();

    EXPECT_EQ(syncLog(log), QStringList{"INFO [sync] done: uploaded=0, downloaded=1, local=0, remote=1"});
    const auto meetings = context->fetch();
    // The leftover meeting is replaced, not joined by a second copy.
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_EQ(meetings.front()->cloudID(), "large");
    EXPECT_TRUE(meetings.front()->syncedAt());
    const auto lines = meetings.front()->sortedLines();
    // The full number of lines shows that the line stored by the earlier run was not kept beside
    // its new copy.
    ASSERT_EQ(lines.size(), std::size_t(entries));
    EXPECT_EQ(lines.back()->original(), QStringLiteral("remote %1").arg(entries - 1));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CloudSyncFlowTest, AMeetingDeletedWhileItsDownloadIsStoredStaysDeleted)
{
    syncedBefore();
    // Three full slices leave points in between where the handler below can remove the meeting
    // while lines are still to come.
    putOnService("large", remoteMeeting(t0, 3 * CloudSync::linesPerSlice));
    // The user deletes the meeting as soon as it shows, between two slices.
    QObject::connect(context.get(), &ModelContext::changed, context.get(), [this] {
        for (const auto &meeting : context->fetch())
            context->remove(meeting);
    });
    runSync();
    // The remaining slices must not bring the meeting back, and the deletion does not count as a
    // failure of the sync.
    EXPECT_TRUE(context->fetch().empty());
    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
}

// A meeting of more lines than the main thread writes at once: its body is written on a worker thread, and the
// service gets every line, in order, as the body the meeting makes; a small one is sent as before.
TEST_F(CloudSyncFlowTest, AMeetingOfManyLinesIsUploadedWhole)
{
    syncedBefore();
    // Three lines over the limit, so this meeting takes the worker thread path while the small one
    // stays below it.
    const int many = int(CloudSync::mainThreadUploadLines) + 3;
    auto large = addMeeting(t0, many);
    // Starts an hour later, as the identifiers are made from the start times and must differ.
    auto small = addMeeting(t0 + 3'600'000, 2);
    // Both bodies are made directly before the sync, so what the service received can be compared
    // with them whichever thread wrote it.
    const QJsonObject largeBody = CloudSync::uploadBody(*large);
    const QJsonObject smallBody = CloudSync::uploadBody(*small);

    runSync();

    EXPECT_EQ(sync.status(), CloudSync::Status::idle());
    const auto held = serviceMeetings();
    ASSERT_EQ(held.size(), 2);
    // The upload assigns the cloud identifier, so it can be used as a key here but not before the
    // sync.
    EXPECT_EQ(held.value(large->cloudID()), QJsonValue(largeBody));
    EXPECT_EQ(held.value(small->cloudID()), QJsonValue(smallBody));
    // Comparing the bodies would not notice lines left out of both, so the number of entries is
    // checked as well.
    EXPECT_EQ(largeBody.value("entries").toArray().size(), many);
    EXPECT_TRUE(large->syncedAt());
}
