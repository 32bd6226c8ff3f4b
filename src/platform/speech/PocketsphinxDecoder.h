#pragma once

#include "platform/speech/PocketsphinxModel.h"
#include "platform/speech/UtteranceEnding.h"

#include <QString>

#include <cstdint>
#include <vector>

typedef struct ps_decoder_s ps_decoder_t;
typedef struct cmd_ln_s cmd_ln_t;

namespace platform::speech {

class DecodingJob;

// A loaded pocketsphinx decoder. It cuts the audio into utterances where its voice detector hears pauses (see
// UtteranceEnding for which pauses end one): while speech goes on, every new hypothesis is reported as partial;
// when an utterance ends, and when the audio ends, its final text is reported (when it found words or had
// reported some) and a new utterance begins. An utterance cut at its longest length in the middle of speech ends
// after its last whole word: the word the cut went through begins the next utterance, decoded again from its
// start (see WordCut), so no word is lost or split between two lines.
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
    // Feeds `count` samples to the current utterance, keeping the most recent of them for a cut; false when the
    // decoder rejects them. Returns whether the detector hears speech after them.
    bool process(const std::int16_t *samples, std::size_t count, bool &speaking);
    // Ends the current utterance and reports its final text when it has one or had partial text. With
    // `withinSpeech` (a cut where the speaker may not have paused), the word the cut may have split is left out
    // of it, and the audio after its last kept word is returned for the next utterance.
    std::vector<std::int16_t> closeUtterance(const DecodingJob &job, const QString &lastPartial, bool withinSpeech);
    // Where the audio of the current utterance's frame `frame` begins, as an index of its samples.
    std::int64_t sampleOfFrame(int frame) const;

    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_decoder = nullptr;
    UtteranceEnding::Limits m_limits;
    // The current utterance's audio: its last samples, how many were fed in all, and where the detector last heard
    // speech: the frames the decoder had searched by then and the samples fed. The detector drops the audio of
    // pauses before the decoder sees it, so frames map to samples only from a moment of speech back.
    std::vector<std::int16_t> m_recent;
    std::int64_t m_fed = 0;
    int m_speechFrames = -1;
    std::int64_t m_speechSamples = 0;
};

} // namespace platform::speech
