/*
 * Drives TranslateViewModel through the fixture's fakes and checks which calls it makes, in which
 * order, and what it shows. The fakes write each call as text into the shared calls list, for
 * example "refresh ja-en-system", so a test clears that list before the step it is about. Closing
 * a gate holds an asynchronous step halfway, hooks such as onRefresh change the readiness while a
 * step runs, and drainEvents() lets queued work go on. Hooks and preset states must be in place
 * before the event loop reaches the step that uses them. The last test needs no screen and checks
 * LanguageAvailability directly.
 */
#include "TranslateScreenTest.h"

#include <QSignalSpy>

using namespace testing_support;

namespace {

TEST_F(TranslateScreenTest, AppearingRefreshesAndPreparesTranslationOnlyWhenAllReady)
{
    makeAllReady();
    show();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-system", "prepareTranslation ja-en"}));

    calls.clear();
    // The items are still all ready from the first part. This hook makes the second refresh end
    // with a missing translation model, which is what keeps prepareTranslation out of the list
    // below.
    readiness.onRefresh = [this] {
        readiness.setItems(japaneseToEnglish(State::ready(), State::needsDownload()));
    };
    screen->settings()->setAudioSource(AudioSource::both);
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-both"}));
}

TEST_F(TranslateScreenTest, AChangedChoiceCancelsTheRunningRefreshAndRunsANewOne)
{
    readiness.refreshGate.close();
    show();
    // Keeps a handle on the first task, because readinessTask() returns the newer one after the
    // next change.
    const auto first = screen->readinessTask();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-system"}));

    screen->settings()->setAudioSource(AudioSource::both);
    drainEvents();
    EXPECT_TRUE(first.token().isCancelled());
    EXPECT_FALSE(screen->readinessTask().token().isCancelled());
    EXPECT_EQ(screen->readinessTaskID(), "ja-en-both");

    // Only the choice the screen shows now gets its translation prepared, with the settings as they are then.
    readiness.onRefresh = [this] { makeAllReady(); };
    // makeAllReady() reports items for ja→en although the target is now Chinese. The prepared pair
    // still comes out as ja-zh, since it is taken from the settings and not from the items.
    screen->settings()->setTarget(zh);
    drainEvents();
    // Three refreshes have been started by now. The two cancelled ones must end without preparing
    // anything, so a single prepareTranslation follows the three refresh entries.
    readiness.refreshGate.open();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-system", "refresh ja-en-both", "refresh ja-zh-both",
                                         "prepareTranslation ja-zh"}));
    EXPECT_TRUE(screen->readinessTask().isFinished());

    // The floating-subtitles setting is no part of the identity.
    calls.clear();
    screen->settings()->setShowsFloatingSubtitles(false);
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList());
}

TEST_F(TranslateScreenTest, ASwapChecksTheSwappedPairOnceAndAChoiceTakenBackChecksNothing)
{
    show();
    calls.clear();
    // A swap changes source and target with a signal for each. Both arrive before the events are
    // drained, and one refresh for en-ja-system covers them.
    screen->settings()->swapLanguages();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh en-ja-system"}));

    calls.clear();
    // The target goes ja, zh, ja before the event loop runs, so the identity is en-ja-system again
    // when it is looked at and nothing needs checking.
    screen->settings()->setTarget(zh);
    screen->settings()->setTarget(ja);
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList());
}

TEST_F(TranslateScreenTest, TheScreenGoingAwayEndsItsTaskAndItsTranslationHosting)
{
    readiness.refreshGate.close();
    // With everything ready after the refresh, a task that outlived its screen would go on to
    // prepareTranslation. The unchanged call list at the end shows that it did not.
    readiness.onRefresh = [this] { makeAllReady(); };
    show();
    EXPECT_EQ(host.liveHosts, 1);
    // The handle is taken while the screen exists, so that the cancellation can still be read
    // after the reset.
    const auto task = screen->readinessTask();

    screen.reset();
    EXPECT_EQ(host.liveHosts, 0);
    EXPECT_TRUE(task.token().isCancelled());
    // The held refresh resumes only now, when the screen is gone, so what follows it must not
    // reach for the screen.
    readiness.refreshGate.open();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-system"}));

    // A screen shown again hosts anew.
    show();
    EXPECT_EQ(host.hostsMade, 2);
    EXPECT_EQ(host.liveHosts, 1);
}

