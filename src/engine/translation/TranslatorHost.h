#pragma once

#include "core/TaskHandle.h"
#include "engine/translation/Translator.h"
#include "platform/translation/Service.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>

// Lends hosted translation sessions to a Translator while it exists (the translate screen keeps one while it is
// on screen). It watches the translator's two slots: whenever a slot shows a new configuration it ends that
// slot's running service, opens a session for the configuration and serves the slot with it; a slot without a
// configuration runs nothing. Each slot has at most one service at a time: a new one starts after the old one
// has ended. Destroying the host cancels its services.
//
// The translator and the service must outlive the host and the services it started.
class TranslatorHost : public QObject {
    Q_OBJECT

public:
    TranslatorHost(Translator &translator, std::shared_ptr<platform::translation::Service> service,
                   QObject *parent = nullptr);
    ~TranslatorHost() override;

    // The configuration that the slot's current service was started for (none: nothing runs for it).
    const std::optional<platform::translation::Configuration> &servedConfiguration(int slot) const;

private:
    struct Slot {
        std::optional<platform::translation::Configuration> configuration;
        core::TaskHandle<void> service;
    };

    void follow();
    void restart(int slot, std::optional<platform::translation::Configuration> configuration);

    Translator &m_translator;
    std::shared_ptr<platform::translation::Service> m_service;
    std::array<Slot, Translator::slotCount> m_slots;
};
