#pragma once

#include "core/Clock.h"
#include "platform/capabilities/Capabilities.h"
#include "platform/speech/AnalyzerService.h"
#include "platform/speech/ClassicService.h"

// What the transcribers run on: the two speech services, the clock of their timers and what the system
// offers. `standard()` is the process's own; tests make one with fakes and a manual clock.
struct SpeechEnvironment {
    platform::speech::ClassicService *classic = nullptr;
    platform::speech::AnalyzerService *analyzer = nullptr;
    core::Clock *clock = nullptr;
    platform::Capabilities capabilities;

    static SpeechEnvironment standard()
    {
        return {&platform::speech::ClassicService::standard(), &platform::speech::AnalyzerService::standard(),
                &core::Clock::system(), platform::Capabilities::current()};
    }
};
