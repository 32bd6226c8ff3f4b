// Readiness on this system's own speech and translation layers: pocketsphinx with Debian's US English model,
// and no translation engine.
#include "engine/readiness/TranslationDownloadHost.h"
#include "platform/speech/PocketsphinxModel.h"
#include "platform/translation/LinuxService.h"

#include "ReadinessFixture.h"
#include "support/speech/SystemSpeech.h"

#include <QTemporaryDir>

using namespace testing_support;

namespace {

// Stands apart from ReadinessTest, whose members are fakes: here the store gets the system's
// speech environment and the Linux translation service. There is no scripted clock or gate, so the
// tests await each operation to its end.
class ReadinessOnLinuxTest : public ::testing::Test {
protected:
    ~ReadinessOnLinuxTest() override
    {
        // The store goes first, while the settings it was given still hold this test's values.
        readiness.reset();
        // The settings belong to the whole test program. A key left behind would reach later
        // tests, for example a model folder that points to a deleted temporary directory.
        for (const char *key : {Readiness::classicSpeechKey, SpeechEnvironment::forceClassicSpeechKey,
                                platform::speech::PocketsphinxModel::folderSetting})
            core::Settings::standard().remove(QString::fromLatin1(key));
    }

    Readiness &make()
    {
        // Builds a new environment with each store, so tests write their settings before calling
        // this. A second call replaces the store but keeps the settings and the log watch.
        readiness = std::make_unique<Readiness>(service, speech.environment(), core::Settings::standard());
        return *readiness;
    }
    QStringList logLines() const { return watch.lines(QStringLiteral("readiness")); }

    SystemSpeech speech;
    std::shared_ptr<platform::translation::LinuxService> service = std::make_shared<platform::translation::LinuxService>();
    LogWatch watch;
    std::unique_ptr<Readiness> readiness;
};

} // namespace

TEST_F(ReadinessOnLinuxTest, EnglishAloneIsReady)
{
    make();
    // Source and target are the same, so no pair is required and the missing translation engine
    // does not matter.
    await(readiness->refresh(en, en, AudioSource::system));
    EXPECT_TRUE(readiness->allReady());
    EXPECT_EQ(readiness->requirementLines(), QStringList{"Requirement speech en: ready"});
    EXPECT_TRUE(readiness->serverRecognitionLanguages().isEmpty());
}

TEST_F(ReadinessOnLinuxTest, JapaneseChineseAndEveryPairAreUnsupported)
{
    make();
    await(readiness->refresh(ja, en, AudioSource::system));
    EXPECT_EQ(readiness->requirementLines(),
              (QStringList{"Requirement speech ja: unsupported", "Requirement translation ja->en: unsupported"}));
    EXPECT_EQ(logLines(), (QStringList{"INFO speech ja: unsupported", "INFO translation ja->en: unsupported"}));

    // Listening to both sources adds the target language's speech, so English appears as a ready
    // item between two unsupported ones.
    await(readiness->refresh(zh, en, AudioSource::both));
    EXPECT_EQ(readiness->requirementLines(),
              (QStringList{"Requirement speech zh: unsupported", "Requirement speech en: ready",
                           "Requirement translation zh->en: unsupported"}));
    for (const AppLanguage source : AppLanguage::allCases()) {
        for (const AppLanguage target : AppLanguage::allCases()) {
            if (source != target) {
                // check() answers for a kind outside the current requirements too; most of these
                // pairs have no item in the store.
                EXPECT_EQ(await(readiness->check(Kind::translation(source, target))), State::unsupported());
            }
        }
    }
}

TEST_F(ReadinessOnLinuxTest, ATranslationDownloadEndsThroughTheHost)
{
    make();
    // Even with no engine to prepare anything, the host has to end the wait, or the await below
    // would not return. The final check then gives unsupported.
    const TranslationDownloadHost host(*readiness, service);
    await(readiness->download(Kind::translation(ja, en)));
    EXPECT_FALSE(readiness->hasTranslationWaiter());
    EXPECT_EQ(logLines().last(), "INFO download finished: translation ja->en -> unsupported");
}

TEST_F(ReadinessOnLinuxTest, TheClassicSwitchPutsEnglishOnTheClassicRecognizer)
{
    // Must be stored before make(), which builds the speech environment.
    core::Settings::standard().setBool(QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey), true);
    make();
    await(readiness->refresh(en, en, AudioSource::system));
    // The model is installed, as the diagnostics below show, but with the switch on it does not
    // count. English needs a download until it has joined the classic set.
    EXPECT_EQ(readiness->currentState(Kind::speech(en)), State::needsDownload());

    await(readiness->downloadAll());
    EXPECT_TRUE(readiness->allReady());
    EXPECT_EQ(readiness->classicSpeech(), std::set<AppLanguage>{en});
    // The first line, written by the refresh, is skipped. The download installs nothing: it finds
    // the classic recognizer available, puts English into the classic set and ends as ready.
    EXPECT_EQ(logLines().mid(1),
              (QStringList{"INFO download requested: speech en",
                           "WARN speech en diagnostics: supportedLocale=en-US assetStatus=installed installed=[en-US] "
                           "reserved=[en-US] max=1 classicAvailable=true classicOnDevice=true",
                           "WARN speech en: model not installable, using classic recognizer (onDevice=true)",
                           "INFO download finished: speech en -> ready"}));

    // From now on the classic set keeps English ready, and its recognizer stays on the device.
    make();
    // The new store has run no download. It finds English in the stored classic set, so the
    // refresh alone makes it ready.
    await(readiness->refresh(en, en, AudioSource::microphone));
    EXPECT_TRUE(readiness->allReady());
    EXPECT_TRUE(readiness->serverRecognitionLanguages().isEmpty());
}

TEST_F(ReadinessOnLinuxTest, AMissingModelCannotBeDownloadedHere)
{
    // An existing but empty folder stands for a model that is not there. It must live until the
    // end of the test, since the setting points to it.
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    core::Settings::standard().setString(QString::fromLatin1(platform::speech::PocketsphinxModel::folderSetting), empty.path());
    make();
    await(readiness->refresh(en, en, AudioSource::system));
    EXPECT_EQ(readiness->currentState(Kind::speech(en)), State::needsDownload());

    // The classic recognizer is not available without the model either (classicAvailable=false
    // below), so there is no fallback and the download ends as failed.
    await(readiness->download(Kind::speech(en)));
    const auto state = readiness->currentState(Kind::speech(en));
    ASSERT_TRUE(state && state->is(State::Case::failed)) << state->text().toStdString();
    EXPECT_TRUE(state->message().contains(QStringLiteral("pocketsphinx-en-us")));
    const QStringList lines = logLines();
    // Asserted because the lines are indexed next: the refresh's state, the request, the error,
    // the diagnostics and the finish.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ERROR speech download failed for en: Error Domain=")));
    EXPECT_EQ(lines[3], "WARN speech en diagnostics: supportedLocale=en-US assetStatus=supported installed=[] "
                        "reserved=[] max=1 classicAvailable=false classicOnDevice=true");
    EXPECT_EQ(lines[4], "INFO download finished: speech en -> " + state->text());
}
