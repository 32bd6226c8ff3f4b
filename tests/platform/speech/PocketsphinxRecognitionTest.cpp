// The real engine on a sentence spoken by festival: with the generic language model the final text must be close
// to the sentence (its word error rate within the recognition tests' limit); with a grammar, exactly it.
#include "core/Settings.h"
#include "platform/speech/PocketsphinxModel.h"
#include "platform/speech/PocketsphinxSpeech.h"
#include "platform/speech/RecognitionRequest.h"
#include "platform/speech/SpeechEngineError.h"

#include "support/EventLoop.h"
#include "support/speech/SpokenAudio.h"
#include "support/speech/WordErrorRate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace platform::speech;
using platform::audio::AudioFormat;
using testing_support::await;
using testing_support::runUntil;
using testing_support::SpokenAudio;
using testing_support::WordErrors;
using testing_support::wordErrorLimit;

namespace {

const QString sentence = QStringLiteral("we will meet again at the station after lunch");
const QString grammar = QStringLiteral("#JSGF V1.0;\ngrammar test;\npublic <sentence> = ") + sentence + QStringLiteral(";\n");

const SpokenAudio &spoken(double rate)
{
    static const SpokenAudio at22k = SpokenAudio::make(sentence, 22050);
    static const SpokenAudio at16k = SpokenAudio::make(sentence, 16000);
    return rate == 16000 ? at16k : at22k;
}

// What a classic task's handler received, from the engine thread.
class HandlerLog {
public:
    RecognitionHandler handler()
    {
        return [this](std::optional<RecognitionResult> result, std::optional<core::PlatformError> error) {
            std::lock_guard lock(m_mutex);
            if (result)
                m_results.push_back(*result);
            if (error)
                m_errors.push_back(*error);
        };
    }
    std::vector<RecognitionResult> results() const
    {
        std::lock_guard lock(m_mutex);
        return m_results;
    }
    std::vector<core::PlatformError> errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }
    bool hasFinal() const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_results.begin(), m_results.end(), [](const auto &r) { return r.isFinal; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<RecognitionResult> m_results;
    std::vector<core::PlatformError> m_errors;
};

// Partial results first, then exactly one final one, which comes last.
void expectPartialsThenOneFinal(const std::vector<RecognitionResult> &results)
{
    ASSERT_GE(results.size(), 2u);
    EXPECT_FALSE(results.front().isFinal);
    EXPECT_TRUE(results.back().isFinal);
    EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const auto &r) { return r.isFinal; }), 1);
}

std::shared_ptr<RecognitionRequest> feed(const SpokenAudio &audio, AudioFormat format, double trailingSilence, bool end)
{
    auto request = std::make_shared<RecognitionRequest>(RecognitionRequest::Options{});
    for (const auto &buffer : audio.buffers(format, 2048, trailingSilence))
        request->append(buffer);
    if (end)
        request->endAudio();
    return request;
}

struct AnalyzerRun {
    std::vector<AnalyzerResult> results;
};

// Runs the analyzer over the audio, finalizes it and collects every result. The engine decodes at its own pace,
// which on a loaded machine (or under a sanitizer) is far slower than the audio: `patience` is for a hang only.
AnalyzerRun analyze(PocketsphinxSpeech &speech, const SpokenAudio &audio, double trailingSilence,
                    std::chrono::seconds patience = std::chrono::seconds(60))
{
    auto module = std::make_shared<TranscriberModule>(QStringLiteral("en-US"), TranscriberModule::ReportingOptions{true, true});
    auto analyzer = speech.makeAnalyzer(module);
    core::AsyncStream<platform::audio::AudioBufferPtr> input;
    await(analyzer->start(input));
    for (const auto &buffer : audio.buffers(AudioFormat::int16(16000, 1), 1600, trailingSilence))
        input.yield(buffer);
    input.finish();
    AnalyzerRun run;
    await([](std::shared_ptr<Analyzer> analyzer, std::shared_ptr<TranscriberModule> module, AnalyzerRun &run) -> QCoro::Task<void> {
        co_await analyzer->finalizeAndFinishThroughEndOfInput();
        while (auto result = co_await module->results().next())
            run.results.push_back(*result);
    }(analyzer, module, run), patience);
    return run;
}

} // namespace

