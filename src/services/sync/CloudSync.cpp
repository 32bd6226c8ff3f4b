#include "services/sync/CloudSync.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSyncPass.h"

using namespace Qt::StringLiterals;

namespace {
const QString category = u"sync"_s;
} // namespace

CloudSync::CloudSync(ModelContext &context, AccountStore &account, core::Settings &settings, core::Clock &clock,
                     QObject *parent)
    : QObject(parent), m_context(&context), m_account(&account), m_settings(settings), m_clock(clock),
      m_pending(settings)
{
}

CloudSync::~CloudSync()
{
    if (m_running)
        m_running->cancel();
}

void CloudSync::setStatus(const Status &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void CloudSync::setLastSyncedAt(const std::optional<QDateTime> &date)
{
    if (m_lastSyncedAt == date)
        return;
    m_lastSyncedAt = date;
    emit lastSyncedAtChanged();
}

void CloudSync::setRunning(const std::optional<core::TaskHandle<void>> &handle)
{
    const bool same = m_running.has_value() == handle.has_value() &&
                      (!handle || m_running->token() == handle->token());
    m_running = handle;
    if (!same)
        emit runningChanged();
}

QCoro::Task<void> CloudSync::sync()
{
    if (!m_account || !m_context || !m_account->user())
        co_return;
    if (m_running) {
        const core::TaskHandle<void> running = *m_running;
        co_await running.join();
        co_return;
    }
    // Made and stored with no suspension in between, so two callers never both start one. The sync is a task
    // of its own: whoever waits for it may give up without stopping it.
    const auto handle = core::spawn(
        [self = QPointer<CloudSync>(this)](core::CancelToken cancel) -> QCoro::Task<void> {
            if (self)
                co_await self->performSync(std::move(cancel));
        });
    QPointer<CloudSync> self(this);
    setRunning(handle);
    co_await handle.join();
    if (self && self->m_running && self->m_running->token() == handle.token())
        self->setRunning(std::nullopt);
}

QCoro::Task<void> CloudSync::performSync(core::CancelToken cancel)
{
    QPointer<CloudSync> self(this);
    setStatus(Status::syncing());
    CloudSyncPass pass(self, m_context, m_account, m_settings, m_clock, std::move(cancel));
    std::exception_ptr error;
    try {
        co_await pass.run();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return; // torn down meanwhile: nobody is left to tell
    if (error) {
        logError(category, u"failed after uploaded=%1, downloaded=%2: %3"_s.arg(
                               QString::number(pass.uploaded()), QString::number(pass.downloaded()),
                               core::describe(error)));
        setStatus(Status::failed(core::localizedDescribe(error)));
        co_return;
    }
    setLastSyncedAt(m_clock.now());
    setStatus(Status::idle());
    logInfo(category, u"done: uploaded=%1, downloaded=%2, local=%3, remote=%4"_s.arg(
                          QString::number(pass.uploaded()), QString::number(pass.downloaded()),
                          QString::number(pass.local()), QString::number(pass.remote())));
}

void CloudSync::deleteMeeting(const std::shared_ptr<Meeting> &meeting)
{
    if (!meeting || !m_context)
        return;
    if (meeting->syncedAt() && !meeting->cloudID().isEmpty())
        m_pending.append(meeting->cloudID());
    m_context->remove(meeting);
    try {
        m_context->save();
    } catch (...) {
        // Dropped: the change stays pending in the context, whose own saving tries again.
    }
    // Started from the event loop, so that deletions made together are queued before the sync reads the queue;
    // it joins a sync that already runs.
    QMetaObject::invokeMethod(
        this, [this] { [[maybe_unused]] auto unkept = sync(); }, Qt::QueuedConnection);
}
