#include "ui/diagnostics/StoreDiagnosticReports.h"

#include "engine/log/AppLog.h"
#include "services/account/AccountStore.h"

StoreDiagnosticReports::StoreDiagnosticReports(Parts parts, QObject *parent)
    : DiagnosticReports(parts.desktop, parts.clock, parent), m_parts(std::move(parts))
{
}

QCoro::Task<QString> StoreDiagnosticReports::make()
{
    // The lines are gathered before the log is read, so the report ends with the newest log lines.
    const QStringList lines =
        co_await Diagnostics::environmentLines(m_parts.readiness, m_parts.account, &m_parts.sync, m_parts.sources);
    co_return AppLog::shared().diagnosticsText(lines);
}

QCoro::Task<void> StoreDiagnosticReports::send(QString report)
{
    co_await m_parts.account.sendReport(std::move(report));
}
