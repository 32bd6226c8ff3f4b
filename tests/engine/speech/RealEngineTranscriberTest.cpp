// The front with each back end on the real engine, fed a sentence spoken by festival at a capture's rate (which
// the front converts), as capture would hand it over. The final text must be close to the sentence with the
// generic language model (its word error rate within the recognition tests' limit), and exactly it with a grammar.
#include "core/Settings.h"
#include "engine/speech/LiveTranscriber.h"

#include "platform/speech/PocketsphinxSpeech.h"

#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/speech/FakeSpeech.h"
#include "support/speech/SpokenAudio.h"
#include "support/speech/WordErrorRate.h"

#include <gtest/gtest.h>

using namespace testing_support;
using platform::audio::AudioFormat;
using platform::speech::PocketsphinxSpeech;
using Update = LiveTranscriber::Update;

namespace {

const QString sentence = QStringLiteral("the bakery on the corner sells fresh bread every morning");
const QString grammar = QStringLiteral("#JSGF V1.0;\ngrammar test;\npublic <sentence> = ") + sentence + QStringLiteral(";\n");

struct Transcript {
    std::vector<Update> updates;
    bool ended = false;
};

// Speaks the sentence into a started front (followed by silence), waits for its first final update, stops it
// and collects everything the stream gave.
Transcript transcribe(bool analyzerSystem, const QString &grammarSource)
{
    static const SpokenAudio spoken = SpokenAudio::make(sentence, 22050);
    PocketsphinxSpeech speech(core::Settings::standard(), {grammarSource});
    ManualClock clock; // the segment and silence timers stay still: every update comes from the engine
    const SpeechEnvironment env{&speech, &speech, &clock, platform::Capabilities{analyzerSystem, true}};
    LiveTranscriber front(AppLanguage::english, env);
    const auto stream = await(front.start());
    EXPECT_EQ(front.hasAnalyzer(), analyzerSystem);
    for (const auto &buffer : spoken.buffers(AudioFormat::float32(22050, 1), 2048, 1.5))
        front.append(buffer);
    Transcript run;
    const auto collect = [&] {
        while (auto update = stream.tryNext())
            run.updates.push_back(*update);
    };
    const bool finalCame = runUntil([&] {
        collect();
        return std::any_of(run.updates.begin(), run.updates.end(), [](const Update &u) { return u.isFinal; });
    }, std::chrono::seconds(60));
    EXPECT_TRUE(finalCame);
    await(front.stop());
    drainEvents();
    collect();
    run.ended = hasEnded(stream);
    return run;
}

void expectPartialsThenFinal(const Transcript &run)
{
    ASSERT_GE(run.updates.size(), 2u);
    EXPECT_FALSE(run.updates.front().isFinal);
    const auto firstFinal = std::find_if(run.updates.begin(), run.updates.end(), [](const Update &u) { return u.isFinal; });
    ASSERT_NE(firstFinal, run.updates.end());
    EXPECT_FALSE(firstFinal->text.isEmpty());
    EXPECT_TRUE(run.ended);
}

// The final texts joined: what the front made of the sentence.
QString finalText(const Transcript &run)
{
    QStringList finals;
    for (const auto &update : run.updates) {
        if (update.isFinal)
            finals.append(update.text);
    }
    return finals.join(QLatin1Char(' '));
}

} // namespace

TEST(RealEngineTranscriber, EachBackEndGivesPartialsThenAFinalUpdateWithTheWordsSpoken)
{
    for (const bool analyzer : {false, true}) {
        SCOPED_TRACE(analyzer ? "analyzer" : "classic");
        const Transcript run = transcribe(analyzer, {});
        expectPartialsThenFinal(run);
        const QString heard = finalText(run);
        EXPECT_LE(WordErrors::between(sentence, heard).rate(), wordErrorLimit) << heard.toStdString();
    }
}

TEST(RealEngineTranscriber, WithAGrammarEachBackEndsFinalTextIsTheSentence)
{
    for (const bool analyzer : {false, true}) {
        SCOPED_TRACE(analyzer ? "analyzer" : "classic");
        const Transcript run = transcribe(analyzer, grammar);
        expectPartialsThenFinal(run);
        std::vector<QString> finals;
        for (const auto &update : run.updates) {
            if (update.isFinal)
                finals.push_back(update.text);
        }
        EXPECT_EQ(finals, std::vector<QString>{sentence});
    }
}
