#pragma once

#include "core/OneShot.h"
#include "platform/speech/AnalyzerService.h"
#include "platform/speech/PocketsphinxEngine.h"

namespace platform::speech {

class DecodingJob;

// The analyzer on pocketsphinx: its own engine thread decodes the input and yields the decoder's partial
// hypotheses as volatile results (when the module asks for them) and each utterance's text as a final result.
// Start waits until the model is loaded, so a model that cannot be loaded fails the start.
class PocketsphinxAnalyzer final : public Analyzer {
public:
    PocketsphinxAnalyzer(std::shared_ptr<TranscriberModule> module, PocketsphinxModel model, QString grammar);
    ~PocketsphinxAnalyzer() override;

    QCoro::Task<void> start(core::AsyncStream<audio::AudioBufferPtr> input) override;
    QCoro::Task<void> finalizeAndFinishThroughEndOfInput() override;
    QCoro::Task<void> cancelAndFinishNow() override;

private:
    void endNow();

    std::shared_ptr<TranscriberModule> m_module;
    PocketsphinxEngine m_engine;
    std::shared_ptr<DecodingJob> m_job;
    core::OneShot<void> m_ready;
    core::OneShot<void> m_finished;
};

} // namespace platform::speech
