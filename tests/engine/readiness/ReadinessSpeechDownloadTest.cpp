/*
 * Follows the download of the English speech model through the fake analyzer, the classic
 * recognizer and the manual clock. A download makes room among the reserved locales if needed,
 * installs the model while polling its progress, and checks again. If the model is still missing,
 * it writes a diagnostics line and turns to the classic recognizer, remembering the language in
 * the settings, or ends as failed when there is none. The tests script the fakes first, then call
 * prepare() to build and refresh the store, and start the download last.
 */
#include "ReadinessFixture.h"

#include "core/AppError.h"

#include <QJsonArray>

using namespace testing_support;

namespace {

const Kind english = Kind::speech(en);
const QString diagnostics = QStringLiteral("WARN speech en diagnostics: ");

// The quotes in the message show how it is written: the error line prints them as they are, while
// the text of a failed state puts a backslash before them.
std::exception_ptr diskFull()
{
    return std::make_exception_ptr(core::PlatformError(QStringLiteral("fake.speech"), 7, QStringLiteral("disk \"full\"")));
}

} // namespace

// English on a system with the analyzer, its model known to the inventory but not installed.
class ReadinessSpeechDownloadTest : public ReadinessTest {
protected:
    Readiness &prepare(bool analyzerSystem = true)
    {
        make(analyzerSystem);
        // English to English makes the English model the only requirement, so there is one item to
        // follow.
        await(readiness->refresh(en, en, AudioSource::system));
        return *readiness;
    }

    // Every state the English item takes from now on, with the clock's time in seconds since then.
    void recordStates()
    {
        const auto start = speech.clock.monotonic();
        // Bound to the store that exists now; one made by a later prepare() is not recorded. The
        // English item must exist, because its state is read at every notification.
        QObject::connect(readiness.get(), &Readiness::itemsChanged, [this, start] {
            states.push_back(*readiness->currentState(english));
            times.push_back(std::chrono::duration<double>(speech.clock.monotonic() - start).count());
        });
    }

    std::vector<State> states;
    std::vector<double> times;
};

TEST_F(ReadinessSpeechDownloadTest, TheInstallationReportsItsProgressEveryFifthOfASecond)
{
    // The fake does not finish installations at once here, so the test decides when the progress
    // moves and when the request ends.
    scriptModel(en, Model::supported);
    prepare();
    ASSERT_EQ(readiness->currentState(english), State::needsDownload());
    recordStates();

    auto download = begin([&] { return readiness->download(english); });
    ASSERT_EQ(installations().size(), 1u);
    const auto request = installations()[0];
    request->setProgress(1, 4);
    speech.clock.advanceSeconds(0.19);
    // Both were set at time 0: downloading without a fraction, then with the fraction 0.0 once the
    // installation runs. The 1/4 set above waits for the first tick.
    EXPECT_EQ(states.size(), 2u) << "no update before 0.2 s";
    speech.clock.advanceSeconds(0.01);
    // The tick at 0.2 s has just read 1/4 as 0.25. This value is picked up by the next one, at 0.4
    // s, as 0.75.
    request->setProgress(3, 4);
    speech.clock.advanceSeconds(0.2);
    // Returned: the last progress is logged, and the fraction no longer moves.
    request->setProgress(4, 4);
    // Finishes at 0.4 s, before another tick, so 4/4 reaches the log but never becomes a state.
    request->finish();
    drainEvents();
    // Would set off any polling that had outlived the installation; the recorded states show that
    // nothing more arrives.
    speech.clock.advanceSeconds(1.0);

    EXPECT_TRUE(download.isFinished());
    EXPECT_EQ(states, (std::vector<State>{State::downloading(), State::downloading(0.0), State::downloading(0.25),
                                          State::downloading(0.75), State::ready()}));
    EXPECT_EQ(times, (std::vector<double>{0.0, 0.0, 0.2, 0.4, 0.4}));
    EXPECT_EQ(speech.clock.pendingTimers(), 0u);
    EXPECT_EQ(logLines().mid(1), (QStringList{"INFO download requested: speech en",
                                              "INFO speech en install returned, progress 4/4",
                                              "INFO download finished: speech en -> ready"}));
}