TEST_F(TranslateScreenTest, BecomingActiveRefreshesOnlyWhileIdleAndPreparesNothing)
{
    makeAllReady();
    show();
    const struct {
        Phase phase;
        Qt::ApplicationState state;
        bool refreshes;
    } cases[] = {
        {Phase::idle, Qt::ApplicationActive, true},      {Phase::idle, Qt::ApplicationInactive, false},
        {Phase::idle, Qt::ApplicationHidden, false},     {Phase::starting, Qt::ApplicationActive, false},
        {Phase::running, Qt::ApplicationActive, false},  {Phase::stopping, Qt::ApplicationActive, false},
    };
    for (const auto &c : cases) {
        // The phase is set before the list is cleared, so calls caused by the phase change itself
        // do not count. The items stay ready throughout, yet the one case that refreshes adds no
        // prepareTranslation, unlike a refresh on appearing.
        meeting.setPhase(c.phase);
        calls.clear();
        screen->applicationStateChanged(c.state);
        drainEvents();
        EXPECT_EQ(callsButThePanel(), c.refreshes ? QStringList({"refresh ja-en-system"}) : QStringList())
            << int(c.phase) << ' ' << c.state;
    }
}

TEST_F(TranslateScreenTest, PrimaryActionWhileRunningStopsThenSyncs)
{
    show();
    meeting.setPhase(Phase::running);
    calls.clear();
    // Holding the stop open shows the order: sync must wait until stop has finished, not merely
    // until it was called.
    meeting.stopGate.close();
    screen->primaryAction();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"stop"}));
    meeting.stopGate.open();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"stop", "sync"}));
}

TEST_F(TranslateScreenTest, PrimaryActionWhileReadyStartsWithTheCurrentSettings)
{
    makeAllReady();
    show();
    screen->settings()->setAudioSource(AudioSource::microphone);
    // Lets the refresh caused by the new audio source finish before the list is cleared. What
    // remains is the button's own work: with everything ready it starts at once, without another
    // check.
    drainEvents();
    calls.clear();
    screen->primaryAction();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"start ja-en-microphone"}));
}

TEST_F(TranslateScreenTest, PrimaryActionDownloadsChecksAgainAndStartsOnlyWhenEverythingBecameReady)
{
    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::ready()));
    show();
    readiness.downloadAllGate.close();
    screen->primaryAction();
    drainEvents();

    // The choice changes while the download runs: the check and the start use the new one.
    screen->settings()->setTarget(zh);
    drainEvents();
    // Drops the download's entry and the refresh that the new target caused by itself. The refresh
    // expected below is therefore the second one for ja-zh-system, made by the primary action once
    // the download is through.
    calls.clear();
    readiness.onRefresh = [this] {
        readiness.setItems({item(Kind::speech(ja), State::ready()), item(Kind::translation(ja, zh), State::ready())});
    };
    // The action picks up here and reads the settings again: it began with ja-en but checks and
    // starts ja-zh. The hook above has to report all ready, or the start would not follow.
    readiness.downloadAllGate.open();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-zh-system", "start ja-zh-system"}));
}

TEST_F(TranslateScreenTest, PrimaryActionWithAFailedDownloadStartsNothingAndShowsNoBanner)
{
    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::ready()));
    show();
    calls.clear();
    // The check is repeated even after a failed download, but no start follows it. The failure
    // stays with its readiness item, so the centre shows the setup and hasError() stays false.
    readiness.onDownloadAll = [this] {
        readiness.setItems(japaneseToEnglish(State::failed(QStringLiteral("No network.")), State::ready()));
    };
    screen->primaryAction();
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"downloadAll", "refresh ja-en-system"}));
    EXPECT_FALSE(screen->hasError());
    EXPECT_EQ(screen->centre(), TranslateViewModel::Centre::Setup);
}

