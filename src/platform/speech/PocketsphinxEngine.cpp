#include "platform/speech/PocketsphinxEngine.h"

#include "platform/speech/DecodingJob.h"
#include "platform/speech/PocketsphinxDecoder.h"

#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace platform::speech {

struct PocketsphinxEngine::Shared {
    PocketsphinxModel model;
    QString grammar;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<DecodingJob>> queue;
    std::shared_ptr<DecodingJob> current;
    bool threadStarted = false;
    bool stopping = false;
};

PocketsphinxEngine::PocketsphinxEngine(PocketsphinxModel model, QString grammar) : m_shared(std::make_shared<Shared>())
{
    m_shared->model = std::move(model);
    m_shared->grammar = std::move(grammar);
}

PocketsphinxEngine::~PocketsphinxEngine()
{
    std::deque<std::shared_ptr<DecodingJob>> jobs;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        jobs.swap(m_shared->queue);
        if (m_shared->current)
            jobs.push_back(m_shared->current);
    }
    m_shared->wake.notify_all();
    for (const auto &job : jobs)
        job->cancel();
}

void PocketsphinxEngine::submit(std::shared_ptr<DecodingJob> job)
{
    bool startThread = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back(std::move(job));
        startThread = !m_shared->threadStarted;
        m_shared->threadStarted = true;
    }
    if (startThread)
        std::thread(&PocketsphinxEngine::run, m_shared).detach();
    else
        m_shared->wake.notify_one();
}

void PocketsphinxEngine::run(std::shared_ptr<Shared> shared)
{
    // Named so that tools and benchmarks can tell the recognizer's work from the rest of the process.
    pthread_setname_np(pthread_self(), "speech-engine");
    std::unique_ptr<PocketsphinxDecoder> decoder;
    for (;;) {
        std::shared_ptr<DecodingJob> job;
        {
            std::unique_lock lock(shared->mutex);
            shared->current.reset();
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->stopping)
                break;
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
            shared->current = job;
        }
        if (job->isCancelled())
            continue;
        if (!decoder) {
            try {
                decoder = std::make_unique<PocketsphinxDecoder>(shared->model, shared->grammar);
            } catch (...) {
                job->reportReady(std::current_exception());
                job->reportEnd(std::current_exception());
                continue;
            }
        }
        job->reportReady(nullptr);
        decoder->decode(*job);
    }
    // A decoder takes tens of megabytes in many pieces, which the C library keeps for later use once freed: each
    // meeting would leave the process larger. Handing the free pages back when the engine ends keeps it flat.
    decoder.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace platform::speech
