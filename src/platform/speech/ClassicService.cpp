/*
 * Picks the process-wide service: the override while one is set, otherwise the pocketsphinx one.
 * The pointer isn't owned, so an override must outlive its use.
 */
#include "platform/speech/ClassicService.h"

#include "platform/speech/PocketsphinxSpeech.h"

#include <atomic>

namespace platform::speech {

namespace {
std::atomic<ClassicService *> g_override{nullptr};
}

ClassicService &ClassicService::standard()
{
    if (auto *service = g_override.load())
        return *service;
    return PocketsphinxSpeech::shared();
}

void ClassicService::setStandard(ClassicService *service)
{
    g_override.store(service);
}

} // namespace platform::speech
