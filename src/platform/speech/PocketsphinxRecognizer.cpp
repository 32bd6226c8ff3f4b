/*
 * Connects a recognition request to the engine: the request's audio and the caller's handler go
 * into a job, the job is queued, and the returned task can cancel it. What the job reports comes
 * back through its callbacks, and each handler call carries either a result or an error.
 */
#include "platform/speech/PocketsphinxRecognizer.h"

#include "platform/speech/DecodingJob.h"
#include "platform/speech/RecognitionRequest.h"
#include "platform/speech/SpeechEngineError.h"

namespace platform::speech {

namespace {

class PocketsphinxTask final : public RecognitionTask {
public:
    explicit PocketsphinxTask(std::shared_ptr<DecodingJob> job) : m_job(std::move(job)) {}
    void cancel() override { m_job->cancel(); }

private:
    std::shared_ptr<DecodingJob> m_job;
};

// Needs a non-null `error`, which the caller checks. A PlatformError, such as the decoder's
// modelUnavailable, passes unchanged; anything else becomes decodingFailed with its description.
std::optional<core::PlatformError> platformErrorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::PlatformError &e) {
        return e;
    } catch (...) {
        return engineError(EngineErrorCode::decodingFailed, core::describe(error));
    }
}

} // namespace

// Members are set in the order of their declaration, so `m_model` takes its copy before `model` is
// moved into the engine.
PocketsphinxRecognizer::PocketsphinxRecognizer(PocketsphinxModel model, QString grammar)
    : m_model(model), m_engine(std::move(model), std::move(grammar))
{
}

bool PocketsphinxRecognizer::isAvailable() const
{
    return m_model.isInstalled();
}

std::shared_ptr<RecognitionTask> PocketsphinxRecognizer::recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                         RecognitionHandler handler)
{
    const bool partials = request->options().shouldReportPartialResults;
    DecodingJob::Callbacks callbacks;
    // The callbacks hold their own copies of the handler and the flag, because they may run after
    // this call has returned.
    callbacks.hypothesis = [handler, partials](const QString &text, bool isFinal) {
        if (isFinal || partials)
            handler(RecognitionResult{text, isFinal}, std::nullopt);
    };
    // A job that ends without an error makes no handler call.
    callbacks.ended = [handler](std::exception_ptr error) {
        if (error)
            handler(std::nullopt, platformErrorOf(error));
    };
    auto job = std::make_shared<DecodingJob>(request->audio(), std::move(callbacks));
    m_engine.submit(job);
    return std::make_shared<PocketsphinxTask>(std::move(job));
}

} // namespace platform::speech