TEST(PocketsphinxRecognition, AClassicTaskGivesPartialsThenAFinalWhenSpeechTurnsToSilence)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    HandlerLog log;
    // 22,050 Hz, which the request converts.
    const auto request = feed(spoken(22050), AudioFormat::int16(22050, 1), 1.5, false);
    const auto recognizer = speech.makeRecognizer(QStringLiteral("en-US"));
    const auto task = recognizer->recognitionTask(request, log.handler());
    ASSERT_TRUE(runUntil([&] { return log.hasFinal(); }, std::chrono::seconds(60)));
    expectPartialsThenOneFinal(log.results());
    const QString heard = log.results().back().formattedString;
    EXPECT_LE(WordErrors::between(sentence, heard).rate(), wordErrorLimit) << heard.toStdString();
    EXPECT_TRUE(log.errors().empty());
    task->cancel();
}

TEST(PocketsphinxRecognition, WithAGrammarTheFinalTextAtTheEndOfTheAudioIsTheSentence)
{
    PocketsphinxSpeech speech(core::Settings::standard(), {grammar});
    HandlerLog log;
    const auto recognizer = speech.makeRecognizer(QStringLiteral("en-US"));
    // A first task that is cancelled before it runs reports nothing; the engine takes the next one.
    const auto cancelled = std::make_shared<RecognitionRequest>(RecognitionRequest::Options{});
    HandlerLog cancelledLog;
    recognizer->recognitionTask(cancelled, cancelledLog.handler())->cancel();
    for (const auto &buffer : spoken(22050).buffers(AudioFormat::float32(22050, 2), 2048))
        cancelled->append(buffer);

    const auto request = feed(spoken(22050), AudioFormat::float32(22050, 2), 0, true);
    recognizer->recognitionTask(request, log.handler());
    ASSERT_TRUE(runUntil([&] { return log.hasFinal(); }, std::chrono::seconds(60)));
    expectPartialsThenOneFinal(log.results());
    EXPECT_EQ(log.results().back().formattedString, sentence);
    EXPECT_TRUE(cancelledLog.results().empty());
    EXPECT_TRUE(cancelledLog.errors().empty());
}

TEST(PocketsphinxRecognition, AClassicTaskReportsAModelThatCannotBeLoaded)
{
    QTemporaryDir empty;
    core::Settings::standard().setString(PocketsphinxModel::folderSetting, empty.path());
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto recognizer = speech.makeRecognizer(QStringLiteral("en-US"));
    core::Settings::standard().remove(PocketsphinxModel::folderSetting);
    HandlerLog log;
    recognizer->recognitionTask(std::make_shared<RecognitionRequest>(RecognitionRequest::Options{}), log.handler());
    ASSERT_TRUE(runUntil([&] { return !log.errors().empty(); }));
    EXPECT_EQ(log.errors().front().domain(), engineErrorDomain);
    EXPECT_EQ(log.errors().front().code(), static_cast<int>(EngineErrorCode::modelUnavailable));
}

TEST(PocketsphinxRecognition, TheAnalyzerGivesVolatileResultsThenAFinalAndEndsItsResults)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto run = analyze(speech, spoken(16000), 1.5);
    ASSERT_GE(run.results.size(), 2u);
    EXPECT_FALSE(run.results.front().isFinal);
    EXPECT_TRUE(run.results.back().isFinal);
    const QString heard = run.results.back().text;
    EXPECT_LE(WordErrors::between(sentence, heard).rate(), wordErrorLimit) << heard.toStdString();
}

TEST(PocketsphinxRecognition, WithAGrammarTheAnalyzersFinalTextIsTheSentence)
{
    PocketsphinxSpeech speech(core::Settings::standard(), {grammar});
    const auto run = analyze(speech, spoken(16000), 0);
    ASSERT_FALSE(run.results.empty());
    EXPECT_TRUE(run.results.back().isFinal);
    EXPECT_EQ(run.results.back().text, sentence);
}

