#pragma once

#include "platform/speech/ClassicService.h"
#include "platform/speech/PocketsphinxEngine.h"

namespace platform::speech {

// The classic recognizer of one locale on pocketsphinx. Every task decodes its request on the recognizer's
// engine thread and reports each partial hypothesis and the final text of each utterance to its handler; it
// goes on with the next utterance until the request's audio ends.
class PocketsphinxRecognizer final : public Recognizer {
public:
    PocketsphinxRecognizer(PocketsphinxModel model, QString grammar);

    bool isAvailable() const override;
    bool supportsOnDeviceRecognition() const override { return true; }
    std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                     RecognitionHandler handler) override;

private:
    PocketsphinxModel m_model;
    PocketsphinxEngine m_engine;
};

} // namespace platform::speech
