// How many words the application gets wrong on speech, against the speech engine's own command line on the same
// audio in the same run. For each of two festival voices (the clear HTS voice "slt" and the older diphone voice
// "kal"), an English meeting on the computer's sound runs on the real parts (the sound server of scripts/services,
// the speech engine, a store file); 44 sentences (about 500 words) are played one after the other into its
// speakers ("virt"), each once the previous one has become final lines. The meeting is stopped, the store file
// reopened, and the stored lines each sentence became are scored against the sentence: word error rate =
// (substitutions + deletions + insertions) / spoken words, over a half's sentences.
// The sentences come in two halves: settings of the recognizer may be chosen on the "tuning" half only; the
// "held-out" half, which nobody tunes on, says whether they hold. Both are reported.
// The baseline is pocketsphinx_continuous with its default settings and the same model files, on each sentence's
// WAV converted to 16 kHz mono by sox, each sentence with a fresh decoder. A second baseline gives the command line
// each half's sentences as one stream (1.5 s of silence after each), so that its decoder, like the application's,
// carries its state from one sentence to the next. Printed per sentence, per voice and half as
//   result <voice> <half> words=... app_wer=... command_line_wer=... ratio=app/command_line
//          stream_command_line_wer=... stream_ratio=...
// and at the end as a table, side by side.
//
//   bench_word_error_rate [--voice slt|kal|both (both)] [--half tuning|held-out|both (both)]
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

// Written for this benchmark: everyday sentences of 9 to 14 words that no setting was ever chosen on before.
const QStringList sentences{
    // The tuning half.
    QStringLiteral("The bakery on the corner sells fresh bread every morning at seven."),
    QStringLiteral("My brother moved to a small town near the coast last summer."),
    QStringLiteral("We need to order more paper for the printer on the second floor."),
    QStringLiteral("The weather report says it will rain heavily over the weekend."),
    QStringLiteral("Can you tell me how long the train ride to the city takes?"),
    QStringLiteral("Our neighbors are painting their house a bright shade of yellow."),
    QStringLiteral("The teacher asked the students to read two chapters before Friday."),
    QStringLiteral("I left my keys on the kitchen table when I went out."),
    QStringLiteral("The new road will connect the two villages by the end of next year."),
    QStringLiteral("She plays the piano for an hour every evening after work."),
    QStringLiteral("Please send me the report as soon as you have finished it."),
    QStringLiteral("The doctor told him to drink more water and sleep longer."),
    QStringLiteral("Most of the shops in the old town close early on Sunday."),
    QStringLiteral("They spent the whole afternoon fixing the roof of the barn."),
    QStringLiteral("The library has added hundreds of new books to its collection."),
    QStringLiteral("We watched the sun go down from the top of the hill."),
    QStringLiteral("A small dog followed us all the way back to the hotel."),
    QStringLiteral("The meeting room on the third floor is booked until noon."),
    QStringLiteral("He has been learning to cook since he retired from his job."),
    QStringLiteral("The farmers hope for a good harvest after such a dry spring."),
    QStringLiteral("I would like a cup of tea with a little milk please."),
    QStringLiteral("The bridge was closed for repairs for almost three months."),
    // The held-out half.
    QStringLiteral("Our team won the final match by a single goal."),
    QStringLiteral("The price of fresh fruit usually drops in the middle of summer."),
    QStringLiteral("My grandmother keeps all her old letters in a wooden box."),
    QStringLiteral("The students walked to the museum to see the new exhibition."),
    QStringLiteral("You can pay for your ticket at the desk near the entrance."),
    QStringLiteral("The river flooded the fields after three days of heavy rain."),
    QStringLiteral("He always reads the newspaper before he starts working."),
    QStringLiteral("We are planning a trip to the mountains in early autumn."),
    QStringLiteral("The nurse checked on the patient every hour during the night."),
    QStringLiteral("Somebody left a blue jacket in the back of the car."),
    QStringLiteral("The city council voted to build a new park by the river."),
    QStringLiteral("I could not find a parking space anywhere near the station."),
    QStringLiteral("The children are learning how to swim at the public pool."),
    QStringLiteral("Please turn off the lights when you leave the room."),
    QStringLiteral("The company opened a second store in the north of the town."),
    QStringLiteral("Her sister works as an engineer for a large power plant."),
    QStringLiteral("The old clock in the hall stopped working years ago."),
    QStringLiteral("They invited all their friends to a party on Saturday night."),
    QStringLiteral("The waiter brought us the menu and a jug of cold water."),
    QStringLiteral("It takes about twenty minutes to walk from here to the beach."),
    QStringLiteral("Our teacher showed us how to plant seeds in the garden."),
    QStringLiteral("The last bus leaves the main square just after midnight."),
};
constexpr qsizetype tuningSentences = 22;

