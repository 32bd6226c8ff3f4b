#pragma once

#include "services/diagnostics/Diagnostics.h"
#include "ui/diagnostics/DiagnosticReports.h"

class AccountStore;
class CloudSync;
class Readiness;

// The application's diagnostic report: the environment lines of its stores followed by the log, uploaded through
// the account store (with the user's token while somebody is signed in).
class StoreDiagnosticReports final : public DiagnosticReports {
    Q_OBJECT

public:
    struct Parts {
        Readiness &readiness;
        AccountStore &account;
        CloudSync &sync;
        // What the environment lines read besides the stores.
        Diagnostics::Sources sources;
        platform::Desktop &desktop;
        core::Clock &clock;
    };

    // The stores must outlive this object.
    explicit StoreDiagnosticReports(Parts parts, QObject *parent = nullptr);

    QCoro::Task<QString> make() override;
    QCoro::Task<void> send(QString report) override;

private:
    Parts m_parts;
};
