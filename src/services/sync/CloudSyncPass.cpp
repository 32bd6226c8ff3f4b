#include "services/sync/CloudSyncPass.h"

#include "core/AppError.h"
#include "core/MainThread.h"
#include "core/OneShot.h"
#include "core/SafeText.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"
#include "services/api/RefusedReplyError.h"
#include "services/sync/CloudSyncWire.h"

using namespace Qt::StringLiterals;

namespace {
const QString category = u"sync"_s;
} // namespace

CloudSyncPass::CloudSyncPass(QPointer<CloudSync> sync, QPointer<ModelContext> context, QPointer<AccountStore> account,
                             core::Settings &settings, core::Clock &clock, core::CancelToken cancel)
    : m_sync(std::move(sync)), m_context(std::move(context)), m_account(std::move(account)), m_settings(settings),
      m_clock(clock), m_cancel(std::move(cancel)), m_pending(settings)
{
}

QCoro::Task<void> CloudSyncPass::run()
{
    ensureAlive();
    removeUnfinishedDownloads();
    checkAccount();
    co_await sendPendingDeletions();
    co_await uploadMeetings();
    context().save();
    co_await downloadMeetings();
    context().save();
    if (m_refused)
        std::rethrow_exception(m_refused);
}

void CloudSyncPass::removeUnfinishedDownloads()
{
    // Backed up without a cloud identifier: only a download whose storing was cut short is in that state.
    for (const auto &meeting : context().fetch()) {
        if (meeting->syncedAt() && meeting->cloudID().isEmpty())
            context().remove(meeting);
    }
}

void CloudSyncPass::checkAccount()
{
    const auto &user = account().user();
    if (!user || m_settings.stringValue(CloudSync::lastSyncedUserIDKey) == user->id)
        return;
    // Another account (or the first one) on this device: everything here is to be backed up to it, and the
    // deletions queued for the previous account are dropped unsent.
    for (const auto &meeting : context().fetch())
        meeting->setSyncedAt(std::nullopt);
    m_pending.clear();
    logInfo(category, u"new account on this device, uploading local meetings"_s);
    m_settings.setString(CloudSync::lastSyncedUserIDKey, user->id);
}

QCoro::Task<void> CloudSyncPass::sendPendingDeletions()
{
    for (const QString &id : m_pending.list()) {
        const auto path = pathFor(id, u"a pending deletion"_s);
        if (path) {
            try {
                co_await send<EmptyReply>(u"DELETE"_s, *path);
            } catch (const CloudError &error) {
                // Already gone on the service (deleted from another device, say): done as well. Anything else
                // keeps the identifier queued and ends the sync.
                if (error.status() != 404)
                    throw;
            }
        }
        // An identifier that can never be sent is dropped rather than warned about at every sync.
        m_pending.removeAll(id);
    }
}

QCoro::Task<void> CloudSyncPass::uploadMeetings()
{
    for (const auto &meeting : context().fetch())
        m_meetingIDs.push_back(meeting->persistentID());
    m_local = int(m_meetingIDs.size());
    for (const qint64 id : m_meetingIDs) {
        // Looked up afresh: the user may have deleted it while an earlier upload was out. Whether it has lines is
        // seen from its first one alone.
        auto meeting = context().meeting(id);
        if (!meeting || !meeting->isFinished() || meeting->syncedAt() || !meeting->firstLine())
            continue;
        if (meeting->cloudID().isEmpty())
            meeting->setCloudID(Meeting::makeCloudID(meeting->startedAt()));
        const QString cloudID = meeting->cloudID();
        const auto path = pathFor(cloudID, u"the upload of a meeting"_s);
        if (!path)
            continue;
        meeting.reset();
        const auto body = co_await uploadBody(id);
        if (!body) // deleted while its lines were read
            continue;
        co_await send<EmptyReply>(u"PUT"_s, *path, *body);
        if (const auto uploaded = context().meeting(id))
            uploaded->setSyncedAt(m_clock.now());
        else // deleted while its upload was out, so nothing queued its deletion, yet the service now holds it
            m_pending.append(cloudID);
        ++m_uploaded;
    }
}

