#include "engine/translation/TranslatorHost.h"

using platform::translation::Configuration;

namespace {

// Serves one slot once the slot's previous service has ended.
QCoro::Task<void> serveAfter(core::TaskHandle<void> previous, Translator *translator,
                             std::shared_ptr<platform::translation::Service> service, int slot,
                             Configuration configuration, core::CancelToken token)
{
    // Not cut short by `token`: a chain of restarts must still run its services one after another.
    if (previous.isValid()) {
        try {
            co_await previous.join();
        } catch (...) {
            // How the old service ended changes nothing here.
        }
    }
    if (token.isCancelled())
        co_return;
    co_await translator->serve(slot, service->hostedSession(std::move(configuration)), token);
}

} // namespace

TranslatorHost::TranslatorHost(Translator &translator, std::shared_ptr<platform::translation::Service> service,
                               QObject *parent)
    : QObject(parent), m_translator(translator), m_service(std::move(service))
{
    // Queued: the host reacts after the translator has finished the change that it announced.
    connect(&m_translator, &Translator::hostedConfigurationsChanged, this, &TranslatorHost::follow,
            Qt::QueuedConnection);
    follow();
}

TranslatorHost::~TranslatorHost()
{
    for (auto &slot : m_slots) {
        if (slot.service.isValid())
            slot.service.cancel();
    }
}

const std::optional<Configuration> &TranslatorHost::servedConfiguration(int slot) const
{
    return m_slots.at(slot).configuration;
}

void TranslatorHost::follow()
{
    const auto &configurations = m_translator.hostedConfigurations();
    for (int slot = 0; slot < Translator::slotCount; ++slot) {
        if (configurations[slot] != m_slots[slot].configuration)
            restart(slot, configurations[slot]);
    }
}

void TranslatorHost::restart(int slot, std::optional<Configuration> configuration)
{
    auto &current = m_slots[slot];
    const auto previous = current.service;
    if (previous.isValid())
        previous.cancel();
    current.configuration = configuration;
    // With no configuration the cancelled service stays in the slot until the next one has waited for it.
    if (!configuration)
        return;
    current.service = core::spawn([previous, translator = &m_translator, service = m_service, slot,
                                   configuration = *configuration](core::CancelToken token) {
        return serveAfter(previous, translator, service, slot, configuration, std::move(token));
    });
}
