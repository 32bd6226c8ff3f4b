#pragma once

#include "core/Settings.h"
#include "engine/speech/LiveTranscriber.h"
#include "support/ManualClock.h"
#include "support/speech/FakeAnalyzerService.h"
#include "support/speech/FakeClassicService.h"

#include <ostream>
#include <vector>

namespace testing_support {

// Both fake speech services and a manual clock, with the test program's settings, as the transcribers'
// environment. A test stops what it starts: when this goes away, nothing may still be scheduled on the clock (a
// coroutine asleep on it would wake in a later test and use the clock after it is gone).
struct FakeSpeech {
    FakeSpeech() = default;
    FakeSpeech(const FakeSpeech &) = delete;
    FakeSpeech &operator=(const FakeSpeech &) = delete;
    ~FakeSpeech();

    FakeClassicService classic;
    FakeAnalyzerService analyzer;
    ManualClock clock;

    // `speechAnalyzer` says whether the system offers the on-device analyzer at all.
    SpeechEnvironment environment(bool speechAnalyzer = true)
    {
        return {&classic, &analyzer, &clock, platform::Capabilities{speechAnalyzer, true}, &core::Settings::standard()};
    }
};

// The updates waiting in the stream now, after letting the event loop run.
std::vector<LiveTranscriber::Update> takeUpdates(const LiveTranscriber::Stream &stream);

// How the stream ended once its updates are taken: false while it is open; true for a normal end; throws the
// error it ended with.
bool hasEnded(const LiveTranscriber::Stream &stream);

inline LiveTranscriber::Update partialUpdate(const char *text)
{
    return {QString::fromUtf8(text), false};
}
inline LiveTranscriber::Update finalUpdate(const char *text)
{
    return {QString::fromUtf8(text), true};
}

} // namespace testing_support

inline void PrintTo(const LiveTranscriber::Update &update, std::ostream *os)
{
    *os << (update.isFinal ? "final(\"" : "partial(\"") << update.text.toStdString() << "\")";
}
