// How many words the application gets wrong on speech, against the speech engine's own command line on the same
// audio in the same run. For each of two festival voices (the clear HTS voice "slt" and the older diphone voice
// "kal"), an English meeting on the computer's sound runs on the real parts (the sound server of scripts/services,
// the speech engine, a store file); a dozen sentences are played one after the other into its speakers ("virt"),
// each once the previous one has become final lines. The meeting is stopped, the store file reopened, and the
// stored lines each sentence became are scored against the sentence: word error rate = (substitutions + deletions
// + insertions) / spoken words, over all sentences of a voice. The baseline is pocketsphinx_continuous, with the
// same model files, on each sentence's WAV converted to 16 kHz mono by sox, each sentence with a fresh decoder.
// A second baseline gives the command line all sentences as one stream (1.5 s of silence after each), so that its
// decoder, like the application's, carries its state from one sentence to the next. Printed per sentence and as
//   result <voice> app_wer=... baseline_wer=... ratio=app/baseline stream_baseline_wer=... stream_ratio=...
//
//   bench_word_error_rate [--voice slt|kal|both (both)]
#include "core/Settings.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "platform/speech/PocketsphinxModel.h"
#include "platform/translation/LinuxService.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/session/MeetingSpeaker.h"
#include "support/speech/SpeechSynthesizer.h"
#include "support/speech/SystemSpeech.h"
#include "support/speech/WordErrorRate.h"

#include <QCommandLineParser>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

using namespace testing_support;

