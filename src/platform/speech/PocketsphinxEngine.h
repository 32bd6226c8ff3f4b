#pragma once

#include "platform/speech/PocketsphinxModel.h"

#include <QString>

#include <memory>

namespace platform::speech {

class DecodingJob;

// The engine thread of one recognizer: it decodes submitted jobs one after another with a decoder that it
// loads the first time it needs one. The thread starts with the first job. Dropping the engine cancels its
// jobs; the thread then frees the decoder and ends on its own, so nobody waits for it.
class PocketsphinxEngine {
public:
    PocketsphinxEngine(PocketsphinxModel model, QString grammar);
    ~PocketsphinxEngine();
    PocketsphinxEngine(const PocketsphinxEngine &) = delete;
    PocketsphinxEngine &operator=(const PocketsphinxEngine &) = delete;

    void submit(std::shared_ptr<DecodingJob> job);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace platform::speech
