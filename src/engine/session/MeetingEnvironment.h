#pragma once

#include "core/Clock.h"
#include "engine/audio/AudioCapture.h"
#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/speech/SpeechEnvironment.h"
#include "platform/capabilities/Capabilities.h"
#include "platform/translation/Service.h"

#include <functional>
#include <memory>

class LiveTranscriber;

namespace core {
class Settings;
}

// What a meeting runs on: the captures and recognizers of its channels, the translation engine of its
// translator, the clock and the settings. `system()` is made of the system's captures; tests and benchmarks pass
// scripted parts.
struct MeetingEnvironment {
    // A new capture of the computer's sound (AudioSource::system) or of the microphone (AudioSource::microphone).
    std::function<std::shared_ptr<AudioCapture>(AudioSource source)> makeCapture;
    // A new recognizer for speech in `language`.
    std::function<std::shared_ptr<LiveTranscriber>(AppLanguage language)> makeTranscriber;
    std::shared_ptr<platform::translation::Service> translation;
    core::Clock *clock = nullptr;       // null: the system clock
    const core::Settings *settings = nullptr; // null: no setting is made, every one has its default
    platform::Capabilities capabilities = platform::Capabilities::current();

    // The microphone and the computer's sound captured through PulseAudio, recognized on `speech`'s services
    // and translated by `translation`; the clock, settings and capabilities are `speech`'s.
    static MeetingEnvironment system(SpeechEnvironment speech,
                                     std::shared_ptr<platform::translation::Service> translation);
};
