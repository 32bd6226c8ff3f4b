/*
 * Checks how the store derives its requirements from languages and audio source, and how refresh()
 * brings their states up to date. A refresh sets the list of requirements and then checks them,
 * dropping a result that newer requirements or a running download have overtaken. To look inside a
 * refresh, the tests close the availability gate of the fake translation service, start the
 * refresh with begin(), change something and open the gate again. Events must be drained after
 * opening, or the held check has not yet gone on.
 */
#include "ReadinessFixture.h"

using namespace testing_support;
using Availability = platform::translation::Availability;

namespace {

const QString jaId = QStringLiteral("ja");
const QString enId = QStringLiteral("en");

} // namespace

TEST(ReadinessRequirementsTest, EachSpokenLanguageAndTheDifferingPairAreNeeded)
{
    // System and microphone each need the source's speech alone; both sources add the target's
    // speech. With equal languages that is still one entry, and no pair is needed.
    const struct {
        AppLanguage source, target;
        AudioSource audio;
        QList<Kind> expected;
    } cases[] = {
        {ja, ja, AudioSource::system, {Kind::speech(ja)}},
        {ja, ja, AudioSource::both, {Kind::speech(ja)}},
        {ja, en, AudioSource::system, {Kind::speech(ja), Kind::translation(ja, en)}},
        {ja, en, AudioSource::microphone, {Kind::speech(ja), Kind::translation(ja, en)}},
        {ja, en, AudioSource::both, {Kind::speech(ja), Kind::speech(en), Kind::translation(ja, en)}},
        {zh, en, AudioSource::both, {Kind::speech(zh), Kind::speech(en), Kind::translation(zh, en)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Readiness::requirementsFor(c.source, c.target, c.audio), c.expected)
            << c.source.rawValue().toStdString() << "->" << c.target.rawValue().toStdString() << " "
            << c.audio.rawValue().toStdString();
}

TEST_F(ReadinessTest, AnEmptyStoreIsCheckingAndNotReady)
{
    make();
    // An empty list of requirements does not count as all ready. Until the first refresh the store
    // reports itself as checking, although it has no item in that state.
    EXPECT_FALSE(readiness->allReady());
    EXPECT_TRUE(readiness->isChecking());
    EXPECT_FALSE(readiness->isDownloading());
    EXPECT_TRUE(readiness->requirementLines().isEmpty());
    EXPECT_FALSE(readiness->currentState(Kind::speech(ja)));
}

TEST_F(ReadinessTest, RefreshChecksEachRequirementAndLogsItsState)
{
    // English needs no model here: with system audio just the source language is recognized.
    scriptModel(ja, Model::installed);
    translation->setAvailability(jaId, enId, Availability::supported);
    make();
    const SignalCount requirementChanges(*readiness, &Readiness::requirementsChanged);

    await(readiness->refresh(ja, en, AudioSource::system));

    EXPECT_EQ(readiness->requirements(), (QList<Kind>{Kind::speech(ja), Kind::translation(ja, en)}));
    EXPECT_EQ(readiness->requirementLines(),
              (QStringList{"Requirement speech ja: ready", "Requirement translation ja->en: needsDownload"}));
    EXPECT_EQ(logLines(), (QStringList{"INFO speech ja: ready", "INFO translation ja->en: needsDownload"}));
    EXPECT_FALSE(readiness->allReady());
    EXPECT_FALSE(readiness->isChecking());
    EXPECT_EQ(requirementChanges(), 1);

    // Installed meanwhile: only the change is logged, and a refresh that finds nothing new logs nothing.
    translation->setAvailability(jaId, enId, Availability::installed);
    await(readiness->refresh(ja, en, AudioSource::system));
    await(readiness->refresh(ja, en, AudioSource::system));
    // Skips the two lines of the first refresh. Of the two later ones the first logs the changed
    // pair and the second logs nothing, while speech ja stays silent throughout.
    EXPECT_EQ(logLines().mid(2), QStringList{"INFO translation ja->en: ready"});
    EXPECT_TRUE(readiness->allReady());
    EXPECT_EQ(requirementChanges(), 1);
}

TEST_F(ReadinessTest, TheSameRequirementsKeepTheirStatesWhileCheckedAgain)
{
    scriptModel(ja, Model::installed);
    make();
    await(readiness->refresh(ja, en, AudioSource::system));
    ASSERT_TRUE(readiness->allReady());

    const SignalCount itemChanges(*readiness, &Readiness::itemsChanged);
    // Keeps the pair's check open so that the states during a refresh can be seen.
    translation->availabilityGate().close();
    // Another audio source, but the same two requirements: speech ja and the pair. The items are
    // therefore kept with their states and not reset to checking.
    auto refresh = begin([&] { return readiness->refresh(ja, en, AudioSource::microphone); });
    EXPECT_FALSE(refresh.isFinished());
    EXPECT_TRUE(readiness->allReady()) << "no item went back to checking";
    translation->availabilityGate().open();
    drainEvents();

    EXPECT_TRUE(refresh.isFinished());
    // One notification for speech ja and one for the pair, although both were ready before.
    EXPECT_EQ(itemChanges(), 2) << "each check sets its state, notifying even when equal";
    // One status call per refresh, as each checks the single pair once.
    EXPECT_EQ(translation->counters().statusCalls, 2);
}

TEST_F(ReadinessTest, NewRequirementsStartAsChecking)
{
    scriptModel(ja, Model::installed);
    scriptModel(en, Model::installed);
    make();
    // Leaves speech ja as the one known item, so that the next refresh brings two new ones.
    await(readiness->refresh(ja, ja, AudioSource::system));

    translation->availabilityGate().close();
    auto refresh = begin([&] { return readiness->refresh(ja, en, AudioSource::both); });
    // The gate holds translation checks only. Both speech checks are through by now, and the new
    // pair still shows its starting state.
    EXPECT_EQ(readiness->requirementLines(), (QStringList{"Requirement speech ja: ready", "Requirement speech en: ready",
                                                          "Requirement translation ja->en: checking"}));
    EXPECT_TRUE(readiness->isChecking());
    translation->availabilityGate().open();
    drainEvents();
    EXPECT_TRUE(readiness->allReady());
}

TEST_F(ReadinessTest, ARefreshOvertakenByNewRequirementsDropsItsResult)
{
    scriptModel(ja, Model::installed);
    scriptModel(zh, Model::installed);
    make();
    translation->availabilityGate().close();
    auto older = begin([&] { return readiness->refresh(ja, en, AudioSource::both); });
    // The older pass is held at its translation check while the languages change.
    ASSERT_EQ(translation->availabilityGate().waiting(), 1);
    // Chinese to Chinese needs no pair, so this refresh does not meet the closed gate and finishes
    // before the older one.
    auto newer = begin([&] { return readiness->refresh(zh, zh, AudioSource::system); });
    EXPECT_TRUE(newer.isFinished());
    translation->availabilityGate().open();
    drainEvents();

    EXPECT_TRUE(older.isFinished());
    // The older refresh ends normally once the gate opens, but its result belongs to requirements
    // that are gone. It must neither bring back an item nor log a state, which the next check
    // covers.
    EXPECT_EQ(readiness->requirementLines(), QStringList{"Requirement speech zh: ready"});
    EXPECT_FALSE(logLines().join(u'\n').contains(QStringLiteral("translation")));
}

TEST_F(ReadinessTest, ARefreshLeavesADownloadThatBeganDuringItsCheckAlone)
{
    scriptModel(ja, Model::installed);
    translation->setAvailability(jaId, enId, Availability::supported);
    make();
    await(readiness->refresh(ja, en, AudioSource::system));
    const auto pair = Kind::translation(ja, en);

    translation->availabilityGate().close();
    // The order matters: the refresh has to be inside its check before the download begins.
    // Started afterwards, it would skip the downloading pair, which is another test.
    auto refresh = begin([&] { return readiness->refresh(ja, en, AudioSource::system); });
    auto download = begin([&] { return readiness->download(pair); });
    ASSERT_EQ(readiness->currentState(pair), State::downloading());
    // The held check now returns supported, which would mean needsDownload. Writing that would
    // hide a download that is still running.
    translation->availabilityGate().open();
    drainEvents();

    EXPECT_TRUE(refresh.isFinished());
    EXPECT_EQ(readiness->currentState(pair), State::downloading()) << "the refresh must not overwrite it";
    EXPECT_FALSE(download.isFinished());

    readiness->finishTranslationRequest();
    drainEvents();
    EXPECT_TRUE(download.isFinished());
    EXPECT_EQ(readiness->currentState(pair), State::needsDownload());
    // After the first refresh's two lines come just those of the download; the discarded result of
    // the second refresh leaves no line.
    EXPECT_EQ(logLines().mid(2), (QStringList{"INFO download requested: translation ja->en",
                                              "INFO download finished: translation ja->en -> needsDownload"}));
}

TEST_F(ReadinessTest, ARefreshSkipsAnItemThatIsDownloading)
{
    scriptModel(ja, Model::installed);
    translation->setAvailability(jaId, enId, Availability::supported);
    make();
    await(readiness->refresh(ja, en, AudioSource::system));
    auto download = begin([&] { return readiness->download(Kind::translation(ja, en)); });
    // Taken after the download has started, so a difference below can come from the refresh alone.
    const int statusCalls = translation->counters().statusCalls;

    await(readiness->refresh(ja, en, AudioSource::system));
    EXPECT_EQ(translation->counters().statusCalls, statusCalls) << "the downloading pair is not checked";
    EXPECT_EQ(readiness->currentState(Kind::translation(ja, en)), State::downloading());
    // No host serves this request, so the test has to end the wait for the download to finish.
    readiness->finishTranslationRequest();
    drainEvents();
    EXPECT_TRUE(download.isFinished());
}

TEST_F(ReadinessTest, SettingAStateAlwaysNotifiesAndIgnoresUnknownKinds)
{
    make();
    await(readiness->refresh(ja, ja, AudioSource::system));
    // Connected after the refresh, so that its notifications are not counted.
    const SignalCount itemChanges(*readiness, &Readiness::itemsChanged);
    readiness->setState(Kind::speech(ja), State::unsupported());
    readiness->setState(Kind::speech(ja), State::unsupported());
    // English speech is not required here. The call creates no item and sends no signal, which is
    // why three calls give two notifications.
    readiness->setState(Kind::speech(en), State::ready());
    EXPECT_EQ(itemChanges(), 2);
    EXPECT_EQ(readiness->currentState(Kind::speech(ja)), State::unsupported());
    EXPECT_FALSE(readiness->currentState(Kind::speech(en)));
}
