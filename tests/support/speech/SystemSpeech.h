#pragma once

#include "core/Clock.h"
#include "core/Settings.h"
#include "engine/speech/SpeechEnvironment.h"
#include "platform/speech/PocketsphinxSpeech.h"

namespace testing_support {

// This system's speech services (pocketsphinx, its model folder read from the test program's settings) on the
// system clock, as the transcribers' and the readiness checks' environment.
struct SystemSpeech {
    platform::speech::PocketsphinxSpeech speech{core::Settings::standard()};

    SpeechEnvironment environment()
    {
        return {&speech, &speech, &core::Clock::system(), platform::Capabilities::current(), &core::Settings::standard()};
    }
};

} // namespace testing_support
