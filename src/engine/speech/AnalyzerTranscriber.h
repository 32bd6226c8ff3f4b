#pragma once

#include "core/TaskHandle.h"
#include "engine/audio/BufferConverter.h"
#include "engine/model/AppLanguage.h"
#include "engine/speech/SpeechEnvironment.h"
#include "engine/speech/TranscriberUpdate.h"

#include <cstdint>
#include <mutex>
#include <optional>

// Speech recognition with the on-device analyzer. Captured buffers are converted to the analyzer's preferred
// format and fed through its input stream; while the capture delivers nothing for more than 0.2 s, a tenth of
// a second of silence is fed about every 0.1 s so the analyzer keeps finishing its results. The analyzer's
// results become the updates of the returned stream.
//
// `m_analyzer`, `m_input` and `m_converter` are written only by start (before capture starts) and stop (after
// it has stopped), so append reads them without a lock; only `lastInput` is shared with the silence feeder.
class AnalyzerTranscriber {
public:
    explicit AnalyzerTranscriber(AppLanguage language, SpeechEnvironment environment);
    ~AnalyzerTranscriber();

    // A transcriber module for the language, or nullptr when the language is not supported or its model is
    // not installed. Installs nothing.
    static QCoro::Task<std::shared_ptr<platform::speech::TranscriberModule>> makeTranscriber(
        AppLanguage language, SpeechEnvironment environment);

    // The stream of updates, or none when this back end cannot run for the language (no transcriber, or no
    // audio format). Throws what the analyzer's start throws, after releasing the analyzer and its input.
    QCoro::Task<std::optional<TranscriberStream>> start();
    // Capture thread; dropped before start, after stop, or when it cannot be converted.
    void append(const platform::audio::AudioBufferPtr &buffer);
    // Ends the input and lets the analyzer finish its results, cutting it short after 2 s.
    QCoro::Task<void> stop();

private:
    // The uptime at which the last converted buffer was fed, shared with the silence feeder.
    struct LastInput {
        std::mutex mutex;
        std::uint64_t nanoseconds = 0;
        void set(std::uint64_t value)
        {
            std::lock_guard lock(mutex);
            nanoseconds = value;
        }
        std::uint64_t get()
        {
            std::lock_guard lock(mutex);
            return nanoseconds;
        }
    };

    void startSilenceFeeder(platform::audio::AudioFormat format, core::AsyncStream<platform::audio::AudioBufferPtr> input);
    static QCoro::Task<void> feedSilence(std::shared_ptr<LastInput> lastInput, platform::audio::AudioFormat format, int frames,
                                         core::AsyncStream<platform::audio::AudioBufferPtr> input, core::Clock *clock,
                                         core::CancelToken token);
    static QCoro::Task<void> forwardResults(core::AsyncStream<platform::speech::AnalyzerResult> results,
                                            TranscriberStream output, core::CancelToken token);

    const AppLanguage m_language;
    const SpeechEnvironment m_environment;
    std::shared_ptr<platform::speech::Analyzer> m_analyzer;
    std::optional<core::AsyncStream<platform::audio::AudioBufferPtr>> m_input;
    std::unique_ptr<BufferConverter> m_converter;
    core::TaskHandle<void> m_silenceFeeder;
    std::shared_ptr<LastInput> m_lastInput = std::make_shared<LastInput>();
    core::TaskHandle<void> m_results;
};
