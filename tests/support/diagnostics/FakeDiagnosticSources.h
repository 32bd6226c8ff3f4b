#pragma once

#include "core/MemorySettings.h"
#include "platform/capabilities/Capabilities.h"
#include "services/diagnostics/Diagnostics.h"

#include "support/speech/FakeAnalyzerService.h"
#include "support/speech/FakeClassicService.h"
#include "support/system/FakeSystemProbe.h"
#include "support/translation/FakeTranslationService.h"

#include <memory>

namespace testing_support {

// The services a diagnostic report asks, as fakes a test scripts, and the report's view of them.
struct FakeDiagnosticSources {
    Diagnostics::Sources sources()
    {
        return {&classic, &analyzer, capabilities, translation, &system, &settings, [this] { return lastRunClean; }};
    }

    FakeClassicService classic;
    FakeAnalyzerService analyzer;
    std::shared_ptr<FakeTranslationService> translation = std::make_shared<FakeTranslationService>();
    FakeSystemProbe system;
    core::MemorySettings settings;
    platform::Capabilities capabilities;
    bool lastRunClean = true;
};

} // namespace testing_support
