/*
 * Runs one decoding job on the engine and turns its callbacks into the module's results and two
 * one-shots. Starting waits for the first, settled once the decoder has loaded or failed;
 * finalizing waits for the second, settled when the job ends. Cancelling and destruction share
 * endNow, which settles both itself.
 */
#include "platform/speech/PocketsphinxAnalyzer.h"

#include "platform/speech/DecodingJob.h"
#include "platform/speech/SpeechEngineError.h"

namespace platform::speech {

PocketsphinxAnalyzer::PocketsphinxAnalyzer(std::shared_ptr<TranscriberModule> module, PocketsphinxModel model, QString grammar)
    : m_module(std::move(module)), m_engine(std::move(model), std::move(grammar))
{
}

PocketsphinxAnalyzer::~PocketsphinxAnalyzer()
{
    endNow();
}

QCoro::Task<void> PocketsphinxAnalyzer::start(core::AsyncStream<audio::AudioBufferPtr> input)
{
    if (m_job)
        throw engineError(EngineErrorCode::decodingFailed, QStringLiteral("analyzer already started"));
    const auto results = m_module->results();
    const bool volatileResults = m_module->reportingOptions().volatileResults;
    DecodingJob::Callbacks callbacks;
    // Runs on the engine thread, so it captures a copy of the one-shot rather than `this`.
    callbacks.ready = [ready = m_ready](std::exception_ptr error) {
        if (error)
            ready.fail(std::move(error));
        else
            ready.send();
    };
    callbacks.hypothesis = [results, volatileResults](const QString &text, bool isFinal) {
        if (isFinal || volatileResults)
            results.yield(AnalyzerResult{text, isFinal});
    };
    callbacks.ended = [results, finished = m_finished](std::exception_ptr error) {
        results.finish(error);
        if (error)
            finished.fail(std::move(error));
        else
            finished.send();
    };
    m_job = std::make_shared<DecodingJob>(std::move(input), std::move(callbacks));
    m_engine.submit(m_job);
    co_await m_ready.wait();
}

QCoro::Task<void> PocketsphinxAnalyzer::finalizeAndFinishThroughEndOfInput()
{
    // Before a start no job exists to settle m_finished, so waiting here could hang.
    if (!m_job)
        co_return;
    co_await m_finished.wait();
}

QCoro::Task<void> PocketsphinxAnalyzer::cancelAndFinishNow()
{
    endNow();
    co_return;
}

void PocketsphinxAnalyzer::endNow()
{
    if (m_job)
        m_job->cancel();
    // The cancelled job reports nothing more, so the waiters are released here: a pending start
    // throws CancelledError, while a pending finalization returns normally.
    m_ready.fail(std::make_exception_ptr(core::CancelledError()));
    m_module->results().finish();
    m_finished.send();
}

} // namespace platform::speech
