#pragma once

#include "platform/secrets/SecretStore.h"

#include "core/OneShot.h"

#include <QMap>
#include <QPair>

#include <deque>

namespace testing_support {

// A secret store in memory. Calls complete from the event loop, like the real one's, in the order made; a test
// can make the store unreachable, or hold every call until it releases them.
class FakeSecretStore final : public platform::SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<bool> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<bool> remove(QString service, QString account) override;

    // Unreachable: reads give nothing, writes and removals fail (and change nothing).
    void setReachable(bool reachable) { m_reachable = reachable; }
    // While held, calls wait; release() lets every waiting call complete, in order.
    void hold() { m_holding = true; }
    void release();

    std::optional<QByteArray> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, const QByteArray &data);
    int writeCount() const { return m_writes; }

private:
    QCoro::Task<void> turn();

    QMap<QPair<QString, QString>, QByteArray> m_items;
    bool m_reachable = true;
    bool m_holding = false;
    std::deque<core::OneShot<void>> m_waiting;
    int m_writes = 0;
};

} // namespace testing_support
