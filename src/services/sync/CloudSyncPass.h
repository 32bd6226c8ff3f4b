#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "services/sync/CloudSyncWire.h"
#include "services/sync/PendingCloudDeletes.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <vector>

class AccountStore;
class CloudSync;
class ModelContext;
class RefusedReplyError;

// One sync's work after its status went to syncing: the account check, the pending deletions, the uploads and
// the downloads, with the counts of the closing log line. The first error ends it and is thrown to the caller,
// except a listed meeting whose reply this device refuses (a text over its cap, say): that one is skipped with a
// line naming it and why, the others go on, and the pass ends with the first such refusal once all else is done
// and saved. The skipped meeting is not here, so the next sync asks for it again.
//
// The user may delete meetings, and the process may tear stores down, while a request is out, so across every
// wait it holds identities (persistent ids, cloud identifiers) and guarded pointers, never records; after each
// wait it goes on only while the store, the context and the account are all still there.
class CloudSyncPass {
public:
    CloudSyncPass(QPointer<CloudSync> sync, QPointer<ModelContext> context, QPointer<AccountStore> account,
                  core::Settings &settings, core::Clock &clock, core::CancelToken cancel);

    // Throws the error that ended the pass: a CloudError, a store error of the context, or core::CancelledError
    // (also when the store, the context or the account went away meanwhile).
    QCoro::Task<void> run();

    int uploaded() const { return m_uploaded; }
    int downloaded() const { return m_downloaded; }
    int local() const { return m_local; }
    int remote() const { return m_remote; }

private:
    void checkAccount();
    QCoro::Task<void> sendPendingDeletions();
    QCoro::Task<void> uploadMeetings();
    // The upload body of meeting `id`; none when it is deleted meanwhile. Its lines are read, and the body written,
    // on a worker thread where the store file holds them all (ModelContext::storedLines); else they are read here.
    QCoro::Task<std::optional<QJsonObject>> uploadBody(qint64 id);
    // The upload body of `meeting`, written on a worker thread for a meeting of many lines.
    QCoro::Task<QJsonObject> bodyOf(CloudSync::MeetingForUpload meeting);
    QCoro::Task<void> downloadMeetings();
    void skipRefused(const QString &id, const RefusedReplyError &error);
    // Stores a downloaded meeting a slice of lines at a time (CloudSync::linesPerSlice), each slice saved, the
    // event loop running between slices. The meeting is backed up from the start but gets its cloud identifier
    // only with its last slice; one the application left half stored is removed by the next sync
    // (removeUnfinishedDownloads), which fetches it again.
    QCoro::Task<void> storeDownloaded(CloudSync::DownloadedMeeting downloaded, QString id);
    void removeUnfinishedDownloads();
    // The cloud identifiers of the meetings the upload step found that are still here.
    QSet<QString> localCloudIDs();

    // One request through the account; returns (or throws the request's error) only while everything the pass
    // touches is still there.
    template<typename R>
    QCoro::Task<R> send(QString method, QString path, std::optional<QJsonObject> body = std::nullopt);
    void ensureAlive() const;
    ModelContext &context() const;
    AccountStore &account() const;
    // The path of a meeting; none, with a warning naming `what` was skipped, for an unusable identifier.
    static std::optional<QString> pathFor(const QString &id, const QString &what);

    QPointer<CloudSync> m_sync;
    QPointer<ModelContext> m_context;
    QPointer<AccountStore> m_account;
    core::Settings &m_settings;
    core::Clock &m_clock;
    core::CancelToken m_cancel;
    PendingCloudDeletes m_pending;

    std::vector<qint64> m_meetingIDs; // every meeting the upload step found, in fetch order
    std::exception_ptr m_refused;     // the first download refused
    int m_uploaded = 0;
    int m_downloaded = 0;
    int m_local = 0;
    int m_remote = 0;
};
