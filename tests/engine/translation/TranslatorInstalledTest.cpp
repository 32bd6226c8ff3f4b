// The mode rule, the shortcuts that need no engine, and installed sessions.
#include "TranslatorFixture.h"

using testing_support::await;
using Availability = platform::translation::Availability;

using InstalledTranslator = TranslatorFixture;

// Both modes run the same cases, because the mode must make no difference to text that needs no
// engine. The counters belong to the fixture's one fake, so the final check covers the translators
// of both rounds.
TEST_F(InstalledTranslator, TrimmedOrSameLanguageTextComesBackWithoutAPlatformCall)
{
    struct Case {
        QString text;
        AppLanguage from, to;
        QString expected;
    };
    for (const bool installedTranslation : {true, false}) {
        auto translator = makeTranslator(installedTranslation);
        // Trimming comes first, whatever the pair: " \t単語\n " from ja to ja returns "単語", and "
        // \n\t " from ja to en is empty once trimmed, so it returns "" without asking for the
        // pair.
        for (const Case &c : {Case{" \t単語\n ", ja, ja, "単語"}, Case{" \n\t ", ja, en, ""}, Case{"", zh, en, ""},
                              Case{"\r\n", en, en, ""}}) {
            EXPECT_EQ(await(translator->translate(c.text, c.from, c.to)), c.expected) << c.text.toStdString();
            // A language paired with itself has nothing to prepare, so this must return without an
            // error and without touching the counters.
            await(translator->prepare(c.from, c.from));
        }
    }
    EXPECT_EQ(fake->counters().platformCalls(), 0);
}

TEST_F(InstalledTranslator, PairKeysUseRawValuesAndTheEngineGetsLanguageIdentifiers)
{
    // The two spellings of Chinese must not be mixed up: the key of a pair says "zh", while the
    // configuration handed to the engine says "zh-Hans".
    EXPECT_EQ(Translator::pairKey(zh, ja), "zh-ja");
    EXPECT_EQ(Translator::pairKey(ja, en), "ja-en");
    const auto configuration = Translator::configuration(zh, ja);
    EXPECT_EQ(configuration.source, "zh-Hans");
    EXPECT_EQ(configuration.target, "ja");

    auto translator = makeTranslator();
    // The expected text is built with the literal identifier, so a raw value such as "zh" reaching
    // the engine would show up in the second check. The first one also shows that the engine
    // receives the trimmed text.
    EXPECT_EQ(await(translator->translate(" 你好 ", zh, ja)), Fake::translationOf("你好", "ja"));
    EXPECT_EQ(await(translator->translate("hello", en, zh)), Fake::translationOf("hello", "zh-Hans"));
}

TEST_F(InstalledTranslator, ASessionIsMadeAndPreparedOncePerPairAndThenReused)
{
    auto translator = makeTranslator();
    // Preparing leaves a session behind for the pair, and both translations below use it. That is
    // why one status call, one session and one preparation cover all three calls.
    await(translator->prepare(ja, en));
    EXPECT_EQ(await(translator->translate("一", ja, en)), translated("一", en));
    EXPECT_EQ(await(translator->translate("二", ja, en)), translated("二", en));
    EXPECT_EQ(fake->counters().statusCalls, 1);
    EXPECT_EQ(fake->counters().installedSessions, 1);
    EXPECT_EQ(fake->counters().preparations, 1);

    // The reverse pair is a pair of its own; nothing goes through the hosted slots.
    EXPECT_EQ(await(translator->translate("one", en, ja)), translated("one", ja));
    EXPECT_EQ(fake->counters().installedSessions, 2);
    EXPECT_EQ(fake->counters().hostedSessions, 0);
    EXPECT_EQ(translator->hostedConfigurations(), Translator::HostedConfigurations{});
}

TEST_F(InstalledTranslator, APairThatIsNotInstalledFailsWithNotInstalledAndMakesNoSession)
{
    // One direction is merely supported and the other unsupported. Callers get the same
    // notInstalled error for both, and availability is looked up per direction.
    fake->setAvailability("ja", "zh-Hans", Availability::supported);
    fake->setAvailability("zh-Hans", "ja", Availability::unsupported);
    auto translator = makeTranslator();
    for (const auto &[from, to] : {std::pair{ja, zh}, std::pair{zh, ja}}) {
        try {
            await(translator->translate("x", from, to));
            // Reached only if the call returns normally. The handler takes TranslatorError alone,
            // so an error of another type escapes it and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const Translator::TranslatorError &error) {
            EXPECT_EQ(error.errorCase(), Translator::TranslatorError::notInstalled);
            EXPECT_EQ(error.localizedDescription(), "The translation languages are not installed yet.");
        }
        EXPECT_THROW(await(translator->prepare(from, to)), Translator::TranslatorError);
    }
    EXPECT_EQ(fake->counters().installedSessions, 0);
    // Nothing is remembered: once installed, the pair works.
    fake->setAvailability("ja", "zh-Hans", Availability::installed);
    // The same translator is used on purpose: had it kept the earlier refusal, this call would
    // still throw.
    EXPECT_EQ(await(translator->translate("x", ja, zh)), translated("x", zh));
}

