#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace platform {

// The user's secure store for small secrets: at most one item per (service, account), holding bytes. Calls are
// made on the main thread and complete there; none of them blocks it, even when the store must first be
// unlocked. When no store is reachable a read gives nothing and a write or removal reports false; the caller
// decides whether that matters. Nothing is ever kept in plain text.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's bytes, or none when there is no item or the store cannot be reached.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Replaces the item (or adds it). False when it could not be stored.
    virtual QCoro::Task<bool> write(QString service, QString account, QByteArray data) = 0;
    // Removes the item if there is one. False when the store could not be reached or the item is still there (a
    // locked store may refuse to remove it without asking the user, and then it does not ask).
    virtual QCoro::Task<bool> remove(QString service, QString account) = 0;
};

} // namespace platform
