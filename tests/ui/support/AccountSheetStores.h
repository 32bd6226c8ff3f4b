#pragma once

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"

#include "support/account/AccountTestBench.h"
#include "ui/diagnostics/FakeDiagnosticReports.h"

#include <QVariantMap>

#include <memory>

namespace testing_support {

// What the account sheet shows, on the fake service: an account store, its backup of an in-memory store of
// meetings, and the diagnostic report of the diagnostics buttons.
struct AccountSheetStores {
    AccountTestBench bench;
    AccountStore &account = bench.makeStore();
    core::MemorySettings settings;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&bench.clock, false, {}});
    CloudSync sync{*context, account, settings, bench.clock};
    FakeDiagnosticReports reports{bench.desktop, bench.clock};

    // The sheet's properties: "account", "sync" and "reports".
    QVariantMap properties()
    {
        return {{QStringLiteral("account"), QVariant::fromValue(&account)},
                {QStringLiteral("sync"), QVariant::fromValue(&sync)},
                {QStringLiteral("reports"), QVariant::fromValue(&reports)}};
    }
};

} // namespace testing_support
