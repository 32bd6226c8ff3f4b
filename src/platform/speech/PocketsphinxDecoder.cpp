#include "platform/speech/PocketsphinxDecoder.h"

#include "platform/speech/DecodingJob.h"
#include "platform/speech/EngineAudioFormat.h"
#include "platform/speech/SpeechEngineError.h"
#include "platform/speech/WordCut.h"

#include <QStringList>

#include <pocketsphinx.h>

#include <algorithm>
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
    // which keeps live audio decoding well ahead of real time. The second, flat pass over each utterance at its
    // end stays on (the engine's default): without it the final text is the first pass's best path, which on
    // sentences nobody tuned on makes more word errors than the engine's own command line; the pass costs a few
    // tens of milliseconds per second of speech just as a line ends, and lines are at most 15 s long. The voice
    // detector reports silence after a short pause (its hangover, in 10-ms frames); where an utterance ends is
    // decided here (UtteranceEnding).
    const QByteArray hangover = QByteArray::number(qRound(m_limits.shortPause * 100));
    std::vector<const char *> arguments{"-hmm", hmm.constData(), "-dict", dict.constData(), "-logfn", "/dev/null",
                                        "-maxhmmpf", "3000", "-pl_window", "10", "-vad_postspeech",
                                        hangover.constData()};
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

bool PocketsphinxDecoder::process(const std::int16_t *samples, std::size_t count, bool &speaking)
{
    // A cut goes back by a word or two; a few seconds of audio cover that.
    const auto kept = static_cast<std::size_t>(engineAudioFormat().sampleRate * 3);
    m_recent.insert(m_recent.end(), samples, samples + count);
    if (m_recent.size() > kept)
        m_recent.erase(m_recent.begin(), m_recent.end() - static_cast<std::ptrdiff_t>(kept));
    m_fed += static_cast<std::int64_t>(count);
    if (ps_process_raw(m_decoder, samples, count, FALSE, FALSE) < 0)
        return false;
    speaking = ps_get_in_speech(m_decoder) != 0;
    if (speaking) {
        m_speechFrames = ps_get_n_frames(m_decoder);
        m_speechSamples = m_fed;
    }
    return true;
}

std::int64_t PocketsphinxDecoder::sampleOfFrame(int frame) const
{
    // The decoder's frames lag a few behind the audio fed (its features look a few frames ahead), so this is a
    // little early: a cut takes along the end of the word before rather than lose the start of the next one.
    const auto samplesPerFrame = static_cast<std::int64_t>(engineAudioFormat().sampleRate / 100);
    return m_speechSamples - static_cast<std::int64_t>(m_speechFrames - frame) * samplesPerFrame;
}

std::vector<std::int16_t> PocketsphinxDecoder::closeUtterance(const DecodingJob &job, const QString &lastPartial,
                                                               bool withinSpeech)
{
    ps_end_utt(m_decoder);
    QString text = hypothesis();
    std::vector<std::int16_t> carried;
    if (withinSpeech && m_speechFrames >= 0) {
        std::vector<WordCut::Segment> segments;
        for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment; segment = ps_seg_next(segment)) {
            int start = 0, end = 0;
            ps_seg_frames(segment, &start, &end);
            segments.push_back({QString::fromUtf8(ps_seg_word(segment)), start, end});
        }
        const auto cut = WordCut::of(segments, ps_get_n_frames(m_decoder));
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto heard = std::count_if(segments.begin(), segments.end(), [](const auto &s) { return WordCut::isWord(s.word); });
        // The text is the segmentation's words; should they ever differ, the line stays as it was heard.
        if (heard == words.size()) {
            text = words.mid(0, cut.keptWords).join(QLatin1Char(' '));
            const std::int64_t recentStart = m_fed - static_cast<std::int64_t>(m_recent.size());
            const std::int64_t from = std::clamp(sampleOfFrame(cut.carriedFrom), recentStart, m_fed);
            carried.assign(m_recent.begin() + (from - recentStart), m_recent.end());
        }
    }
    m_recent.clear();
    m_fed = 0;
    m_speechFrames = -1;
    if (!text.isEmpty() || !lastPartial.isEmpty())
        job.reportHypothesis(text, true);
    return carried;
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
        bool speaking = false;
        if (!process((*buffer)->int16ChannelData(0), (*buffer)->frameLength(), speaking)) {
            ps_end_utt(m_decoder);
            job.reportEnd(std::make_exception_ptr(engineError(EngineErrorCode::decodingFailed, QStringLiteral("audio rejected"))));
            return;
        }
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
            const auto carried = closeUtterance(job, lastPartial, ending.endedWithinSpeech());
            lastPartial.clear();
            ps_start_utt(m_decoder);
            // The next utterance begins with what the cut left out; it is speech when the detector hears some.
            if (!carried.empty() && process(carried.data(), carried.size(), speaking))
                ending.feed(static_cast<std::int64_t>(carried.size()), speaking);
            wasSpeaking = speaking;
        }
    }
    if (job.isCancelled()) {
        ps_end_utt(m_decoder);
        return;
    }
    closeUtterance(job, lastPartial, false);
    job.reportEnd(nullptr);
}

} // namespace platform::speech