// A half of the sentences: [first, end).
struct Half {
    const char *name;
    qsizetype first;
    qsizetype end;
};
std::vector<Half> halves()
{
    return {{"tuning", 0, tuningSentences}, {"held-out", tuningSentences, sentences.size()}};
}

// One voice's scores on one half, for the closing table.
struct HalfScore {
    QString voice;
    const char *half;
    WordErrors app, commandLine, stream;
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

// The sentences' 16 kHz WAVs one after the other with 1.5 s of silence after each, as one file `name` (a meeting
// heard by one decoder from start to end); empty when sox fails.
QString joinedWav(const QStringList &wavs16k, const QDir &scratch, const QString &name)
{
    const QString silence = scratch.filePath(QStringLiteral("silence.wav"));
    const QString joined = scratch.filePath(name);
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

QString ratio(const WordErrors &over, const WordErrors &under)
{
    if (under.edits > 0)
        return QString::number(over.rate() / under.rate(), 'f', 2);
    return over.edits == 0 ? QStringLiteral("1.00 (both perfect)") : QStringLiteral("inf (baseline perfect)");
}

// One voice on the chosen halves: the meeting, the scores, and the result lines, added to `scores`. False when a
// part failed.
bool runVoice(SpeechSynthesizer::Voice voice, const std::vector<Half> &chosen, PulseAudioControl &pulse,
              std::vector<HalfScore> &scores)
{
    const QString name = SpeechSynthesizer::name(voice);
    QTemporaryDir scratch;
    std::vector<qsizetype> played;
    for (const Half &half : chosen) {
        for (qsizetype i = half.first; i < half.end; ++i)
            played.push_back(i);
    }
    QStringList wavs(sentences.size());
    for (const qsizetype i : played) {
        wavs[i] = scratch.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        SpeechSynthesizer::writeWav(sentences[i], wavs[i], voice);
    }

    const QString storePath = scratch.filePath(QStringLiteral("meetings.sqlite"));
    std::vector<HeardSentence> heard(sentences.size());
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
        for (const qsizetype i : played) {
            const auto lines = speaker.say(QStringLiteral("virt"), wavs[i], sentences[i], patience);
            // A sentence that became no line is scored against nothing: every word missed.
            const qsizetype end = session.lines().size();
            heard[i] = lines.value_or(HeardSentence{sentences[i], end, end});
        }
        await(session.stop(), patience);
    }
    const auto stored = storedLines(storePath);
    if (!stored) {
        std::fprintf(stderr, "the store holds no one finished meeting\n");
        return false;
    }

    for (const Half &half : chosen) {
        HalfScore score{name, half.name, {}, {}, {}};
        QStringList wavs16k, spoken;
        for (qsizetype i = half.first; i < half.end; ++i) {
            const QString recognized = heard[i].recognized(*stored);
            wavs16k.append(engineWav(wavs[i]));
            spoken.append(sentences[i]);
            const auto reference = commandLineTranscript(wavs16k.back());
            if (!reference) {
                std::fprintf(stderr, "sox or pocketsphinx_continuous failed on %s\n", qPrintable(wavs[i]));
                return false;
            }
            const auto appErrors = WordErrors::between(sentences[i], recognized);
            const auto commandLineErrors = WordErrors::between(sentences[i], *reference);
            score.app += appErrors;
            score.commandLine += commandLineErrors;
            std::printf("%s %s %2lld lines=%lld app=%.3f command_line=%.3f\n    spoken       \"%s\"\n    app          "
                        "\"%s\"\n    command line \"%s\"\n",
                        qPrintable(name), half.name, static_cast<long long>(i),
                        static_cast<long long>(heard[i].endLine - heard[i].firstLine), appErrors.rate(),
                        commandLineErrors.rate(), qPrintable(sentences[i]), qPrintable(recognized), qPrintable(*reference));
            std::fflush(stdout);
        }
        // The command line once more, on the half's sentences in one stream: its decoder carries what it learnt of
        // the voice (the cepstral mean) from one utterance to the next, as the application's decoder does in a
        // meeting.
        const auto streamed = commandLineTranscript(
            joinedWav(wavs16k, QDir(scratch.path()), QStringLiteral("%1-%2-joined.wav").arg(name, QLatin1String(half.name))));
        if (!streamed) {
            std::fprintf(stderr, "pocketsphinx_continuous failed on the joined sentences\n");
            return false;
        }
        score.stream = WordErrors::between(spoken.join(QLatin1Char(' ')), *streamed);
        std::printf("result %s %s words=%d app_wer=%.3f (%d edits) command_line_wer=%.3f (%d edits) ratio=%s "
                    "stream_command_line_wer=%.3f (%d edits) stream_ratio=%s\n",
                    qPrintable(name), half.name, score.app.words, score.app.rate(), score.app.edits,
                    score.commandLine.rate(), score.commandLine.edits, qPrintable(ratio(score.app, score.commandLine)),
                    score.stream.rate(), score.stream.edits, qPrintable(ratio(score.app, score.stream)));
        std::fflush(stdout);
        scores.push_back(score);
    }
    return true;
}

// The scores side by side: word error rate in % (edits).
void printTable(const std::vector<HalfScore> &scores)
{
    std::printf("\n%-5s %-9s %5s  %-14s %-14s %-14s\n", "voice", "half", "words", "app", "command line",
                "command line, one stream");
    const auto cell = [](const WordErrors &errors) {
        return QStringLiteral("%1 % (%2)").arg(100 * errors.rate(), 0, 'f', 1).arg(errors.edits);
    };
    for (const auto &score : scores)
        std::printf("%-5s %-9s %5d  %-14s %-14s %-14s\n", qPrintable(score.voice), score.half, score.app.words,
                    qPrintable(cell(score.app)), qPrintable(cell(score.commandLine)), qPrintable(cell(score.stream)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    return runInBenchmarkSetting(argc, argv, [](int &, char **) {
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addOption({QStringLiteral("voice"), QStringLiteral("slt, kal or both (default)."), QStringLiteral("VOICE"),
                          QStringLiteral("both")});
        parser.addOption({QStringLiteral("half"), QStringLiteral("tuning, held-out or both (default)."),
                          QStringLiteral("HALF"), QStringLiteral("both")});
        parser.process(*QCoreApplication::instance());
        const QString voiceChosen = parser.value(QStringLiteral("voice"));
        const QString halfChosen = parser.value(QStringLiteral("half"));
        std::vector<Half> chosen;
        for (const Half &half : halves()) {
            if (halfChosen == QLatin1String("both") || halfChosen == QLatin1String(half.name))
                chosen.push_back(half);
        }
        if (chosen.empty()) {
            std::fprintf(stderr, "--half is tuning, held-out or both\n");
            return 1;
        }

        PulseAudioControl pulse;
        if (!pulse.isReachable()) {
            std::fprintf(stderr, "needs the sound server of scripts/services\n");
            return 1;
        }
        bool ok = true;
        std::vector<HalfScore> scores;
        for (const auto voice : {SpeechSynthesizer::Voice::clear, SpeechSynthesizer::Voice::diphone}) {
            if (voiceChosen == QLatin1String("both") || voiceChosen == SpeechSynthesizer::name(voice))
                ok = runVoice(voice, chosen, pulse, scores) && ok;
        }
        printTable(scores);
        return ok ? 0 : 1;
    });
}
