/*
 * Runs one on-device recognition session. A successful start leaves two spawned tasks behind: one
 * writes silence into the analyzer's input, the other copies the module's results to the returned
 * stream. Captured buffers go through append into that same input, and append stamps the shared
 * time that keeps the silence task quiet. The calls are meant to come in the order start, append,
 * stop. Stop first ends the input, then lets the analyzer finish under a time limit, and drops the
 * converter so that later buffers are ignored.
 */
#include "engine/speech/AnalyzerTranscriber.h"

#include "core/Sleep.h"
#include "engine/log/AppLog.h"

#include <utility>

using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;
using platform::speech::TranscriberModule;

namespace {
constexpr auto feederPeriod = core::seconds(0.1);
constexpr std::uint64_t silenceAfterNanoseconds = 200'000'000;
constexpr auto finalizeLimit = core::seconds(2);
} // namespace

AnalyzerTranscriber::AnalyzerTranscriber(AppLanguage language, SpeechEnvironment environment)
    : m_language(language), m_environment(environment)
{
}

AnalyzerTranscriber::~AnalyzerTranscriber()
{
    // Only cancels, without waiting: the feeder works on its own copies of the input and of the
    // shared time, not on this object, so it can wind down after the object is gone.
    m_silenceFeeder.cancel();
    if (m_input)
        m_input->finish();
}

// A non-null installation request means something is still to be installed, so the language counts
// as not ready. An error from that request counts the same, while one from the locale lookup goes
// on to the caller.
QCoro::Task<std::shared_ptr<TranscriberModule>> AnalyzerTranscriber::makeTranscriber(AppLanguage language, SpeechEnvironment environment)
{
    const auto locale = co_await environment.analyzer->supportedLocale(language.speechLocaleIdentifier());
    if (!locale)
        co_return std::shared_ptr<TranscriberModule>();
    auto module = std::make_shared<TranscriberModule>(*locale, TranscriberModule::ReportingOptions{true, true});
    try {
        if (co_await environment.analyzer->assetInstallationRequest(module))
            co_return std::shared_ptr<TranscriberModule>();
    } catch (...) {
        co_return std::shared_ptr<TranscriberModule>();
    }
    co_return module;
}

QCoro::Task<std::optional<TranscriberStream>> AnalyzerTranscriber::start()
{
    // No member is written until both module and format are known, so the two early returns leave
    // the object as it was.
    const auto module = co_await makeTranscriber(m_language, m_environment);
    if (!module)
        co_return std::nullopt;
    const auto format = co_await m_environment.analyzer->bestAvailableAudioFormat(module);
    if (!format)
        co_return std::nullopt;
    logInfo(QStringLiteral("speech"), QStringLiteral("on-device model for %1").arg(m_language.rawValue()));

    const auto analyzer = m_environment.analyzer->makeAnalyzer(module);
    const core::AsyncStream<AudioBufferPtr> input;
    m_converter = std::make_unique<BufferConverter>(*format);
    m_input = input;
    m_analyzer = analyzer;
    try {
        co_await analyzer->start(input);
    } catch (...) {
        // A failed start leaves nothing behind: the input ends and the analyzer is let go.
        input.finish();
        m_input.reset();
        m_converter.reset();
        m_analyzer.reset();
        throw;
    }
    // Started only once the analyzer has accepted the input, so the failure path above has no
    // feeder to cancel.
    startSilenceFeeder(*format, input);

    const TranscriberStream output;
    // The task holds the results and the output by value and uses no member. Ending the output
    // cancels it through the handler below, which releases a wait for a result that may never
    // come.
    m_results = core::spawn([results = module->results(), output](core::CancelToken token) {
        return forwardResults(results, output, std::move(token));
    });
    output.setOnTermination([results = m_results] { results.cancel(); });
    co_return output;
}

QCoro::Task<void> AnalyzerTranscriber::forwardResults(core::AsyncStream<platform::speech::AnalyzerResult> results,
                                                      TranscriberStream output, core::CancelToken token)
{
    try {
        while (const auto result = co_await results.next(token))
            output.yield(TranscriberUpdate{result->text, result->isFinal});
        output.finish();
    } catch (const core::CancelledError &) {
        // Cancelled because the output has ended; a cancellation the results themselves end with goes on.
        if (!token.isCancelled())
            output.finish(std::current_exception());
    } catch (...) {
        output.finish(std::current_exception());
    }
}

