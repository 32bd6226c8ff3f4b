#pragma once

#include "ui/history/MeetingDetailModel.h"
#include "ui/history/MeetingList.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include <memory>

class AccountStore;
class CloudSync;
class Meeting;
class MeetingDetailModel;
class ModelContext;

namespace platform {
class Desktop;
}

// The history sheet: the finished meetings of the store, newest first (they follow the store), whether rows show
// their backup badge (while a user is signed in), the sync when the sheet opens and when the user refreshes, and
// deletions, which go through the backup so that a backed-up meeting is deleted on the service too.
class HistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for each opening of the history sheet")
    Q_PROPERTY(MeetingList *meetings READ meetings CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool showsCloudState READ showsCloudState NOTIFY showsCloudStateChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
public:
    // The application's objects the sheet works with; all of them outlive the model.
    struct Parts {
        ModelContext &context;
        AccountStore &account;
        CloudSync &sync;
        platform::Desktop &desktop;
        core::Clock &clock;
    };

    explicit HistoryModel(Parts parts, QObject *parent = nullptr);
    ~HistoryModel() override;

    MeetingList *meetings() { return &m_meetings; }
    bool isEmpty() const { return m_meetings.rowCount() == 0; }
    bool showsCloudState() const;
    // A refresh the user asked for runs.
    bool isRefreshing() const { return m_isRefreshing; }

    // The sheet came on screen: runs a sync, tied to this model's life (a sync still running when the sheet
    // closes goes on; it belongs to the backup).
    Q_INVOKABLE void appear();
    // The user pulled the list down or pressed the refresh keys: refreshes, with isRefreshing set until it has
    // returned. Ignored while such a refresh runs.
    Q_INVOKABLE void userRefresh();
    // Runs a sync of the store for the account, or joins the one that runs, and returns when it has ended.
    QCoro::Task<void> refresh();

    // Deletes one meeting through the backup (the store drops it at once; the service follows when it had been
    // backed up).
    void deleteMeeting(const std::shared_ptr<Meeting> &meeting);
    // The row's action: the meeting with this identifier, if it is still listed.
    Q_INVOKABLE void deleteMeeting(qint64 meetingId);
    // The list's delete command for a set of rows: every row is first resolved to the meeting shown there, in
    // ascending order, and then each of them is deleted in that order. Rows outside the list are ignored.
    Q_INVOKABLE void deleteMeetings(const QList<int> &rows);

    // The page of a listed meeting, owned by the caller (QML); null when it is no longer listed.
    Q_INVOKABLE MeetingDetailModel *openMeeting(qint64 meetingId);

signals:
    void isEmptyChanged();
    void showsCloudStateChanged();
    void isRefreshingChanged();

private:
    void setRefreshing(bool refreshing);
    static QCoro::Task<void> syncTiedTo(QPointer<HistoryModel> self);

    Parts m_parts;
    MeetingList m_meetings;
    bool m_isRefreshing = false;
    bool m_wasEmpty = true;
};