TEST(PocketsphinxRecognition, ASpeakerWhoGoesOnWithOnlyNaturalSentencePausesGetsLinesOfBoundedLength)
{
    // Half a minute of sentences with the synthesizer's short pauses between them (about 0.4 s), shorter than a
    // pause that ends a line of ordinary length: lines still end, each after at most 15 s of speech (about 45
    // words), not one line at the end of it all.
    const QString paragraph = QStringLiteral(
        "Good morning everyone and thank you for joining the call today. Let us start with the numbers from the "
        "last quarter. Sales went up in every region and the new product did better than we hoped. The team in the "
        "north finished the project two weeks early. We still have some work to do on the support side. Customers "
        "told us that the waiting time on the phone is too long. So we plan to hire more people in the spring. "
        "Next we look at the plans for the coming months. The office will move to the new building in June.");
    const auto audio = SpokenAudio::make(paragraph, 16000);
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto run = analyze(speech, audio, 0, std::chrono::minutes(10));
    QStringList finals;
    for (const auto &result : run.results) {
        if (result.isFinal)
            finals.append(result.text);
    }
    const std::string heard = finals.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(finals.size(), 2) << heard;
    for (const QString &line : finals)
        EXPECT_LE(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 45) << heard;
    EXPECT_LE(WordErrors::between(paragraph, finals.join(QLatin1Char(' '))).rate(), wordErrorLimit) << heard;
}

TEST(PocketsphinxRecognition, ALineCutInSpeechWithoutPausesEndsBetweenTwoWords)
{
    // Forty seconds of sentences joined without a pause, their pauses between phrases taken out too: lines are cut
    // at their longest length wherever the speech is then, mostly inside a word. Each line must end after a whole word and the next begin with the word after
    // it, so the words on either side of every cut are two words spoken one after the other; and no word is lost.
    const QStringList sentences{
        QStringLiteral("Many people want to buy new things for their homes before the winter begins."),
        QStringLiteral("The shop on the main street sells chairs and tables and lamps of every kind."),
        QStringLiteral("Last year the owner opened a second shop in the town next to ours."),
        QStringLiteral("Her son drives the van and brings the furniture to the houses of the buyers."),
        QStringLiteral("On busy days he makes more than twenty trips between the shops and the town."),
        QStringLiteral("In the evening the family counts the money and plans the work for the next day."),
        QStringLiteral("They hope to open a third shop in the city when the children have finished school."),
        QStringLiteral("Most of their customers come back because the prices are fair and the service is good."),
    };
    std::vector<SpokenAudio> parts;
    for (const QString &sentence : sentences)
        parts.push_back(SpokenAudio::make(sentence, 16000));
    const auto speech = SpokenAudio::joined(parts, 0).withoutPauses(0.03);
    PocketsphinxSpeech engine(core::Settings::standard());
    const auto run = analyze(engine, speech, 1.0, std::chrono::minutes(10));
    QStringList finals;
    for (const auto &result : run.results) {
        if (result.isFinal)
            finals.append(result.text);
    }
    const QString spoken = sentences.join(QLatin1Char(' '));
    const std::string heard = finals.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(finals.size(), 2) << heard;
    const QStringList spokenWords = testing_support::comparableWords(spoken);
    // The word after a cut may be heard short of its ending ("finish" for "finished", the whole word having gone to
    // the next line); the word before it must be a whole spoken word.
    const auto spokenOneAfterTheOther = [&](const QString &last, const QString &first) {
        for (qsizetype j = 0; j + 1 < spokenWords.size(); ++j) {
            const QString &next = spokenWords[j + 1];
            if (spokenWords[j] == last && (next == first || (first.size() >= 4 && next.startsWith(first))))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i + 1 < finals.size(); ++i) {
        const QStringList before = testing_support::comparableWords(finals[i]);
        const QStringList after = testing_support::comparableWords(finals[i + 1]);
        ASSERT_FALSE(before.isEmpty() || after.isEmpty()) << heard;
        EXPECT_TRUE(spokenOneAfterTheOther(before.back(), after.front()))
            << "cut " << i + 1 << " between \"" << (before.back() + QLatin1Char(' ') + after.front()).toStdString()
            << "\": " << heard;
    }
    EXPECT_LE(WordErrors::between(spoken, finals.join(QLatin1Char(' '))).rate(), wordErrorLimit) << heard;
}
