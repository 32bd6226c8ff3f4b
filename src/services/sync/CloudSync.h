#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/TaskHandle.h"
#include "services/sync/PendingCloudDeletes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AccountStore;
class Meeting;
class ModelContext;

// The backup of the signed-in user's meetings to the service: finished meetings are uploaded once, meetings the
// service lists that this device lacks are downloaded once, and deletions made here are passed on. One sync runs
// at a time; callers that come while it runs wait for it. Lives on the main thread for the whole process, and works
// on one store of meetings for the one account store it is made with.
class CloudSync : public QObject {
    Q_OBJECT

public:
    // The state of the backup: `failed` carries the user-facing text of the error that ended the last sync.
    class Status {
    public:
        enum class Kind { failed, idle, syncing };

        static Status idle() { return Status(Kind::idle, {}); }
        static Status syncing() { return Status(Kind::syncing, {}); }
        static Status failed(QString message) { return Status(Kind::failed, std::move(message)); }

        Kind kind() const { return m_kind; }
        // The failure's text; empty for the other cases.
        const QString &message() const { return m_message; }

        friend bool operator==(const Status &, const Status &) = default;

    private:
        Status(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

        Kind m_kind;
        QString m_message;
    };

    // The replies of the list and of one meeting (CloudSyncWire.h).
    struct RemoteList;
    struct RemoteMeeting;
    struct DownloadedMeeting;
    struct MeetingForUpload;

    static inline const QString lastSyncedUserIDKey = QStringLiteral("lastSyncedUserID");
    // A downloaded meeting is stored this many lines at a time, each slice saved, with the event loop running
    // between slices, so that storing the largest one never holds the main thread up for a frame.
    static constexpr std::size_t linesPerSlice = 200;
    // The upload body of a meeting with more lines than this is written on a worker thread: writing it takes
    // longer than a frame.
    static constexpr std::size_t mainThreadUploadLines = 500;

    // `context` and `account` outlive this; a sync whose context or account goes away meanwhile ends at its next
    // wait.
    CloudSync(ModelContext &context, AccountStore &account, core::Settings &settings,
              core::Clock &clock = core::Clock::system(), QObject *parent = nullptr);
    // Cancels a sync that still runs; it ends quietly at its next wait.
    ~CloudSync() override;

    const Status &status() const { return m_status; }
    // When the last sync of this process ended without error.
    const std::optional<QDateTime> &lastSyncedAt() const { return m_lastSyncedAt; }
    // The sync that runs now.
    const std::optional<core::TaskHandle<void>> &running() const { return m_running; }

    // Runs a sync, or joins the one that runs, and returns when it has ended; the outcome is in status() and
    // lastSyncedAt(). Returns at once, changing nothing, while nobody is signed in. Never fails.
    QCoro::Task<void> sync();

    // Deletes `meeting` from the store of meetings and, when it had been backed up, queues its deletion on the service; then
    // saves (a failure is dropped) and starts a sync from the event loop that nobody waits for. Never fails.
    // (Named so because `delete` is taken in C++.)
    void deleteMeeting(const std::shared_ptr<Meeting> &meeting);

    // The deletions still to be sent.
    PendingCloudDeletes &pendingDeletes() { return m_pending; }

    // The wire records (CloudSyncWire.cpp).
    //
    // The PUT body of a meeting: {"metadata": {...}, "entries": [...]}, every number a whole milliseconds value.
    static QJsonObject uploadBody(const Meeting &meeting);
    // The meeting of a download with its lines, in no context yet (so any thread may make it); null for a reply
    // without entries, which makes nothing.
    static std::shared_ptr<Meeting> makeDownloaded(const RemoteMeeting &remote);
    // The same, with the lines not joined to the meeting yet.
    static DownloadedMeeting makeDownloadedApart(const RemoteMeeting &remote);
    // Joins the next linesPerSlice lines of `downloaded`, from `next` on, to `meeting` (which is in a context);
    // the last slice also gives the meeting its cloud identifier `id`. Returns where the slice after starts
    // (the number of lines once all are joined).
    static std::size_t joinSlice(Meeting &meeting, const DownloadedMeeting &downloaded, std::size_t next,
                                 const QString &id);
    // Inserts a downloaded meeting (backed up at `now`, under `id`) with its lines into `context`, unsaved.
    static void insertDownloaded(const std::shared_ptr<Meeting> &meeting, const QString &id, ModelContext &context,
                                 const QDateTime &now);
    static void insertDownloaded(const RemoteMeeting &remote, const QString &id, ModelContext &context,
                                 const QDateTime &now);
    // The path of one meeting: "/v1/meetings/" and the identifier as one percent-encoded segment. None for an
    // identifier that cannot name a meeting: empty, "." or "..", or holding a control character.
    static std::optional<QString> meetingPath(const QString &id);

signals:
    void statusChanged();
    void lastSyncedAtChanged();
    void runningChanged();

private:
    void setStatus(const Status &status);
    void setLastSyncedAt(const std::optional<QDateTime> &date);
    void setRunning(const std::optional<core::TaskHandle<void>> &handle);

    // The body of one sync: never fails; its outcome goes to status, lastSyncedAt and the log.
    QCoro::Task<void> performSync(core::CancelToken cancel);

    QPointer<ModelContext> m_context;
    QPointer<AccountStore> m_account;
    core::Settings &m_settings;
    core::Clock &m_clock;
    PendingCloudDeletes m_pending;
    Status m_status = Status::idle();
    std::optional<QDateTime> m_lastSyncedAt;
    std::optional<core::TaskHandle<void>> m_running;
};
