/*
 * Builds account stores on one shared fake service and one manual clock, and keeps the secrets and
 * settings outside the store so that a replacement store is given what the earlier one left.
 * makeStore must run before store() or signIn, since both dereference the store unchecked.
 */
#include "support/account/AccountTestBench.h"

#include "support/EventLoop.h"

#include <stdexcept>

namespace testing_support {

AccountTestBench::AccountTestBench() : service(sharedFakeService())
{
    service.reset();
    service.setReachable(true);
    service.accounts().setClock(clock);
    CloudAPI::setClock(&clock);
}

AccountTestBench::~AccountTestBench()
{
    // The store goes before the clock is handed back, and the drained events let its leftover work
    // run while the bench's clock still exists.
    m_store.reset();
    drainEvents();
    CloudAPI::setClock(nullptr);
    service.accounts().setClock(core::Clock::system());
}

AccountStore &AccountTestBench::makeStore()
{
    // Without this reset, make_unique would build the new store while the old one was still alive
    // on the same secrets.
    m_store.reset();
    m_store = std::make_unique<AccountStore>(secrets, desktop, clock, settings);
    if (!runUntil([this] { return m_store->isRestored(); }))
        throw std::runtime_error("the account store did not restore");
    return *m_store;
}

void signInByEmail(AccountStore &store, FakeService &service, const QString &email)
{
    service.accounts().setNextEmailCode(QStringLiteral("424242"));
    if (!await(store.requestEmailCode(email)))
        throw std::runtime_error("the code request failed");
    await(store.verifyEmailCode(email, QStringLiteral("424242")));
    if (!store.user())
        throw std::runtime_error("the sign-in failed");
    drainEvents();
}

void AccountTestBench::signIn(const QString &email)
{
    signInByEmail(*m_store, service, email);
}

std::optional<QByteArray> AccountTestBench::savedItem() const
{
    return secrets.item(AccountStore::secretService, AccountStore::secretAccount);
}

} // namespace testing_support
