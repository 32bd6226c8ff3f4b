#pragma once

#include "AudioTimeClock.h"
#include "ChannelAudio.h"
#include "PushedCapture.h"

#include "core/MemorySettings.h"
#include "engine/session/MeetingSession.h"
#include "support/session/FakeTranscriber.h"
#include "support/translation/FakeTranslationService.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

// A two-way meeting (Japanese to English on the computer's sound, English to Japanese on the microphone) on pushed
// captures, scripted recognizers that make a partial result every 0.5 s of audio and finish a line every 2 s, a
// scripted translation engine, and a real store file (synchronous=FULL) in a temporary folder under the working
// directory. Made idle; start() starts the meeting and throws when it does not reach `running`; the meeting is
// stopped at destruction.
struct BenchMeeting {
    static constexpr double lineSeconds = 2;
    static constexpr double partialSeconds = 0.5;

    BenchMeeting();
    ~BenchMeeting();

    void start();

    enum class Pace {
        asFastAsItGoes,
        realTime, // each buffer when a capture device would deliver it, counted from the first
    };

    // Pushes `seconds` of audio (rounded up to whole buffers) through a channel's capture callback; returns the calling thread's CPU seconds.
    double push(const PushedCapture &capture, const ChannelAudio &audio, double seconds,
                Pace pace = Pace::asFastAsItGoes);

    AudioTimeClock clock;
    core::MemorySettings settings;
    std::shared_ptr<testing_support::FakeTranslationService> translation =
        std::make_shared<testing_support::FakeTranslationService>();
    QTemporaryDir dir;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<PushedCapture> computerCapture;
    std::shared_ptr<PushedCapture> microphoneCapture;
    std::vector<std::shared_ptr<testing_support::FakeTranscriber>> transcribers;
    std::unique_ptr<MeetingSession> session;
};

// The calling thread's CPU seconds so far.
double threadCpuSeconds();