namespace {

constexpr std::chrono::seconds patience{60};

const QStringList sentences{
    QStringLiteral("Could you please close the window before you leave the office tonight."),
    QStringLiteral("We should ask the team to finish the design by the end of the month."),
    QStringLiteral("The children played in the garden while their parents cooked dinner."),
    QStringLiteral("I think the price of coffee has gone up again this year."),
    QStringLiteral("She wrote a long letter to her friend who lives in another city."),
    QStringLiteral("Turn left at the next corner and you will see the hospital."),
    QStringLiteral("The company plans to hire more engineers in the spring."),
    QStringLiteral("He forgot his umbrella and got wet on the way home."),
    QStringLiteral("Let me know if you need any help with the new computer."),
    QStringLiteral("The museum is closed on Mondays but open every other day."),
    QStringLiteral("Our flight was delayed because of the heavy snow at the airport."),
    QStringLiteral("Please remember to water the plants while I am away next week."),
};

bool runSox(const QStringList &arguments)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    return sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

// `wav` converted by sox to 16 kHz mono 16-bit, the engine's own format, next to it; empty when sox fails.
QString engineWav(const QString &wav)
{
    QString converted = wav;
    converted.replace(QStringLiteral(".wav"), QStringLiteral("-16k.wav"));
    if (!runSox({wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                 QStringLiteral("-b"), QStringLiteral("16"), converted}))
        return {};
    return converted;
}

// What pocketsphinx_continuous, with the application's model files, recognizes in a 16 kHz WAV: its utterances
// joined with spaces; nullopt when it fails.
std::optional<QString> commandLineTranscript(const QString &wav16k)
{
    const auto model = platform::speech::PocketsphinxModel::forLocale(QStringLiteral("en-US"), core::Settings::standard());
    if (!model || wav16k.isEmpty())
        return std::nullopt;
    QProcess engine;
    engine.start(QStringLiteral("pocketsphinx_continuous"),
                 {QStringLiteral("-infile"), wav16k, QStringLiteral("-hmm"), model->acousticModel,
                  QStringLiteral("-lm"), model->languageModel, QStringLiteral("-dict"), model->dictionary,
                  QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
    if (!engine.waitForFinished(300000) || engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(engine.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).join(QLatin1Char(' ')).simplified();
}

// The sentences' 16 kHz WAVs one after the other with 1.5 s of silence after each, as one file (a meeting heard
// by one decoder from start to end); empty when sox fails.
QString joinedWav(const QStringList &wavs16k, const QDir &scratch)
{
    const QString silence = scratch.filePath(QStringLiteral("silence.wav"));
    const QString joined = scratch.filePath(QStringLiteral("joined.wav"));
    if (!runSox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                 QStringLiteral("-b"), QStringLiteral("16"), silence, QStringLiteral("trim"), QStringLiteral("0"),
                 QStringLiteral("1.5")}))
        return {};
    QStringList arguments;
    for (const QString &wav : wavs16k)
        arguments << wav << silence;
    arguments << joined;
    return runSox(arguments) ? joined : QString();
}

// The stored lines' texts of the store's one meeting, in transcript order.
std::optional<QStringList> storedLines(const QString &storePath)
{
    const auto store = ModelContext::open(storePath);
    if (!store)
        return std::nullopt;
    const auto meetings = store->fetch(MeetingQuery::all());
    if (meetings.size() != 1 || !meetings[0]->isFinished())
        return std::nullopt;
    QStringList texts;
    for (const auto &line : meetings[0]->sortedLines())
        texts.append(line->original());
    return texts;
}

// One voice: the meeting, the scores, and the result line. False when a part failed.
bool runVoice(SpeechSynthesizer::Voice voice, PulseAudioControl &pulse)
{
    const QString name = SpeechSynthesizer::name(voice);
    QTemporaryDir scratch;
    QStringList wavs;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        wavs.append(scratch.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i)));
        SpeechSynthesizer::writeWav(sentences[i], wavs.back(), voice);
    }

    const QString storePath = scratch.filePath(QStringLiteral("meetings.sqlite"));
    std::vector<HeardSentence> heard;
    {
        auto context = ModelContext::open(storePath);
        SystemSpeech speech;
        MeetingSession session(
            MeetingEnvironment::system(speech.environment(), std::make_shared<platform::translation::LinuxService>()));
        await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, context.get()), patience);
        if (session.phase() != MeetingSession::Phase::running) {
            std::fprintf(stderr, "the meeting did not start: %s\n", qPrintable(session.errorMessage().value_or(QString())));
            return false;
        }
        MeetingSpeaker speaker(session, pulse);
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            const auto lines = speaker.say(QStringLiteral("virt"), wavs[i], sentences[i], patience);
            // A sentence that became no line is scored against nothing: every word missed.
            const qsizetype end = session.lines().size();
            heard.push_back(lines.value_or(HeardSentence{sentences[i], end, end}));
        }
        await(session.stop(), patience);
    }
    const auto stored = storedLines(storePath);
    if (!stored) {
        std::fprintf(stderr, "the store holds no one finished meeting\n");
        return false;
    }

    WordErrors app, baseline;
    QStringList wavs16k;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const QString recognized = heard[i].recognized(*stored);
        wavs16k.append(engineWav(wavs[i]));
        const auto reference = commandLineTranscript(wavs16k.back());
        if (!reference) {
            std::fprintf(stderr, "sox or pocketsphinx_continuous failed on %s\n", qPrintable(wavs[i]));
            return false;
        }
        const auto appErrors = WordErrors::between(sentences[i], recognized);
        const auto baselineErrors = WordErrors::between(sentences[i], *reference);
        app += appErrors;
        baseline += baselineErrors;
        std::printf("%s %2lld lines=%lld app=%.3f baseline=%.3f\n    spoken   \"%s\"\n    app      \"%s\"\n    baseline \"%s\"\n",
                    qPrintable(name), static_cast<long long>(i), static_cast<long long>(heard[i].endLine - heard[i].firstLine),
                    appErrors.rate(), baselineErrors.rate(), qPrintable(sentences[i]), qPrintable(recognized),
                    qPrintable(*reference));
        std::fflush(stdout);
    }
    // The command line once more, on all sentences in one stream: its decoder carries what it learnt of the
    // voice (the cepstral mean) from one utterance to the next, as the application's decoder does in a meeting.
    const auto streamed = commandLineTranscript(joinedWav(wavs16k, QDir(scratch.path())));
    if (!streamed) {
        std::fprintf(stderr, "pocketsphinx_continuous failed on the joined sentences\n");
        return false;
    }
    const auto stream = WordErrors::between(sentences.join(QLatin1Char(' ')), *streamed);
    const auto ratio = [](const WordErrors &over, const WordErrors &under) {
        if (under.edits > 0)
            return QString::number(over.rate() / under.rate(), 'f', 2);
        return over.edits == 0 ? QStringLiteral("1.00 (both perfect)") : QStringLiteral("inf (baseline perfect)");
    };
    std::printf("result %s words=%d app_wer=%.3f (%d edits) baseline_wer=%.3f (%d edits) ratio=%s "
                "stream_baseline_wer=%.3f (%d edits) stream_ratio=%s\n",
                qPrintable(name), app.words, app.rate(), app.edits, baseline.rate(), baseline.edits,
                qPrintable(ratio(app, baseline)), stream.rate(), stream.edits, qPrintable(ratio(app, stream)));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    return runInBenchmarkSetting(argc, argv, [](int &, char **) {
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addOption({QStringLiteral("voice"), QStringLiteral("slt, kal or both (default)."), QStringLiteral("VOICE"),
                          QStringLiteral("both")});
        parser.process(*QCoreApplication::instance());
        const QString chosen = parser.value(QStringLiteral("voice"));

        PulseAudioControl pulse;
        if (!pulse.isReachable()) {
            std::fprintf(stderr, "needs the sound server of scripts/services\n");
            return 1;
        }
        bool ok = true;
        for (const auto voice : {SpeechSynthesizer::Voice::clear, SpeechSynthesizer::Voice::diphone}) {
            if (chosen == QLatin1String("both") || chosen == SpeechSynthesizer::name(voice))
                ok = runVoice(voice, pulse) && ok;
        }
        return ok ? 0 : 1;
    });
}
