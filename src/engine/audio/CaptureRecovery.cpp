#include "engine/audio/CaptureRecovery.h"

#include "core/AppError.h"
#include "core/MainThread.h"
#include "core/Sleep.h"
#include "core/TaskHandle.h"
#include "engine/audio/QueueWork.h"
#include "engine/log/AppLog.h"

namespace {
const QString audioCategory = QStringLiteral("audio");
} // namespace

CaptureRecovery::CaptureRecovery(QString name, core::Clock &clock, core::SerialQueue &queue, Restart restart)
    : m_name(std::move(name)), m_clock(clock), m_queue(queue), m_restart(std::move(restart))
{
    m_running.cancel();
    m_tries.cancel();
}

void CaptureRecovery::start()
{
    m_lost = false;
    m_running = core::CancelToken();
}

void CaptureRecovery::ended(const std::exception_ptr &reason)
{
    if (m_lost || m_running.isCancelled())
        return;
    m_lost = true;
    logWarn(audioCategory, m_name + QStringLiteral(" capture lost: ") + core::describe(reason));
    tell(false);
    m_tries = m_running.child();
    // The clock is the main thread's; an uncancelled `tries` means the capture still exists there.
    core::postToMain([this, tries = m_tries] {
        if (!tries.isCancelled())
            core::spawn([this, tries](core::CancelToken) { return retry(this, tries); });
    });
}

void CaptureRecovery::resumed()
{
    if (!m_lost)
        return;
    m_lost = false;
    m_tries.cancel();
    logWarn(audioCategory, m_name + QStringLiteral(" capture resumed"));
    tell(true);
}

void CaptureRecovery::stop()
{
    m_lost = false;
    m_running.cancel();
}

void CaptureRecovery::tell(bool recording)
{
    // Posted in the order of the events; dropped once the capture has stopped.
    core::postToMain([handler = m_handler, running = m_running, recording] {
        if (handler && !running.isCancelled())
            handler(recording);
    });
}

QCoro::Task<void> CaptureRecovery::retry(CaptureRecovery *self, core::CancelToken tries)
{
    try {
        for (;;) {
            co_await core::sleep(self->m_clock, retryInterval, tries);
            tries.throwIfCancelled();
            const auto over = runOnQueue(self->m_queue, [self, tries] { return self->tryRestart(tries); });
            if (co_await over.wait(tries))
                co_return;
            tries.throwIfCancelled();
        }
    } catch (...) {
        // Cancelled: stopped, or the recording came back by other means.
    }
}

bool CaptureRecovery::tryRestart(const core::CancelToken &tries)
{
    if (tries.isCancelled() || !m_lost)
        return true;
    try {
        m_restart();
    } catch (...) {
        // Still gone: the next try comes after the interval. Only the loss and the return are logged.
        return false;
    }
    resumed();
    return true;
}
