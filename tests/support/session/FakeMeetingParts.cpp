/*
 * Builds the environment from which a meeting session makes its parts, with factories that record
 * each part in this object. The factories and the clock and settings pointers refer back to it, so
 * it must stay in place for as long as the environment is used.
 */
#include "support/session/FakeMeetingParts.h"

namespace testing_support {

MeetingEnvironment FakeMeetingParts::environment()
{
    MeetingEnvironment environment;
    environment.makeCapture = [this](AudioSource source) {
        auto capture = std::make_shared<FakeAudioCapture>();
        // The hook runs before the part is added, so size() is the place it will get: 0 for the
        // first.
        if (onCapture)
            onCapture(*capture, static_cast<int>(captures.size()));
        captures.push_back({source, capture});
        return capture;
    };
    environment.makeTranscriber = [this](AppLanguage language) {
        auto transcriber = std::make_shared<FakeTranscriber>(language);
        if (onTranscriber)
            onTranscriber(*transcriber, static_cast<int>(transcribers.size()));
        transcribers.push_back(transcriber);
        return transcriber;
    };
    environment.translation = translation;
    environment.clock = &clock;
    environment.settings = &settings;
    environment.capabilities = platform::Capabilities{true, true};
    return environment;
}

} // namespace testing_support