TEST_F(ReadinessSpeechDownloadTest, AModelThatStaysMissingFailsOrFallsBackToTheClassicRecognizer)
{
    const QString didNotFinish =
        QStringLiteral("The download did not finish. Check the network connection and try again.");
    const QString failedLine = QStringLiteral("ERROR speech download failed for en: Error Domain=fake.speech Code=7 \"disk \"full\"\"");
    // Either asking for the installation request fails, or the started request does, or the
    // setting turns the analyzer off, or the analyzer knows no English model.
    enum class Script { queryFails, installFails, forceClassic, noAnalyzerModel };
    // With a classic recognizer the result is ready, whatever went wrong before. Without one it is
    // failed, with the error's own message if there was an error and the general sentence
    // otherwise.
    const struct {
        const char *name;
        Script script;
        Classic classic;
        State expected;
        QStringList log; // after "download requested", with the diagnostics line shortened to its prefix
    } cases[] = {
        {"request fails, no classic", Script::queryFails, Classic::missing, State::failed(QStringLiteral("disk \"full\"")),
         {failedLine, diagnostics, "INFO download finished: speech en -> failed(\"disk \\\"full\\\"\")"}},
        {"request fails, classic stands in", Script::queryFails, Classic::onServers, State::ready(),
         {failedLine, diagnostics, "WARN speech en: model not installable, using classic recognizer (onDevice=false)",
          "INFO download finished: speech en -> ready"}},
        {"installation fails, no classic", Script::installFails, Classic::unavailable, State::failed(QStringLiteral("disk \"full\"")),
         {failedLine, diagnostics, "INFO download finished: speech en -> failed(\"disk \\\"full\\\"\")"}},
        {"switched to classic, classic stands in", Script::forceClassic, Classic::onDevice, State::ready(),
         {diagnostics, "WARN speech en: model not installable, using classic recognizer (onDevice=true)",
          "INFO download finished: speech en -> ready"}},
        {"switched to classic, no classic", Script::forceClassic, Classic::missing, State::failed(didNotFinish),
         {diagnostics, "INFO download finished: speech en -> failed(\"" + didNotFinish + "\")"}},
        {"no analyzer model, classic stands in", Script::noAnalyzerModel, Classic::onServers, State::ready(),
         {diagnostics, "WARN speech en: model not installable, using classic recognizer (onDevice=false)",
          "INFO download finished: speech en -> ready"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the models, the query error and the requests of the previous case.
        speech.analyzer = FakeAnalyzerService();
        core::Settings::standard().remove(QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey));
        // An earlier case may have put English into the classic set, and the refresh would then
        // find it ready without any download.
        storeClassic({});
        if (c.script != Script::noAnalyzerModel)
            scriptModel(en, Model::supported);
        if (c.script == Script::queryFails)
            speech.analyzer.installationQueryError = diskFull();
        if (c.script == Script::forceClassic)
            forceClassicSpeech();
        scriptClassic(en, c.classic);
        prepare();
        const LogWatch caseLog;

        auto download = begin([&] { return readiness->download(english); });
        // The one script in which a request gets started. It has to be ended by hand, or the
        // download would go on waiting.
        if (c.script == Script::installFails)
            installations().at(0)->finish(diskFull());
        drainEvents();

        ASSERT_TRUE(download.isFinished());
        EXPECT_EQ(readiness->currentState(english), c.expected);
        // No case gets its model installed, so ready can only mean the fallback. The language must
        // then be both in the store's classic set and in the settings.
        const bool fellBack = c.expected == State::ready();
        EXPECT_EQ(readiness->classicSpeech().contains(en), fellBack);
        EXPECT_EQ(storedClassic().toArray().contains(QStringLiteral("en")), fellBack);
        EXPECT_EQ(installations().size(), c.script == Script::installFails ? 1u : 0u);
        // The watch began after the refresh, so the first line is "download requested", which the
        // table leaves out.
        QStringList lines = caseLog.lines(QStringLiteral("readiness")).mid(1);
        for (QString &line : lines) {
            if (line.startsWith(diagnostics))
                line = diagnostics;
        }
        EXPECT_EQ(lines, c.log);
    }
}

TEST_F(ReadinessSpeechDownloadTest, TheDiagnosticsLineTellsWhatTheInventoryHolds)
{
    // The locales are printed in sorted order, though zh-CN is registered first below. Without an
    // English model the supported locale is none and the asset status is left out altogether.
    const struct {
        const char *name;
        bool analyzerModel;
        QString expected;
    } cases[] = {
        {"model known", true,
         "supportedLocale=en-US assetStatus=supported installed=[ja-JP,zh-CN] reserved=[ja-JP,zh-CN] max=2 "
         "classicAvailable=false classicOnDevice=false"},
        {"no model", false,
         "supportedLocale=none installed=[ja-JP,zh-CN] reserved=[ja-JP,zh-CN] max=2 classicAvailable=true "
         "classicOnDevice=false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        speech.analyzer = FakeAnalyzerService();
        speech.analyzer.setSupported(QStringLiteral("zh-CN"), QStringLiteral("zh-CN"), true);
        speech.analyzer.setSupported(QStringLiteral("ja-JP"), QStringLiteral("ja-JP"), true);
        speech.analyzer.reserved = {QStringLiteral("zh-CN"), QStringLiteral("ja-JP")};
        speech.analyzer.maximumReserved = 2;
        if (c.analyzerModel)
            scriptModel(en, Model::supported);
        scriptClassic(en, c.analyzerModel ? Classic::missing : Classic::onServers);
        // Turning the analyzer off for recognition keeps the model from being installed, so the
        // download reaches the diagnostics in both cases. The inventory is still read for the
        // line.
        forceClassicSpeech();
        prepare();
        const LogWatch caseLog;
        await(readiness->download(english));
        EXPECT_TRUE(caseLog.lines(QStringLiteral("readiness")).contains(diagnostics + c.expected));
    }
}

TEST_F(ReadinessSpeechDownloadTest, WithoutTheAnalyzerTheCheckAloneDecides)
{
    const struct {
        Classic classic;
        State expected;
    } cases[] = {
        {Classic::onServers, State::ready()},
        {Classic::missing, State::unsupported()},
    };
    // Without the analyzer this model must not matter: no installation is started for it.
    scriptModel(en, Model::supported);
    for (const auto &c : cases) {
        scriptClassic(en, c.classic);
        storeClassic({});
        prepare(false);
        const LogWatch caseLog;
        await(readiness->download(english));
        EXPECT_EQ(readiness->currentState(english), c.expected);
        // After the request comes the finish at once, with no diagnostics or fallback line. A
        // missing recognizer gives unsupported here, not failed.
        EXPECT_EQ(caseLog.lines(QStringLiteral("readiness")).mid(1),
                  QStringList{"INFO download finished: speech en -> " + c.expected.text()});
    }
    EXPECT_TRUE(installations().empty());
}

TEST_F(ReadinessSpeechDownloadTest, AFullInventoryGivesBackALocaleOfAnotherApplication)
{
    const QString jaJP = QStringLiteral("ja-JP"), frFR = QStringLiteral("fr-FR"), deDE = QStringLiteral("de-DE"),
                  enUS = QStringLiteral("en-US");
    // In the third row all three places are taken. Japanese is one of our own languages and is
    // passed over, fr-FR refuses, and de-DE, having no scripted answer, is released. In the second
    // row the inventory is full too, but English already holds a place, so nothing is released.
    const struct {
        const char *name;
        QStringList reserved;
        int maximum;
        std::map<QString, bool> answers;
        QStringList releases;
        QStringList log;
    } cases[] = {
        {"room left", {frFR}, 2, {}, {}, {}},
        {"already reserved", {enUS, frFR}, 2, {}, {}, {}},
        {"the first refuses", {jaJP, frFR, deDE}, 3, {{frFR, false}}, {frFR, deDE},
         {"INFO speech reservations full, released fr-FR: false", "INFO speech reservations full, released de-DE: true"}},
        {"every other one refuses", {frFR, jaJP}, 2, {{frFR, false}}, {frFR},
         {"INFO speech reservations full, released fr-FR: false", "WARN speech reservations full and nothing to release"}},
        {"only our own", {jaJP}, 1, {}, {}, {"WARN speech reservations full and nothing to release"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The release requests and installations counted below start from nothing in each case.
        speech.analyzer = FakeAnalyzerService();
        scriptModel(ja, Model::installed);
        scriptModel(en, Model::supported);
        speech.analyzer.installationsFinishAtOnce = true;
        speech.analyzer.reserved = c.reserved;
        speech.analyzer.maximumReserved = c.maximum;
        speech.analyzer.releaseAnswers = c.answers;
        prepare();
        const LogWatch caseLog;
        await(readiness->download(english));

        EXPECT_EQ(speech.analyzer.releaseRequests, c.releases);
        // Keeps the lines about reservations and leaves out those of the download itself.
        EXPECT_EQ(caseLog.lines(QStringLiteral("readiness")).filter(QStringLiteral("reservations")), c.log);
        EXPECT_EQ(installations().size(), 1u) << "installed in any case";
        EXPECT_EQ(readiness->currentState(english), State::ready());
    }
}
