/*
 * Maps each model status to its lower-case log word; a value outside the enumeration, possible
 * only through a cast, gives a null QString.
 */
#include "platform/speech/AnalyzerService.h"

namespace platform::speech {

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

} // namespace platform::speech