TEST_F(InstalledTranslator, ASessionThatFailsToPrepareIsNotKeptAndTheNextCallTriesAgain)
{
    // The failure is used up by one preparation. Call "a" takes it and drops its session, "b"
    // makes and prepares a second session, and "c" reuses that one, which gives two sessions and
    // two preparations for three calls.
    fake->failPreparations("en", "ja");
    auto translator = makeTranslator();
    EXPECT_THROW(await(translator->translate("a", en, ja)), core::PlatformError);
    EXPECT_EQ(await(translator->translate("b", en, ja)), translated("b", ja));
    EXPECT_EQ(await(translator->translate("c", en, ja)), translated("c", ja));
    EXPECT_EQ(fake->counters().installedSessions, 2);
    EXPECT_EQ(fake->counters().preparations, 2);
}

TEST_F(InstalledTranslator, ATranslationErrorReachesTheCallerAndTheSessionStays)
{
    fake->failTranslationsOf("bad");
    auto translator = makeTranslator();
    // Unlike a failed preparation, a failed translation says nothing against the session, so
    // "good" runs on the same one and the count stays at 1.
    EXPECT_THROW(await(translator->translate("bad", ja, en)), core::PlatformError);
    EXPECT_EQ(await(translator->translate("good", ja, en)), translated("good", en));
    EXPECT_EQ(fake->counters().installedSessions, 1);
}

TEST_F(InstalledTranslator, OverlappingFirstCallsEachPrepareASessionAndBothSucceed)
{
    // The closed gate holds both calls inside their preparation, so neither finds a finished
    // session to reuse and each makes its own. Hosted mode differs here: overlapping requests for
    // a pair share one worker.
    fake->preparationGate().close();
    auto translator = makeTranslator();
    auto first = startTranslation(*translator, "1", ja, en);
    auto second = startTranslation(*translator, "2", ja, en);
    EXPECT_EQ(outcome(first), "pending");
    fake->preparationGate().open();
    EXPECT_EQ(outcome(first), translated("1", en));
    EXPECT_EQ(outcome(second), translated("2", en));
    EXPECT_EQ(fake->counters().installedSessions, 2);
    // From now on the kept session serves the pair.
    EXPECT_EQ(await(translator->translate("3", ja, en)), translated("3", en));
    EXPECT_EQ(fake->counters().installedSessions, 2);
}

TEST_F(InstalledTranslator, TheForceHostedSwitchIsReadOnceWhenTheRuleFirstApplies)
{
    settings.setBool("forceHostedTranslation", true);
    auto forced = makeTranslator();
    // This call settles the mode for the life of the translator. Later changes to the setting
    // reach only translators made afterwards, so a running one can't switch between sessions and
    // slots halfway.
    EXPECT_EQ(forced->mode(), Translator::Mode::hosted);
    settings.setBool("forceHostedTranslation", false);
    EXPECT_EQ(forced->mode(), Translator::Mode::hosted);

    auto installed = makeTranslator();
    EXPECT_EQ(installed->mode(), Translator::Mode::installed);
    settings.setBool("forceHostedTranslation", true);
    EXPECT_EQ(installed->mode(), Translator::Mode::installed);

    // Without installed sessions the switch does not matter, and it is not read.
    settings.remove("forceHostedTranslation");
    // Hosted is the only mode left without installed sessions, so the result is the same with the
    // switch missing and with it set to false.
    auto hostedOnly = makeTranslator(false);
    EXPECT_EQ(hostedOnly->mode(), Translator::Mode::hosted);
    settings.setBool("forceHostedTranslation", false);
    EXPECT_EQ(hostedOnly->mode(), Translator::Mode::hosted);
}

TEST_F(InstalledTranslator, WithTheSwitchSetTranslationGoesThroughTheHostedSlots)
{
    settings.setBool("forceHostedTranslation", true);
    auto translator = makeTranslator();
    auto call = startTranslation(*translator, "a", ja, en);
    // The running translation has already settled the mode, so clearing the switch now must not
    // move it to an installed session.
    settings.setBool("forceHostedTranslation", false);
    EXPECT_EQ(outcome(call), "pending");
    ASSERT_TRUE(translator->hostedConfigurations()[0].has_value());
    EXPECT_EQ(translator->hostedConfigurations()[0]->source, "ja");
    EXPECT_EQ(fake->counters().installedSessions, 0);
    // Unanswered by any host, the call gives up after its looks.
    clock.advanceSeconds(20);
    EXPECT_EQ(outcome(call), "error:notReady");
}

TEST_F(InstalledTranslator, WithoutSettingsTheSwitchIsOffWhateverTheProcessSettingsSay)
{
    // The switch is set in the settings shared by the whole process, and the translator is given a
    // null settings pointer. It must treat that as "off" and not fall back to the shared settings.
    core::Settings::standard().setBool("forceHostedTranslation", true);
    platform::Capabilities capabilities;
    Translator translator(fake, clock, nullptr, capabilities);
    EXPECT_EQ(translator.mode(), Translator::Mode::installed);
    // The shared settings outlive this test, so the switch has to go again or it would still be
    // set for tests that run later in the process. The check above is an EXPECT, so a mismatch
    // doesn't skip this line.
    core::Settings::standard().remove("forceHostedTranslation");
}

TEST_F(InstalledTranslator, ErrorTextsAndDescriptions)
{
    using E = Translator::TranslatorError;
    EXPECT_EQ(E(E::notInstalled).description(), "notInstalled");
    EXPECT_EQ(E(E::notReady).description(), "notReady");
    EXPECT_EQ(E(E::notReady).localizedDescription(), "Translation could not start. Try again.");
}
