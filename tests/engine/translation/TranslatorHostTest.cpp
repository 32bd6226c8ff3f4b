// The host that lends sessions to the translator's slots.
#include "TranslatorFixture.h"

#include "engine/translation/TranslatorHost.h"

using namespace std::chrono_literals;
using Configuration = platform::translation::Configuration;

namespace {

// Tests run in hosted mode, where the translator needs a host to obtain sessions. The translator
// belongs to this derived class, so it is destroyed before the base destructor drains the events,
// and the tasks it cancels can still finish there.
class TranslatorHostTest : public TranslatorFixture {
protected:
    std::unique_ptr<Translator> translator = makeHostedTranslator();
};

} // namespace

TEST_F(TranslatorHostTest, ServesEachSlotWithASessionForItsConfigurationAndNothingForAnEmptySlot)
{
    TranslatorHost host(*translator, fake);
    EXPECT_FALSE(host.servedConfiguration(0));
    EXPECT_FALSE(host.servedConfiguration(1));

    auto first = startTranslation(*translator, "一", ja, en);
    testing_support::drainEvents();
    // The third value numbers the assignments across both slots: this one is 1, and the second
    // slot's is 2.
    EXPECT_EQ(host.servedConfiguration(0), (Configuration{"ja", "en", 1}));
    EXPECT_FALSE(host.servedConfiguration(1));
    auto second = startTranslation(*translator, "你", zh, ja);
    testing_support::drainEvents();
    EXPECT_EQ(host.servedConfiguration(1), (Configuration{"zh-Hans", "ja", 2}));
    clock.advance(100ms);
    EXPECT_EQ(outcome(first), translated("一", en));
    EXPECT_EQ(outcome(second), translated("你", ja));
    EXPECT_EQ(fake->openedConfigurations(), (std::vector<Configuration>{{"ja", "en", 1}, {"zh-Hans", "ja", 2}}));
}

TEST_F(TranslatorHostTest, AHostThatAppearsLaterServesTheSlotsAlreadyAssigned)
{
    auto call = startTranslation(*translator, "一", ja, en);
    clock.advance(3s);
    TranslatorHost host(*translator, fake);
    // Checked without draining events first: the constructor itself must take up slots assigned
    // before the host existed.
    EXPECT_EQ(host.servedConfiguration(0), (Configuration{"ja", "en", 1}));
    clock.advance(100ms);
    EXPECT_EQ(outcome(call), translated("一", en));
}

TEST_F(TranslatorHostTest, LeavingWhilePreparingIsNoFailureAndAReturningHostServesTheSameWorker)
{
    // The log is shared with other tests, so only the difference from this count means anything.
    const int errorsBefore = logLinesContaining(QStringLiteral("ERROR [translation]"));
    fake->preparationGate().close();
    auto call = startTranslation(*translator, "一", ja, en);
    {
        TranslatorHost host(*translator, fake);
        testing_support::drainEvents();
        EXPECT_EQ(fake->preparationGate().waiting(), 1);
    }
    testing_support::drainEvents();
    EXPECT_EQ(fake->preparationGate().waiting(), 0); // the preparation was cancelled with the host
    EXPECT_EQ(logLinesContaining(QStringLiteral("ERROR [translation]")), errorsBefore);
    // The slot keeps its assignment number, so the next host continues with the same worker
    // instead of a new one.
    EXPECT_EQ(translator->hostedConfigurations()[0], (Configuration{"ja", "en", 1}));
    clock.advance(1s);
    EXPECT_EQ(outcome(call), "pending");

    fake->preparationGate().open();
    TranslatorHost again(*translator, fake);
    clock.advance(100ms);
    EXPECT_EQ(outcome(call), translated("一", en));
    // Two hosts prepared this pair, but its status was asked for once.
    EXPECT_EQ(fake->counters().statusCalls, 1);
}

TEST_F(TranslatorHostTest, ASlotRunsOneServiceAtATimeAcrossRestarts)
{
    TranslatorHost host(*translator, fake);
    auto ab = startTranslation(*translator, "1", ja, en);
    auto ba = startTranslation(*translator, "2", en, ja);
    clock.advance(100ms);
    ASSERT_EQ(outcome(ab), translated("1", en));
    ASSERT_EQ(outcome(ba), translated("2", ja));

    // ja-en holds a job in flight while slot 0 is taken over twice: by zh-en, then by zh-ja.
    fake->translationGate().close();
    auto held = startTranslation(*translator, "3", ja, en);
    // Using en-ja again makes ja-en in slot 0 the pair unused for longest, so the next new pair
    // takes that slot although its job is still in flight. The repeat below has the same effect.
    ASSERT_EQ(outcome(startPreparation(*translator, en, ja)), "done");
    auto evicted = startPreparation(*translator, zh, en);
    ASSERT_EQ(outcome(startPreparation(*translator, en, ja)), "done");
    auto latest = startPreparation(*translator, zh, ja);
    testing_support::drainEvents();
    EXPECT_EQ(host.servedConfiguration(0), (Configuration{"zh-Hans", "ja", 4}));
    // Assignments 3 and 4 exist by now, but neither has a session, because the first service still
    // holds its job.
    EXPECT_EQ(fake->openedConfigurations().size(), 2u);

    // Once the first service has answered its job, only the newest configuration gets a session.
    fake->translationGate().open();
    EXPECT_EQ(outcome(held), translated("3", en));
    clock.advance(100ms);
    EXPECT_EQ(outcome(latest), "done");
    // Assignment 3 is missing: it was replaced before the slot became free, so no session was
    // opened for it.
    EXPECT_EQ(fake->openedConfigurations(),
              (std::vector<Configuration>{{"ja", "en", 1}, {"en", "ja", 2}, {"zh-Hans", "ja", 4}}));
    // The replaced preparation will get no session, so it must end with an error once time has
    // passed, not stay pending.
    clock.advance(20s);
    EXPECT_EQ(outcome(evicted), "error:notReady");
}
