#include "ui/history/HistoryModel.h"

#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "ui/history/MeetingDetailModel.h"

#include <QQmlEngine>

#include <algorithm>
#include <set>

HistoryModel::HistoryModel(Parts parts, QObject *parent)
    : QObject(parent), m_parts(parts), m_meetings(parts.context)
{
    m_wasEmpty = isEmpty();
    connect(&m_meetings, &MeetingList::countChanged, this, [this] {
        if (isEmpty() == m_wasEmpty)
            return;
        m_wasEmpty = isEmpty();
        emit isEmptyChanged();
    });
    connect(&m_parts.account, &AccountStore::userChanged, this, &HistoryModel::showsCloudStateChanged);
}

HistoryModel::~HistoryModel() = default;

bool HistoryModel::showsCloudState() const
{
    return m_parts.account.user().has_value();
}

void HistoryModel::appear()
{
    [[maybe_unused]] auto running = syncTiedTo(this);
}

QCoro::Task<void> HistoryModel::syncTiedTo(QPointer<HistoryModel> self)
{
    // Nothing of the model is touched once the sync has begun, so the model may go meanwhile; the sync itself
    // belongs to the backup and goes on.
    if (self)
        co_await self->refresh();
}

void HistoryModel::userRefresh()
{
    if (m_isRefreshing)
        return;
    setRefreshing(true);
    [[maybe_unused]] auto running = [](QPointer<HistoryModel> self) -> QCoro::Task<void> {
        co_await self->refresh();
        if (self)
            self->setRefreshing(false);
    }(this);
}

QCoro::Task<void> HistoryModel::refresh()
{
    // The backup, the store and the account outlive the model; `this` is not touched after the wait.
    CloudSync &sync = m_parts.sync;
    co_await sync.sync();
}

void HistoryModel::deleteMeeting(const std::shared_ptr<Meeting> &meeting)
{
    m_parts.sync.deleteMeeting(meeting);
    // The row goes now, not when the store's change notice arrives.
    m_meetings.reload();
}

void HistoryModel::deleteMeeting(qint64 meetingId)
{
    const int row = m_meetings.rowOf(meetingId);
    if (row >= 0)
        deleteMeeting(m_meetings.meetings()[row]);
}

void HistoryModel::deleteMeetings(const QList<int> &rows)
{
    const std::set<int> ascending(rows.begin(), rows.end());
    std::vector<std::shared_ptr<Meeting>> chosen;
    for (int row : ascending) {
        if (row >= 0 && row < m_meetings.rowCount())
            chosen.push_back(m_meetings.meetings()[row]);
    }
    for (const auto &meeting : chosen)
        deleteMeeting(meeting);
}

MeetingDetailModel *HistoryModel::openMeeting(qint64 meetingId)
{
    const int row = m_meetings.rowOf(meetingId);
    if (row < 0)
        return nullptr;
    auto *detail = new MeetingDetailModel(m_meetings.meetings()[row], m_parts.desktop, m_parts.clock);
    QQmlEngine::setObjectOwnership(detail, QQmlEngine::JavaScriptOwnership);
    return detail;
}

void HistoryModel::setRefreshing(bool refreshing)
{
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    emit isRefreshingChanged();
}
