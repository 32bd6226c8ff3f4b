#pragma once

#include "core/Clock.h"
#include "platform/capabilities/Capabilities.h"
#include "platform/speech/AnalyzerService.h"
#include "platform/speech/ClassicService.h"

namespace core {
class Settings;
}

// What the transcribers run on: the two speech services, the clock of their timers, what the system offers and
// the settings ("forceLegacySpeech"). The application makes one from the system's services; tests make one with
// fakes and a manual clock.
struct SpeechEnvironment {
    platform::speech::ClassicService *classic = nullptr;
    platform::speech::AnalyzerService *analyzer = nullptr;
    core::Clock *clock = nullptr;
    platform::Capabilities capabilities;
    const core::Settings *settings = nullptr; // null: no setting is made, every one has its default

    // The switch that sends every language to the classic recognizer, under its stored name.
    static constexpr auto forceClassicSpeechKey = "forceLegacySpeech";

    // Whether the settings ask for the classic recognizer whatever the system offers.
    bool forcesClassicSpeech() const;
};
