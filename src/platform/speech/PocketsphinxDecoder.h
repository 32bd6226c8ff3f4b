#pragma once

#include "platform/speech/PocketsphinxModel.h"
#include "platform/speech/UtteranceEnding.h"

#include <QString>

typedef struct ps_decoder_s ps_decoder_t;
typedef struct cmd_ln_s cmd_ln_t;

namespace platform::speech {

class DecodingJob;

// A loaded pocketsphinx decoder. It cuts the audio into utterances where its voice detector hears pauses (see
// UtteranceEnding for which pauses end one): while speech goes on, every new hypothesis is reported as partial;
// when an utterance ends, and when the audio ends, its final text is reported (when it found words or had
// reported some) and a new utterance begins.
// Used on one thread only.
class PocketsphinxDecoder {
public:
    // Loads the model, with `grammar` (JSGF source) in place of the language model when it is not empty.
    // Throws core::PlatformError (modelUnavailable) when it cannot.
    PocketsphinxDecoder(const PocketsphinxModel &model, const QString &grammar,
                        UtteranceEnding::Limits limits = UtteranceEnding::standard());
    ~PocketsphinxDecoder();
    PocketsphinxDecoder(const PocketsphinxDecoder &) = delete;
    PocketsphinxDecoder &operator=(const PocketsphinxDecoder &) = delete;

    // Decodes the job's audio (16 kHz mono 16-bit; other buffers are skipped) until it ends or the job is
    // cancelled. Ends the job with decodingFailed when the decoder rejects audio.
    void decode(const DecodingJob &job);

private:
    QString hypothesis() const;
    // Ends the current utterance and reports its final text when it has one or had partial text.
    void closeUtterance(const DecodingJob &job, const QString &lastPartial);

    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_decoder = nullptr;
    UtteranceEnding::Limits m_limits;
};

} // namespace platform::speech