TEST_F(TranslateScreenTest, ThePanelShowsWhileRunningWithTheSettingOn)
{
    show();
    EXPECT_EQ(calls.filter(QStringLiteral("panel")), QStringList({"panel false"}));

    // Traced against the seven panel calls expected at the end: appearing gives false, running
    // true, toggle off false, toggle on true, stopping false. Switching the setting off while idle
    // and then running with it off give false once more each, so a call is made even when its
    // value repeats the last one.
    const struct {
        const char *step;
        std::function<void()> act;
        bool visible;
    } steps[] = {
        {"starting", [this] { meeting.setPhase(Phase::starting); }, false},
        {"running", [this] { meeting.setPhase(Phase::running); }, true},
        {"toggle off", [this] { screen->settings()->setShowsFloatingSubtitles(false); }, false},
        {"toggle on", [this] { screen->settings()->setShowsFloatingSubtitles(true); }, true},
        {"stopping", [this] { meeting.setPhase(Phase::stopping); }, false},
        {"idle", [this] { meeting.setPhase(Phase::idle); }, false},
        {"off while idle", [this] { screen->settings()->setShowsFloatingSubtitles(false); }, false},
        {"running with it off", [this] { meeting.setPhase(Phase::running); }, false},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(host.panelVisible, step.visible) << step.step;
    }
    // Only a flip of "running" and the setting reach the panel: starting and stopping add no call of their own.
    EXPECT_EQ(calls.filter(QStringLiteral("panel")),
              QStringList({"panel false", "panel true", "panel false", "panel true", "panel false", "panel false",
                           "panel false"}));
}

TEST_F(TranslateScreenTest, TheCentreFollowsLinesPhaseAndReadiness)
{
    using Centre = TranslateViewModel::Centre;
    show();
    const struct {
        Phase phase;
        bool hasLines;
        QList<MeetingReadiness::Item> items;
        Centre centre;
    } cases[] = {
        {Phase::idle, false, {}, Centre::Ready}, // not checked yet
        {Phase::idle, false, japaneseToEnglish(State::ready(), State::ready()), Centre::Ready},
        {Phase::idle, false, japaneseToEnglish(State::ready(), State::checking()), Centre::Ready},
        {Phase::idle, false, japaneseToEnglish(State::needsDownload(), State::ready()), Centre::Setup},
        {Phase::idle, false, japaneseToEnglish(State::ready(), State::unsupported()), Centre::Setup},
        {Phase::starting, false, japaneseToEnglish(State::needsDownload(), State::ready()), Centre::Listening},
        {Phase::running, false, japaneseToEnglish(State::ready(), State::ready()), Centre::Listening},
        {Phase::stopping, false, japaneseToEnglish(State::ready(), State::ready()), Centre::Listening},
        {Phase::running, true, japaneseToEnglish(State::ready(), State::ready()), Centre::Transcript},
        // After Stop the last meeting's transcript stays.
        {Phase::idle, true, japaneseToEnglish(State::needsDownload(), State::ready()), Centre::Transcript},
    };
    for (const auto &c : cases) {
        // One screen goes through all the cases and no events are drained in between, so centre()
        // has to be right immediately after each change.
        meeting.setPhase(c.phase);
        readiness.setItems(c.items);
        meeting.setLines(c.hasLines ? QList<LiveMeeting::Line>{line(QStringLiteral("hello"))}
                                    : QList<LiveMeeting::Line>{});
        EXPECT_EQ(screen->centre(), c.centre) << int(c.phase) << ' ' << c.hasLines;
        EXPECT_EQ(screen->languageBarEnabled(), c.phase == Phase::idle);
    }
}

