#pragma once

#include "core/Clock.h"
#include "platform/secrets/SecretStore.h"

#include <memory>

namespace platform {

// The secret store over the freedesktop Secret Service (gnome-keyring, KWallet...) through libsecret's
// asynchronous calls, whose replies Qt's GLib event loop delivers on the main thread. Items are generic
// secrets with the attributes "service" and "account", stored in the default collection.
//
// Operations run strictly one after another in the order they were asked for: libsecret splits each into
// several bus calls, and a removal must never overtake an earlier write (or a stale session would come back at
// the next launch). Each has a time limit while it waits for the Secret Service: a service that never answers
// fails that call (a read gives nothing, a write or removal false) and lets the next one run. A prompt the
// service shows (the keyring's unlock dialog) has no limit and is never cancelled by the program: the call waits
// until the user answers or dismisses it, and the limit starts anew for what follows.
class LibsecretStore final : public SecretStore {
public:
    static constexpr core::Duration callTimeLimit = std::chrono::seconds(10);

    explicit LibsecretStore(core::Clock &clock = core::Clock::system());
    ~LibsecretStore() override;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<bool> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<bool> remove(QString service, QString account) override;

    struct Queue;

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace platform