QCoro::Task<std::optional<QJsonObject>> CloudSyncPass::uploadBody(qint64 id)
{
    auto meeting = context().meeting(id);
    if (!meeting)
        co_return std::nullopt;
    auto stored = context().storedLines(*meeting);
    if (!stored) // a store in memory, or changes that wait in memory: these are the truth, read here
        co_return co_await bodyOf(CloudSync::MeetingForUpload::of(*meeting));
    auto copy = CloudSync::MeetingForUpload::withoutLines(*meeting);
    meeting.reset();
    const auto written = CloudAPI::inBackground([copy = std::move(copy), stored = std::move(*stored)]() mutable {
        copy.lines = stored.read();
        return copy.body();
    });
    std::optional<QJsonObject> body;
    std::exception_ptr failure;
    try {
        body = co_await written.wait(m_cancel);
    } catch (const core::CancelledError &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive();
    // Looked up afresh: one deleted while its lines were read is not uploaded.
    meeting = context().meeting(id);
    if (!meeting)
        co_return std::nullopt;
    if (failure) {
        logWarn(category, u"could not read a meeting's lines beside the store (%1); reading them here"_s.arg(
                              core::describe(failure)));
        co_return co_await bodyOf(CloudSync::MeetingForUpload::of(*meeting));
    }
    co_return body;
}

QCoro::Task<QJsonObject> CloudSyncPass::bodyOf(CloudSync::MeetingForUpload meeting)
{
    if (meeting.lines.size() <= CloudSync::mainThreadUploadLines)
        co_return meeting.body();
    const auto written = CloudAPI::inBackground([meeting = std::move(meeting)] { return meeting.body(); });
    const QJsonObject body = co_await written.wait(m_cancel);
    ensureAlive();
    co_return body;
}

QSet<QString> CloudSyncPass::localCloudIDs()
{
    QSet<QString> ids;
    for (const qint64 id : m_meetingIDs) {
        if (const auto meeting = context().meeting(id))
            ids.insert(meeting->cloudID());
    }
    return ids;
}

QCoro::Task<void> CloudSyncPass::downloadMeetings()
{
    const QSet<QString> local = localCloudIDs();
    const auto list = co_await send<CloudSync::RemoteList>(u"GET"_s, u"/v1/meetings"_s);
    m_remote = int(list.meetings.size());
    for (const auto &item : list.meetings) {
        // A meeting deleted here whose deletion has not reached the service yet must not come back. The queue is
        // read afresh, as the user may delete meetings while the downloads run.
        if (local.contains(item.id) || m_pending.contains(item.id))
            continue;
        const auto path = pathFor(item.id, u"a listed meeting"_s);
        if (!path)
            continue;
        CloudSync::DownloadedMeeting downloaded;
        try {
            downloaded = co_await send<CloudSync::DownloadedMeeting>(u"GET"_s, *path);
        } catch (const RefusedReplyError &error) {
            skipRefused(item.id, error);
            continue;
        }
        co_await storeDownloaded(std::move(downloaded), item.id);
        ++m_downloaded;
    }
}

void CloudSyncPass::skipRefused(const QString &id, const RefusedReplyError &error)
{
    // One arg() call: the identifier is the service's data, and a "%1" in it is never filled in again.
    logWarn(category, u"skipped the listed meeting \"%1\": %2"_s.arg(core::SafeText::forDisplay(id), error.reason()));
    if (!m_refused)
        m_refused = std::make_exception_ptr(error);
}

QCoro::Task<void> CloudSyncPass::storeDownloaded(CloudSync::DownloadedMeeting downloaded, QString id)
{
    if (!downloaded.meeting)
        co_return;
    downloaded.meeting->setSyncedAt(m_clock.now()); // backed up already: never uploaded back
    context().insert(downloaded.meeting);
    const qint64 meetingID = downloaded.meeting->persistentID();
    std::size_t next = 0;
    for (;;) {
        // Looked up afresh after every turn of the event loop: the user may have deleted it meanwhile. It is held
        // (downloaded.meeting) until the last slice is joined: a meeting no one holds is read back from the store at
        // the next turn, and joining a line to it would read every line joined so far.
        auto meeting = context().meeting(meetingID);
        if (!meeting)
            co_return;
        next = CloudSync::joinSlice(*meeting, downloaded, next, id);
        meeting.reset();
        context().save();
        if (next == downloaded.lines.size())
            co_return;
        const core::OneShot<void> turn;
        core::postToMain([turn] { turn.send(); });
        co_await turn.wait(m_cancel);
        ensureAlive();
    }
}

template<typename R>
QCoro::Task<R> CloudSyncPass::send(QString method, QString path, std::optional<QJsonObject> body)
{
    std::optional<R> reply;
    std::exception_ptr error;
    try {
        reply = co_await account().authorizedRequest<R>(std::move(method), std::move(path), std::move(body), m_cancel);
    } catch (...) {
        error = std::current_exception();
    }
    ensureAlive();
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*reply);
}

void CloudSyncPass::ensureAlive() const
{
    if (!m_sync || !m_context || !m_account)
        throw core::CancelledError();
}

ModelContext &CloudSyncPass::context() const
{
    return *m_context;
}

AccountStore &CloudSyncPass::account() const
{
    return *m_account;
}

std::optional<QString> CloudSyncPass::pathFor(const QString &id, const QString &what)
{
    auto path = CloudSync::meetingPath(id);
    if (!path)
        logWarn(category, u"skipped %1 with an unusable identifier"_s.arg(what));
    return path;
}