TEST_F(TranslateScreenTest, ServerRecognitionNoticeNamesTheLanguagesInOrder)
{
    show();
    EXPECT_EQ(screen->serverRecognitionNotice(), QString());
    EXPECT_EQ(screen->readyDescription(), "Subtitles appear here as people speak. Speech recognition and translation "
                                          "run entirely on this device.");

    // The order is the list's own, Chinese before Japanese here. One entry is enough to change the
    // ready text as well, which then no longer says that speech recognition runs on the device.
    readiness.setServerRecognitionLanguages({zh, ja});
    const QString names = zh.displayName() + QStringLiteral(", ") + ja.displayName();
    EXPECT_EQ(screen->serverRecognitionNotice(),
              names + " speech is recognized on Apple's servers, because this device could not install the "
                      "on-device model.");
    EXPECT_EQ(screen->readyDescription(), "Subtitles appear here as people speak. Translation runs on this device.");

    // A system without the on-device analyzer gets the other advice.
    show(platform::Capabilities{false, true});
    EXPECT_EQ(screen->serverRecognitionNotice(),
              names + " speech is recognized on Apple's servers. Add the language under System Settings > Keyboard "
                      "> Dictation, or update to macOS 26, to keep it on this device.");
}

TEST_F(TranslateScreenTest, DismissingTheErrorClearsTheSessionsMessage)
{
    show();
    QSignalSpy changed(screen.get(), &TranslateViewModel::errorMessageChanged);
    // Setting the message and clearing it each signal once, which makes the two changes counted
    // below. Dismissing works on the meeting's message itself, and the screen's state follows from
    // that.
    meeting.setErrorMessage(QStringLiteral("Microphone access is off."));
    EXPECT_TRUE(screen->hasError());
    EXPECT_EQ(screen->errorMessage(), "Microphone access is off.");
    screen->dismissError();
    EXPECT_FALSE(meeting.errorMessage().has_value());
    EXPECT_FALSE(screen->hasError());
    EXPECT_EQ(changed.count(), 2);
}

} // namespace

namespace {

// This computer as Linux has it: English speech only, no translation between different languages.
void englishOnly(FakeMeetingReadiness &readiness)
{
    // Call this before show(), which already uses these states to pick the pair for a first
    // launch. English speech and pairs of equal languages keep the fake's own state, and the tests
    // below count on those being usable.
    for (const AppLanguage language : {ja, zh})
        readiness.checkStates.insert_or_assign(Kind::speech(language), State::unsupported());
    for (const AppLanguage source : AppLanguage::allCases())
        for (const AppLanguage target : AppLanguage::allCases())
            if (source != target)
                readiness.checkStates.insert_or_assign(Kind::translation(source, target), State::unsupported());
}

} // namespace

TEST_F(TranslateScreenTest, AFirstLaunchWhereTheDefaultPairCannotBeServedChoosesEnglishToEnglish)
{
    englishOnly(readiness);
    show();
    EXPECT_EQ(screen->settings()->source(), en);
    EXPECT_EQ(screen->settings()->target(), en);
    // The replacement pair counts as chosen, so it is treated like a user's choice from here on.
    EXPECT_TRUE(screen->settings()->languagesChosen());
    // Only the chosen pair is checked: the default one never shows its setup card.
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh en-en-system"}));
    EXPECT_EQ(screen->unavailableSpokenLanguages(), QStringList({"ja", "zh"}));
    // These marks belong to the spoken language, now English: it cannot be translated into ja or
    // zh, while en needs no translation.
    EXPECT_EQ(screen->unavailableSubtitleLanguages(), QStringList({"ja", "zh"}));
    EXPECT_EQ(screen->availabilityHint(), "What works on this device: English → English.");
}