void AnalyzerTranscriber::startSilenceFeeder(AudioFormat format, core::AsyncStream<AudioBufferPtr> input)
{
    // A tenth of a second in frames: 16000 Hz gives 1600. A fraction is cut off, so 11025 Hz gives
    // 1102.
    const int frames = static_cast<int>(format.sampleRate / 10);
    // Stamped before the task starts. From the initial 0, the first check would see the whole
    // uptime as a gap and feed silence at once.
    m_lastInput->set(m_environment.clock->uptimeNanoseconds());
    m_silenceFeeder = core::spawn([lastInput = m_lastInput, format, frames, input, clock = m_environment.clock](core::CancelToken token) {
        return feedSilence(lastInput, format, frames, input, clock, std::move(token));
    });
}

QCoro::Task<void> AnalyzerTranscriber::feedSilence(std::shared_ptr<LastInput> lastInput, AudioFormat format, int frames,
                                                   core::AsyncStream<AudioBufferPtr> input, core::Clock *clock,
                                                   core::CancelToken token)
{
    while (!token.isCancelled()) {
        try {
            co_await core::sleep(*clock, feederPeriod, token);
        } catch (const core::CancelledError &) {
            co_return;
        }
        // With the last buffer at 1.00 s, a wake at 1.15 s sees a gap of 0.15 s and feeds nothing;
        // the next at 1.25 s sees 0.25 s and feeds.
        const std::uint64_t last = lastInput->get();
        const std::uint64_t now = clock->uptimeNanoseconds();
        // A buffer stamped after `now` was read must not wrap the difference round into a huge gap.
        if (now <= last || now - last <= silenceAfterNanoseconds)
            continue;
        // Silence does not update the shared time, so each further wake feeds another piece until
        // append stamps a real buffer.
        if (auto silence = platform::audio::AudioBuffer::make(format, frames)) {
            silence->setFrameLength(frames);
            input.yield(std::move(silence));
        }
    }
}

void AnalyzerTranscriber::append(const AudioBufferPtr &buffer)
{
    if (!m_converter)
        return;
    auto converted = m_converter->convert(buffer);
    if (!converted)
        return;
    // Stamped only after a successful conversion, so buffers that cannot be converted do not hold
    // the silence back.
    m_lastInput->set(m_environment.clock->uptimeNanoseconds());
    if (m_input)
        m_input->yield(std::move(converted));
}

QCoro::Task<void> AnalyzerTranscriber::stop()
{
    // The feeder and the watchdog sleep on the environment's clock: stop waits for both to end, so nothing of this
    // transcriber touches the clock once stop has returned.
    const auto feeder = std::exchange(m_silenceFeeder, {});
    feeder.cancel();
    // The input must end before the finalization below, which works through to the end of the
    // input.
    if (m_input) {
        m_input->finish();
        m_input.reset();
    }
    if (const auto analyzer = m_analyzer) {
        // Whichever ends first: the finalization, or the watchdog that cuts it short after 2 s. Waiting for the
        // watchdog as well keeps stop's promise to return even from an analyzer whose finalization never does.
        const core::OneShot<void> done;
        // Not joined: it holds its own references and may end after stop has returned. Errors are
        // swallowed so that a failed finalization still releases the wait.
        core::spawn([analyzer, done](core::CancelToken) -> QCoro::Task<void> {
            try {
                co_await analyzer->finalizeAndFinishThroughEndOfInput();
            } catch (...) {
            }
            done.send();
        });
        const auto watchdog = core::spawn([analyzer, done, clock = m_environment.clock](core::CancelToken token) -> QCoro::Task<void> {
            try {
                co_await core::sleep(*clock, finalizeLimit, token);
            } catch (const core::CancelledError &) {
                co_return;
            }
            co_await analyzer->cancelAndFinishNow();
            done.send();
        });
        // A finalization that ends in time finds the watchdog asleep, and the cancel makes it
        // return without touching the analyzer. If the limit ran out first, the join only collects
        // a finished task.
        co_await done.wait();
        watchdog.cancel();
        co_await watchdog.join();
    }
    m_analyzer.reset();
    m_converter.reset();
    if (feeder.isValid())
        co_await feeder.join();
}
