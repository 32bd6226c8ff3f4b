/*
 * Keeps secrets in a map keyed by service and account and answers the store's calls from it. Each
 * of read, write and remove awaits turn() before it looks at the reachability flag or the map, so
 * what counts is their state when the call resumes, not when it was made.
 */
#include "support/secrets/FakeSecretStore.h"

#include "core/MainThread.h"

namespace testing_support {

QCoro::Task<void> FakeSecretStore::turn()
{
    core::OneShot<void> go;
    // The copy queued here, or captured below, wakes the coroutine that awaits the local one.
    if (m_holding)
        m_waiting.push_back(go);
    else
        core::postToMain([go] { go.send(); });
    co_await go;
}

void FakeSecretStore::release()
{
    // Cleared first: a call made while the loop runs is then posted to the event loop instead of
    // growing the deque being walked.
    m_holding = false;
    for (auto &go : m_waiting)
        go.send();
    m_waiting.clear();
}

QCoro::Task<std::optional<QByteArray>> FakeSecretStore::read(QString service, QString account)
{
    co_await turn();
    if (!m_reachable)
        co_return std::nullopt;
    co_return item(service, account);
}

QCoro::Task<bool> FakeSecretStore::write(QString service, QString account, QByteArray data)
{
    co_await turn();
    if (!m_reachable)
        co_return false;
    ++m_writes;
    m_items.insert({service, account}, data);
    co_return true;
}

QCoro::Task<bool> FakeSecretStore::remove(QString service, QString account)
{
    co_await turn();
    if (!m_reachable)
        co_return false;
    m_items.remove({service, account});
    co_return true;
}

std::optional<QByteArray> FakeSecretStore::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    return it == m_items.constEnd() ? std::nullopt : std::optional(*it);
}

void FakeSecretStore::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    m_items.insert({service, account}, data);
}

} // namespace testing_support
