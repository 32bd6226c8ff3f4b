/*
 * Checks how Readiness judges whether speech recognition and translation can be used for a
 * language, with scripted fakes in place of the system's services. A test scripts the fakes and
 * the stored settings, builds the object with make(), awaits a check or a refresh, and compares
 * the answer. Where the classic set matters, the saved setting and the change signal are compared
 * too. That set is loaded from the settings in make(), so it has to be stored before. Fakes and
 * settings outlive a table row, so rows reset what an earlier one may have left.
 */
#include "ReadinessFixture.h"

#include <QJsonArray>

using namespace testing_support;
using Availability = platform::translation::Availability;

namespace {

// Builds the value as the settings hold it. JSON arrays compare in order, so the expected values
// also fix the order in which codes are saved.
QJsonValue codes(std::initializer_list<const char *> list)
{
    QJsonArray array;
    for (const char *code : list)
        array.append(QString::fromLatin1(code));
    return array;
}

} // namespace

// An installed analyzer model gives ready unless classic speech is forced, and takes the language
// out of the classic set. Otherwise a usable classic recognizer gives ready if the language is in
// the set. Failing that, an analyzer model to download or a usable classic recognizer gives
// needsDownload, and with neither the language is unsupported.
TEST_F(ReadinessTest, SpeechCheckOnAnAnalyzerSystemFollowsTheDecisionTable)
{
    enum class Analyzer { none, supported, installed };
    const struct {
        const char *name;
        Analyzer analyzer;
        Classic classic;
        bool inClassicSet;
        bool forceClassic;
        State expected;
        QJsonValue storedAfter; // the stored classic set, which starts as ["en", "zh"] or ["zh"]
    } cases[] = {
        {"analyzer preferred, in the set", Analyzer::installed, Classic::onDevice, true, false, State::ready(), codes({"zh"})},
        {"analyzer preferred, no classic", Analyzer::installed, Classic::missing, false, false, State::ready(), codes({"zh"})},
        {"switched to classic, in the set", Analyzer::installed, Classic::onServers, true, true, State::ready(), codes({"en", "zh"})},
        {"classic available, in the set", Analyzer::supported, Classic::onDevice, true, false, State::ready(), codes({"en", "zh"})},
        {"classic available, not in the set", Analyzer::supported, Classic::onDevice, false, false, State::needsDownload(), codes({"zh"})},
        {"classic available, no analyzer model", Analyzer::none, Classic::onServers, false, false, State::needsDownload(), codes({"zh"})},
        {"classic unavailable, analyzer model", Analyzer::supported, Classic::unavailable, true, false, State::needsDownload(), codes({"en", "zh"})},
        {"no classic, analyzer model", Analyzer::supported, Classic::missing, false, false, State::needsDownload(), codes({"zh"})},
        {"no classic, no analyzer model", Analyzer::none, Classic::missing, true, false, State::unsupported(), codes({"en", "zh"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row, since "no model" is expressed by scripting nothing. A model
        // left from the row before would turn Analyzer::none into something else.
        speech.analyzer = FakeAnalyzerService();
        if (c.analyzer != Analyzer::none)
            scriptModel(en, c.analyzer == Analyzer::installed ? Model::installed : Model::supported);
        scriptClassic(en, c.classic);
        storeClassic(c.inClassicSet ? QStringList{"en", "zh"} : QStringList{"zh"});
        // The override lives in the settings and would stay on for the rows after the one that
        // sets it, so the others remove it.
        if (c.forceClassic)
            forceClassicSpeech();
        else
            core::Settings::standard().remove(QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey));
        make();
        // Created after make(), so it counts what the check does and not the loading.
        const SignalCount classicChanges(*readiness, &Readiness::classicSpeechChanged);

        EXPECT_EQ(await(readiness->check(Kind::speech(en))), c.expected);
        EXPECT_EQ(storedClassic(), c.storedAfter);
        // Starting from ["en", "zh"] and ending at ["zh"] is a removal and signals once. The
        // second row also ends at ["zh"] but started there, so it signals nothing.
        const bool removed = c.inClassicSet && c.storedAfter == codes({"zh"});
        EXPECT_EQ(classicChanges(), removed ? 1 : 0);
        EXPECT_EQ(readiness->classicSpeech().contains(en), c.storedAfter == codes({"en", "zh"}));
    }
}

// With no analyzer there is nothing to download. A usable recognizer gives ready and adds the
// language to the set, a missing one gives unsupported, and one that is there but not usable now
// gives a failure the user can retry. The last two leave the set alone.
TEST_F(ReadinessTest, SpeechCheckWithoutTheAnalyzerFollowsTheClassicRecognizer)
{
    const QString unavailableText =
        QStringLiteral("Speech recognition for %1 is not available right now. Check the network connection and try again.")
            .arg(zh.displayName());
    const struct {
        const char *name;
        Classic classic;
        QStringList storedBefore;
        State expected;
        QJsonValue storedAfter;
    } cases[] = {
        {"available, in the set", Classic::onServers, {"zh", "ja"}, State::ready(), codes({"zh", "ja"})},
        {"available, joins the set", Classic::onDevice, {"ja"}, State::ready(), codes({"ja", "zh"})},
        {"no recognizer", Classic::missing, {"zh", "ja"}, State::unsupported(), codes({"zh", "ja"})},
        {"recognizer unavailable", Classic::unavailable, {"ja"}, State::failed(unavailableText), codes({"ja"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scriptModel(zh, Model::installed); // never asked on this system
        scriptClassic(zh, c.classic);
        storeClassic(c.storedBefore);
        make(false);
        const SignalCount classicChanges(*readiness, &Readiness::classicSpeechChanged);

        EXPECT_EQ(await(readiness->check(Kind::speech(zh))), c.expected);
        EXPECT_EQ(storedClassic(), c.storedAfter);
        // The first row keeps ["zh", "ja"] exactly as stored. A save would have sorted it to
        // ["ja", "zh"], so this also shows that an unchanged set is not written back.
        EXPECT_EQ(classicChanges(), c.storedAfter == QJsonValue(QJsonArray::fromStringList(c.storedBefore)) ? 0 : 1);
    }
}

// Adding a language writes the whole set again in order: ["zh", "ja"] with "en" becomes ["en",
// "ja", "zh"], not the old array with a code at its end.
TEST_F(ReadinessTest, AnInsertedLanguageIsStoredInCodeOrder)
{
    storeClassic({"zh", "ja"});
    scriptClassic(en, Classic::onDevice);
    make(false);
    EXPECT_EQ(await(readiness->check(Kind::speech(en))), State::ready());
    EXPECT_EQ(storedClassic(), codes({"en", "ja", "zh"}));
}

TEST_F(ReadinessTest, TranslationCheckMapsTheAvailability)
{
    make();
    const struct {
        Availability availability;
        State expected;
    } cases[] = {
        {Availability::installed, State::ready()},
        {Availability::supported, State::needsDownload()},
        {Availability::unsupported, State::unsupported()},
    };
    // The same object is asked about the same pair three times, so an answer remembered from the
    // first row would fail the second.
    for (const auto &c : cases) {
        translation->setAvailability(QStringLiteral("zh-Hans"), QStringLiteral("ja"), c.availability);
        EXPECT_EQ(await(readiness->check(Kind::translation(zh, ja))), c.expected);
    }
}

TEST_F(ReadinessTest, ACheckWhoseQueryFailsReportsAFailure)
{
    make();
    translation->failStatus(std::make_exception_ptr(
        core::PlatformError(QStringLiteral("fake.translation"), 9, QStringLiteral("The service is not running."))));
    // The error's message becomes the text of the failure as it is. Its domain and number do not
    // appear.
    EXPECT_EQ(await(readiness->check(Kind::translation(ja, en))), State::failed(QStringLiteral("The service is not running.")));
}

// Codes must match exactly: "EN" is passed over like "xx", while "ja" beside them is kept. One
// element that is not a string rejects the whole array, even with a valid "ja" in it.
TEST_F(ReadinessTest, TheClassicSetLoadsOnlyKnownCodesOfAStringArray)
{
    const struct {
        const char *name;
        QJsonValue stored;
        std::set<AppLanguage> expected;
    } cases[] = {
        {"missing", QJsonValue(QJsonValue::Undefined), {}},
        {"known and unknown codes", codes({"ja", "xx", "EN"}), {ja}},
        {"all three", codes({"zh", "en", "ja"}), {ja, en, zh}},
        {"not only strings", QJsonArray{QStringLiteral("ja"), 5}, {}},
        {"not an array", QJsonValue(QStringLiteral("ja")), {}},
    };
    const QString key = QString::fromLatin1(Readiness::classicSpeechKey);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An undefined value stands for a setting that was never saved, so the key is removed
        // instead of written.
        if (c.stored.isUndefined())
            core::Settings::standard().remove(key);
        else
            core::Settings::standard().setValue(key, c.stored);
        make();
        EXPECT_EQ(readiness->classicSpeech(), c.expected);
        EXPECT_EQ(storedClassic(), c.stored) << "loading writes nothing back";
    }
}

TEST_F(ReadinessTest, AssigningTheClassicSetSavesAlwaysAndNotifiesOnChange)
{
    storeClassic({"zh", "ja", "xx"});
    make();
    const SignalCount changes(*readiness, &Readiness::classicSpeechChanged);
    // Equal to the loaded set, because "xx" was ignored, so there is no signal. The save still
    // happens and shows in the setting: "xx" is gone and the codes are in order.
    readiness->setClassicSpeech({ja, zh});
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(storedClassic(), codes({"ja", "zh"}));
    readiness->setClassicSpeech({en});
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(storedClassic(), codes({"en"}));
}

// A language is listed if it will be spoken, is in the classic set and has no on-device
// recognizer. System audio counts the source language, and both audio sources count the source and
// then the target. A language in the set with no recognizer is listed too, since nothing says it
// stays on the device.
TEST_F(ReadinessTest, ServerRecognitionListsClassicLanguagesThatAreNotOnTheDevice)
{
    scriptClassic(en, Classic::onServers);
    scriptClassic(zh, Classic::onDevice);
    const struct {
        const char *name;
        QStringList classicSet;
        AppLanguage source, target;
        AudioSource audio;
        Classic japanese;
        QList<AppLanguage> expected;
    } cases[] = {
        {"nothing in the set", {}, ja, en, AudioSource::both, Classic::onServers, {}},
        {"source on the servers", {"ja"}, ja, en, AudioSource::system, Classic::onServers, {ja}},
        {"both spoken languages, in requirement order", {"ja", "en"}, en, ja, AudioSource::both, Classic::onServers, {en, ja}},
        {"target not spoken", {"ja", "en"}, ja, en, AudioSource::microphone, Classic::onServers, {ja}},
        {"on-device recognizer", {"zh"}, zh, zh, AudioSource::system, Classic::onServers, {}},
        {"no recognizer at all", {"ja"}, ja, ja, AudioSource::system, Classic::missing, {ja}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scriptClassic(ja, c.japanese);
        storeClassic(c.classicSet);
        make();
        // The refresh tells the object which languages and audio are wanted and queries the
        // recognizers, so it must finish before the list is read.
        await(readiness->refresh(c.source, c.target, c.audio));
        EXPECT_EQ(readiness->serverRecognitionLanguages(), c.expected);
    }
}
