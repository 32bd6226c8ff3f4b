/*
 * Exercises the speech service with the default settings and again with the model folder pointed
 * at an empty folder. Each test builds its own PocketsphinxSpeech on the shared standard settings,
 * asks it for locales, recognizers, analyzers or assets, and uses await to turn each asynchronous
 * call into a plain value or exception. The folder setting must be written before a test body
 * builds the service and removed afterwards, because the settings outlive a single test.
 */
#include "core/Settings.h"
#include "platform/speech/PocketsphinxModel.h"
#include "platform/speech/PocketsphinxSpeech.h"
#include "platform/speech/SpeechEngineError.h"

#include "support/EventLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::speech;
using testing_support::await;

namespace {

std::shared_ptr<TranscriberModule> moduleFor(const QString &locale)
{
    return std::make_shared<TranscriberModule>(locale, TranscriberModule::ReportingOptions{true, true});
}

// Points the model folder at an empty folder for the life of the fixture.
class MissingModel : public ::testing::Test {
protected:
    void SetUp() override { core::Settings::standard().setString(PocketsphinxModel::folderSetting, m_dir.path()); }
    // The settings object is shared by the whole process, so a path left behind would send later
    // tests to a folder that is gone.
    void TearDown() override { core::Settings::standard().remove(PocketsphinxModel::folderSetting); }
    // Deleted with the fixture, after TearDown has run, so the setting does not outlast the folder
    // it names.
    QTemporaryDir m_dir;
};

} // namespace

TEST(PocketsphinxSpeech, OnlyUsEnglishHasAnInstalledModel)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    EXPECT_EQ(await(speech.requestAuthorization()), AuthorizationStatus::authorized);
    EXPECT_EQ(await(speech.supportedLocale(QStringLiteral("en-US"))), QStringLiteral("en-US"));
    // Either separator is accepted, but the answer comes back in the hyphen form.
    EXPECT_EQ(await(speech.supportedLocale(QStringLiteral("en_US"))), QStringLiteral("en-US"));
    for (const auto *unsupported : {"ja-JP", "zh-CN", "en-GB"}) {
        SCOPED_TRACE(unsupported);
        EXPECT_FALSE(await(speech.supportedLocale(QString::fromLatin1(unsupported))));
        // A locale without support gives no recognizer at all, unlike en-US with its model
        // missing, which gives one that reports itself unavailable.
        EXPECT_EQ(speech.makeRecognizer(QString::fromLatin1(unsupported)), nullptr);
        EXPECT_EQ(await(speech.status(moduleFor(QString::fromLatin1(unsupported)))), AssetStatus::unsupported);
        EXPECT_FALSE(await(speech.bestAvailableAudioFormat(moduleFor(QString::fromLatin1(unsupported)))));
        // Asking to install has three outcomes: it throws for an unsupported locale, gives null
        // when the model is installed, and gives a request when the model is missing.
        EXPECT_THROW(await(speech.assetInstallationRequest(moduleFor(QString::fromLatin1(unsupported)))), core::PlatformError);
    }

    const auto recognizer = speech.makeRecognizer(QStringLiteral("en-US"));
    ASSERT_TRUE(recognizer);
    EXPECT_TRUE(recognizer->isAvailable());
    EXPECT_TRUE(recognizer->supportsOnDeviceRecognition());
    const auto english = moduleFor(QStringLiteral("en-US"));
    EXPECT_EQ(await(speech.status(english)), AssetStatus::installed);
    EXPECT_EQ(await(speech.assetInstallationRequest(english)), nullptr);
    EXPECT_EQ(await(speech.installedLocales()), QStringList{QStringLiteral("en-US")});
    EXPECT_EQ(await(speech.bestAvailableAudioFormat(english)), platform::audio::AudioFormat::int16(16000, 1));
    // The installed model holds its reservation and cannot be given back.
    EXPECT_EQ(await(speech.reservedLocales()), QStringList{QStringLiteral("en-US")});
    EXPECT_EQ(speech.maximumReservedLocales(), 1);
    EXPECT_FALSE(await(speech.release(QStringLiteral("en-US"))));
}

TEST_F(MissingModel, TheRecognizerExistsButIsUnavailableAndTheInstallationSaysWhatToDo)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto recognizer = speech.makeRecognizer(QStringLiteral("en-US"));
    ASSERT_TRUE(recognizer);
    EXPECT_FALSE(recognizer->isAvailable());

    const auto english = moduleFor(QStringLiteral("en-US"));
    // Here "supported" means the locale is known but its model is not in place.
    EXPECT_EQ(await(speech.status(english)), AssetStatus::supported);
    EXPECT_TRUE(await(speech.installedLocales()).isEmpty());
    EXPECT_TRUE(await(speech.reservedLocales()).isEmpty());
    const auto request = await(speech.assetInstallationRequest(english));
    ASSERT_TRUE(request);
    try {
        await(request->downloadAndInstall());
        FAIL() << "the installation cannot succeed here";
    } catch (const core::PlatformError &error) {
        EXPECT_EQ(error.code(), static_cast<int>(EngineErrorCode::notInstallable));
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("cannot be downloaded")));
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("pocketsphinx-en-us")));
    }
    // The failed installation leaves the status as it was.
    EXPECT_EQ(await(speech.status(english)), AssetStatus::supported);
}

TEST_F(MissingModel, AnAnalyzerStartFailsWhenTheModelCannotBeLoaded)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto english = moduleFor(QStringLiteral("en-US"));
    // Making the analyzer works without a model; the failure appears only at start.
    const auto analyzer = speech.makeAnalyzer(english);
    // Nothing is ever put into this stream, so start has to fail without waiting for audio.
    core::AsyncStream<platform::audio::AudioBufferPtr> input;
    try {
        await(analyzer->start(input));
        FAIL() << "the start must fail";
    } catch (const core::PlatformError &error) {
        EXPECT_EQ(error.domain(), engineErrorDomain);
        EXPECT_EQ(error.code(), static_cast<int>(EngineErrorCode::modelUnavailable));
    }
    // The results end with the same failure.
    EXPECT_THROW(await([](core::AsyncStream<AnalyzerResult> results) -> QCoro::Task<void> {
                     // Reads to the end of the stream: a normal end would leave the loop quietly
                     // and fail the expectation. The lambda captures nothing and takes the stream
                     // as a parameter, which the coroutine keeps for itself while suspended.
                     while (co_await results.next()) {
                     }
                 }(english->results())),
                 core::PlatformError);
}
