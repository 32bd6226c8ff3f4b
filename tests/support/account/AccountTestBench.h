#pragma once

#include "core/MemorySettings.h"
#include "services/account/AccountStore.h"

#include "support/ManualClock.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"
#include "support/secrets/FakeSecretStore.h"

#include <memory>

namespace testing_support {

// Signs `email` in on `store` through the e-mail code flow of `service`.
void signInByEmail(AccountStore &store, FakeService &service,
                   const QString &email = QStringLiteral("person@example.com"));

// An AccountStore against the shared fake service (reset for each bench), with an in-memory secret store, a
// recording desktop and a manual clock that the service client's time-out and the fake's token lifetimes use too.
class AccountTestBench {
public:
    AccountTestBench();
    ~AccountTestBench();
    AccountTestBench(const AccountTestBench &) = delete;
    AccountTestBench &operator=(const AccountTestBench &) = delete;

    // Makes the store (replacing an earlier one, as a restart would) and waits until it has restored.
    AccountStore &makeStore();
    AccountStore &store() { return *m_store; }

    // Signs `email` in through the e-mail code flow of the fake service.
    void signIn(const QString &email = QStringLiteral("person@example.com"));
    // The saved session item, if any.
    std::optional<QByteArray> savedItem() const;

    ManualClock clock;
    FakeService &service;
    FakeSecretStore secrets;
    FakeDesktop desktop;
    core::MemorySettings settings;

private:
    std::unique_ptr<AccountStore> m_store;
};

} // namespace testing_support
