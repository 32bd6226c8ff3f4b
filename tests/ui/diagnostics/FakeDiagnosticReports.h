#pragma once

#include "core/OneShot.h"
#include "ui/diagnostics/DiagnosticReports.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace testing_support {

// Reports numbered by the order they were made ("report 1", "report 2"...); sending records the text. A test may
// hold the making or the sending at a gate until it opens it, and script the failure of the next sends.
class FakeDiagnosticReports final : public DiagnosticReports {
public:
    FakeDiagnosticReports(platform::Desktop &desktop, core::Clock &clock) : DiagnosticReports(desktop, clock) {}

    QCoro::Task<QString> make() override
    {
        const QString report = QStringLiteral("report %1").arg(++madeCount);
        if (makeGate)
            co_await makeGate->wait();
        co_return report;
    }

    QCoro::Task<void> send(QString report) override
    {
        sent.append(report);
        if (sendGate)
            co_await sendGate->wait();
        if (failure)
            std::rethrow_exception(failure);
    }

    int madeCount = 0;
    QStringList sent;
    std::optional<core::OneShot<void>> makeGate;
    std::optional<core::OneShot<void>> sendGate;
    // Thrown by every send while set.
    std::exception_ptr failure;
};

} // namespace testing_support
