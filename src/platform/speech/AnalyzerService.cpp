#include "platform/speech/AnalyzerService.h"

#include "platform/speech/PocketsphinxSpeech.h"

#include <atomic>

namespace platform::speech {

namespace {
std::atomic<AnalyzerService *> g_override{nullptr};
}

QString assetStatusText(AssetStatus status)
{
    switch (status) {
    case AssetStatus::unsupported:
        return QStringLiteral("unsupported");
    case AssetStatus::supported:
        return QStringLiteral("supported");
    case AssetStatus::downloading:
        return QStringLiteral("downloading");
    case AssetStatus::installed:
        return QStringLiteral("installed");
    }
    return {};
}

AnalyzerService &AnalyzerService::standard()
{
    if (auto *service = g_override.load())
        return *service;
    return PocketsphinxSpeech::shared();
}

void AnalyzerService::setStandard(AnalyzerService *service)
{
    g_override.store(service);
}

} // namespace platform::speech
