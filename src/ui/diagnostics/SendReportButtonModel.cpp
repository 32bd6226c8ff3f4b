/*
 * Runs one upload at a time as a small state machine. A press moves idle to sending and starts a
 * coroutine; success goes through sent and back to idle after a timed wait, while failure or
 * cancellation returns straight to idle. Title and symbol derive from the phase, so one signal
 * refreshes both.
 */
#include "ui/diagnostics/SendReportButtonModel.h"

#include "core/AppError.h"
#include "core/Sleep.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>

SendReportButtonModel::SendReportButtonModel(QObject *parent) : ReportButtonModel(parent) {}

QString SendReportButtonModel::title() const
{
    switch (m_phase) {
    case Phase::idle:
        return QCoreApplication::translate(ui::textContext, "Send Log to Developers");
    case Phase::sending:
        return QCoreApplication::translate(ui::textContext, "Sending…");
    case Phase::sent:
        return QCoreApplication::translate(ui::textContext, "Sent");
    }
    return {};
}

QString SendReportButtonModel::symbol() const
{
    return m_phase == Phase::sent ? QStringLiteral("checkmark") : QStringLiteral("paperplane");
}

void SendReportButtonModel::send()
{
    if (!reports() || m_phase != Phase::idle)
        return;
    // Set before upload() because a QCoro task runs at once up to its first suspension, and could
    // already have changed the phase by the time the call returns.
    setPhase(Phase::sending);
    setFailure(std::nullopt);
    upload(this, reports(), lifetime());
}

void SendReportButtonModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void SendReportButtonModel::setFailure(const std::optional<QString> &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

QCoro::Task<void> SendReportButtonModel::upload(QPointer<SendReportButtonModel> self,
                                                QPointer<DiagnosticReports> reports, core::CancelToken lifetime)
{
    // Taken before the first wait, as reports may be null after it.
    core::Clock &clock = reports->clock();
    bool uploaded = false;
    std::exception_ptr error;
    try {
        const QString report = co_await reports->make();
        if (reports) {
            co_await reports->send(report);
            uploaded = true;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Also reached without an error when the reports went away during make(): nothing was sent, so
    // the button just returns to idle.
    if (!uploaded) {
        // A cancelled upload is not a failure to show.
        if (error && !core::isCancellation(error))
            self->setFailure(core::localizedDescribe(error));
        self->setPhase(Phase::idle);
        co_return;
    }
    self->setPhase(Phase::sent);
    try {
        co_await core::sleep(clock, sentDuration, lifetime);
    } catch (const core::CancelledError &) {
    }
    if (self)
        self->setPhase(Phase::idle);
}
