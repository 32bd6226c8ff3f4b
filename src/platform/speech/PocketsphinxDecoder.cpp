#include "platform/speech/PocketsphinxDecoder.h"

#include "platform/speech/DecodingJob.h"
#include "platform/speech/EngineAudioFormat.h"
#include "platform/speech/SpeechEngineError.h"

#include <pocketsphinx.h>

#include <vector>

namespace platform::speech {

namespace {
const char *const grammarSearch = "grammar";
}

PocketsphinxDecoder::PocketsphinxDecoder(const PocketsphinxModel &model, const QString &grammar,
                                         UtteranceEnding::Limits limits)
    : m_limits(limits)
{
    const QByteArray hmm = model.acousticModel.toLocal8Bit();
    const QByteArray lm = model.languageModel.toLocal8Bit();
    const QByteArray dict = model.dictionary.toLocal8Bit();
    const auto fail = [&](const QString &what) {
        if (m_decoder)
            ps_free(m_decoder);
        if (m_config)
            cmd_ln_free_r(m_config);
        return engineError(EngineErrorCode::modelUnavailable, what + QStringLiteral(" (") + model.locale + QStringLiteral(")"));
    };
    if (!model.isInstalled())
        throw fail(QStringLiteral("speech model files missing"));
    // The decoder writes its own log; it must not reach the console. A narrower search (at most 3000 active
    // states per frame, phone-loop look-ahead of 10 frames) halves the decoding time with the language model,
    // which keeps live audio decoding well ahead of real time. No second, flat pass over the whole utterance at
    // its end: it cost about 30 ms per second of speech just when the line is awaited (half a second for a
    // 15-s line, several on a busy machine) and did not change the word error rate; the final text is the best
    // path through the first pass's lattice. The voice detector reports silence after a short pause (its
    // hangover, in 10-ms frames); where an utterance ends is decided here (UtteranceEnding).
    const QByteArray hangover = QByteArray::number(qRound(m_limits.shortPause * 100));
    std::vector<const char *> arguments{"-hmm", hmm.constData(), "-dict", dict.constData(), "-logfn", "/dev/null",
                                        "-maxhmmpf", "3000", "-pl_window", "10", "-fwdflat", "no",
                                        "-vad_postspeech", hangover.constData()};
    if (grammar.isEmpty()) {
        arguments.push_back("-lm");
        arguments.push_back(lm.constData());
    }
    m_config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(arguments.size()), const_cast<char **>(arguments.data()), TRUE);
    if (!m_config)
        throw fail(QStringLiteral("speech model configuration rejected"));
    m_decoder = ps_init(m_config);
    if (!m_decoder)
        throw fail(QStringLiteral("speech model could not be loaded"));
    if (!grammar.isEmpty()) {
        const QByteArray source = grammar.toUtf8();
        if (ps_set_jsgf_string(m_decoder, grammarSearch, source.constData()) != 0 || ps_set_search(m_decoder, grammarSearch) != 0)
            throw fail(QStringLiteral("speech grammar rejected"));
    }
}

PocketsphinxDecoder::~PocketsphinxDecoder()
{
    ps_free(m_decoder);
    cmd_ln_free_r(m_config);
}

QString PocketsphinxDecoder::hypothesis() const
{
    int32 score = 0;
    const char *text = ps_get_hyp(m_decoder, &score);
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

void PocketsphinxDecoder::closeUtterance(const DecodingJob &job, const QString &lastPartial)
{
    ps_end_utt(m_decoder);
    const QString text = hypothesis();
    if (!text.isEmpty() || !lastPartial.isEmpty())
        job.reportHypothesis(text, true);
}

void PocketsphinxDecoder::decode(const DecodingJob &job)
{
    if (ps_start_utt(m_decoder) != 0) {
        job.reportEnd(std::make_exception_ptr(engineError(EngineErrorCode::decodingFailed, QStringLiteral("utterance could not start"))));
        return;
    }
    UtteranceEnding ending(m_limits, engineAudioFormat().sampleRate);
    QString lastPartial;
    bool wasSpeaking = false;
    while (!job.isCancelled()) {
        const auto buffer = job.audio().nextBlocking();
        if (!buffer || job.isCancelled())
            break;
        if (!((*buffer)->format() == engineAudioFormat()))
            continue;
        if (ps_process_raw(m_decoder, (*buffer)->int16ChannelData(0), (*buffer)->frameLength(), FALSE, FALSE) < 0) {
            ps_end_utt(m_decoder);
            job.reportEnd(std::make_exception_ptr(engineError(EngineErrorCode::decodingFailed, QStringLiteral("audio rejected"))));
            return;
        }
        const bool speaking = ps_get_in_speech(m_decoder) != 0;
        // While speech goes on, and once more as the detector turns to silence: the hangover's frames settle the
        // last word before a pause, which must not wait for the speech after it.
        if (speaking || wasSpeaking) {
            const QString text = hypothesis();
            if (!text.isEmpty() && text != lastPartial) {
                lastPartial = text;
                job.reportHypothesis(text, false);
            }
        }
        wasSpeaking = speaking;
        if (ending.feed((*buffer)->frameLength(), speaking)) {
            closeUtterance(job, lastPartial);
            lastPartial.clear();
            ps_start_utt(m_decoder);
        }
    }
    if (job.isCancelled()) {
        ps_end_utt(m_decoder);
        return;
    }
    closeUtterance(job, lastPartial);
    job.reportEnd(nullptr);
}

} // namespace platform::speech