TEST_F(TranslateScreenTest, ALaterLaunchKeepsTheChosenPairAndMarksWhatCannotBeUsed)
{
    englishOnly(readiness);
    // A stored source alone makes this a later launch. The target has no stored value and still
    // comes from the en_US locale, which gives ja→en, a pair that is kept although it cannot be
    // served here.
    settings.setString(QString::fromLatin1(TranslateSettings::sourceKey), QStringLiteral("ja"));
    show();
    EXPECT_EQ(screen->settings()->source(), ja);
    EXPECT_EQ(screen->settings()->target(), en);
    EXPECT_EQ(callsButThePanel(), QStringList({"refresh ja-en-system"}));
    // The subtitle languages a spoken language cannot be translated into follow the spoken language.
    QSignalSpy marks(screen.get(), &TranslateViewModel::availabilityChanged);
    EXPECT_EQ(screen->unavailableSubtitleLanguages(), QStringList({"en", "zh"}));
    // The marks are updated within the setter, before any events are drained. With Chinese spoken,
    // zh leaves the list and ja enters it.
    screen->settings()->setSource(zh);
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(screen->unavailableSubtitleLanguages(), QStringList({"ja", "en"}));
}

TEST_F(TranslateScreenTest, AFirstLaunchWhereEverythingWorksKeepsTheDefaultsAndMarksNothing)
{
    // A download that is still needed is no reason to choose another pair.
    readiness.checkStates.insert_or_assign(Kind::speech(ja), State::needsDownload());
    show();
    EXPECT_EQ(screen->settings()->source(), ja);
    EXPECT_EQ(screen->settings()->target(), en);
    // Keeping the defaults does not count as choosing them, in contrast to the replaced pair on an
    // English-only device.
    EXPECT_FALSE(screen->settings()->languagesChosen());
    EXPECT_TRUE(screen->unavailableSpokenLanguages().isEmpty());
    EXPECT_TRUE(screen->unavailableSubtitleLanguages().isEmpty());
    EXPECT_EQ(screen->availabilityHint(), QString());
}

TEST(LanguageAvailability, ChoosesTheFirstLaunchPairAndNamesWhatWorks)
{
    const auto pair = [](AppLanguage source, AppLanguage target) { return LanguageAvailability::Pair{source, target}; };
    // Starts from an availability with nothing ruled out, so a case lists just the kinds that are
    // missing.
    const auto without = [](std::initializer_list<Kind> kinds) {
        LanguageAvailability availability;
        for (const Kind &kind : kinds)
            availability.setUnavailable(kind);
        return availability;
    };
    // The hint goes through the spoken languages and puts the untranslated pair first, then the
    // translations. Without Japanese speech that gives three pairs for English and three for
    // Chinese. With Chinese speech alone and zh→en ruled out, zh→zh and zh→ja remain. In both
    // cases the pair chosen for the first launch is the one the hint names first.
    const struct {
        const char *name;
        LanguageAvailability availability;
        std::optional<LanguageAvailability::Pair> first;
        QString hint;
    } cases[] = {
        {"everything works", {}, pair(ja, en), {}},
        {"no Japanese speech", without({Kind::speech(ja)}), pair(en, en), "What works on this device: English → English, "
         "English → Japanese, English → Chinese (Simplified), Chinese (Simplified) → Chinese (Simplified), "
         "Chinese (Simplified) → Japanese, Chinese (Simplified) → English."},
        {"only Chinese speech, translated into Japanese",
         without({Kind::speech(ja), Kind::speech(en), Kind::translation(zh, en)}), pair(zh, zh),
         "What works on this device: Chinese (Simplified) → Chinese (Simplified), Chinese (Simplified) → Japanese."},
        {"no speech at all", without({Kind::speech(ja), Kind::speech(en), Kind::speech(zh)}), std::nullopt,
         "No language can be used on this device."},
    };
    for (const auto &c : cases) {
        // The wanted pair is ja→en in every case. It comes back unchanged when it works, and an
        // empty optional means that no pair can be used at all.
        EXPECT_EQ(c.availability.firstLaunchPair(pair(ja, en)), c.first) << c.name;
        EXPECT_EQ(c.availability.hint().toStdString(), c.hint.toStdString()) << c.name;
    }
}
