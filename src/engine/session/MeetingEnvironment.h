#pragma once

#include "core/Clock.h"
#include "engine/audio/AudioCapture.h"
#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "platform/capabilities/Capabilities.h"
#include "platform/translation/Service.h"

#include <functional>
#include <memory>

class LiveTranscriber;

namespace core {
class Settings;
}

// What a meeting runs on: the captures and recognizers of its channels, the translation engine of its
// translator, the clock and the settings. `standard()` is the system's own; tests and benchmarks pass scripted
// parts.
struct MeetingEnvironment {
    // A new capture of the computer's sound (AudioSource::system) or of the microphone (AudioSource::microphone).
    std::function<std::shared_ptr<AudioCapture>(AudioSource source)> makeCapture;
    // A new recognizer for speech in `language`.
    std::function<std::shared_ptr<LiveTranscriber>(AppLanguage language)> makeTranscriber;
    std::shared_ptr<platform::translation::Service> translation;
    core::Clock *clock = nullptr;       // null: the system clock
    core::Settings *settings = nullptr; // null: core::Settings::standard()
    platform::Capabilities capabilities = platform::Capabilities::current();

    static MeetingEnvironment standard();
};
