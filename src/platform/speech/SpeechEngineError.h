#pragma once

#include "core/AppError.h"

namespace platform::speech {

// Failures of this system's speech engine, reported as platform errors of one domain.
inline const QString engineErrorDomain = QStringLiteral("OrvintaSpeechEngine");

enum class EngineErrorCode {
    modelUnavailable = 1, // the model could not be loaded
    decodingFailed = 2,   // the decoder rejected audio
    unsupportedLocale = 3,
    notInstallable = 4, // a missing model that this system cannot download
};

inline core::PlatformError engineError(EngineErrorCode code, QString details)
{
    return core::PlatformError(engineErrorDomain, static_cast<int>(code), std::move(details));
}

} // namespace platform::speech
