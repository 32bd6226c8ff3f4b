#pragma once

#include "core/MemorySettings.h"
#include "engine/session/MeetingEnvironment.h"
#include "support/ManualClock.h"
#include "support/audio/FakeAudioCapture.h"
#include "support/session/FakeTranscriber.h"
#include "support/translation/FakeTranslationService.h"

#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

// Scripted parts for a meeting session: fake captures and recognizers (kept here, in the order the session made
// them, so a test can drive and inspect each channel), the fake translation engine, a manual clock and settings
// in memory. The hooks script a part before the session first uses it.
struct FakeMeetingParts {
    struct MadeCapture {
        AudioSource source;
        std::shared_ptr<FakeAudioCapture> capture;
    };

    ManualClock clock;
    core::MemorySettings settings;
    std::shared_ptr<FakeTranslationService> translation = std::make_shared<FakeTranslationService>();
    std::vector<MadeCapture> captures;
    std::vector<std::shared_ptr<FakeTranscriber>> transcribers;

    // Called for each new part with its place in the order of making (0 for the first channel's).
    std::function<void(FakeAudioCapture &, int)> onCapture;
    std::function<void(FakeTranscriber &, int)> onTranscriber;

    MeetingEnvironment environment();

    FakeAudioCapture &capture(int channel) { return *captures.at(channel).capture; }
    FakeTranscriber &transcriber(int channel) { return *transcribers.at(channel); }
};

} // namespace testing_support
