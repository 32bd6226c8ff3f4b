// Hosted mode: workers, the two slots, serve, eviction and the wait for a host.
#include "TranslatorFixture.h"

#include "engine/translation/TranslatorHost.h"

using namespace std::chrono_literals;
using testing_support::await;
using Configuration = platform::translation::Configuration;

namespace {

class HostedTranslator : public TranslatorFixture {
protected:
    void SetUp() override
    {
        translator = makeHostedTranslator();
        QObject::connect(translator.get(), &Translator::hostedConfigurationsChanged, [this] { ++notifications; });
    }
    void TearDown() override
    {
        host.reset();
        testing_support::drainEvents();
    }

    void startHost() { host = std::make_unique<TranslatorHost>(*translator, fake); }
    // One look of the waiting requesters.
    void look() { clock.advance(100ms); }

    // "ja>en#3" for a slot's configuration, "-" for none.
    QString slot(int index) const
    {
        const auto &configuration = translator->hostedConfigurations()[index];
        if (!configuration)
            return QStringLiteral("-");
        return QStringLiteral("%1>%2#%3").arg(configuration->source, configuration->target).arg(configuration->revision);
    }
    QString slotPair(int index) const { return slot(index).section(u'#', 0, 0); }

    // A served ja-en pair with the translations held at the gate: the first text in flight, the others queued.
    std::vector<core::TaskHandle<QString>> holdJobs(std::initializer_list<QString> texts)
    {
        startHost();
        auto ready = startPreparation(*translator, ja, en);
        look();
        EXPECT_EQ(outcome(ready), "done");
        fake->translationGate().close();
        std::vector<core::TaskHandle<QString>> calls;
        for (const auto &text : texts)
            calls.push_back(startTranslation(*translator, text, ja, en));
        testing_support::drainEvents();
        return calls;
    }

    std::unique_ptr<Translator> translator;
    std::unique_ptr<TranslatorHost> host;
    int notifications = 0;
};

} // namespace

TEST_F(HostedTranslator, AServedPairTranslatesAndItsReadyWorkerIsReturnedAtOnce)
{
    startHost();
    auto first = startTranslation(*translator, "一", ja, en);
    EXPECT_EQ(slot(0), "ja>en#1");
    EXPECT_EQ(slot(1), "-");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(translator->property("hostedConfigurations").value<Translator::HostedConfigurations>(),
              translator->hostedConfigurations());
    EXPECT_EQ(outcome(first), "pending"); // the host has prepared, the requester looks again in 0.1 s
    look();
    EXPECT_EQ(outcome(first), translated("一", en));

    // No suspension for a ready worker, and no new platform work for the pair.
    auto worker = translator->hostedWorker(ja, en);
    EXPECT_TRUE(worker.isReady());
    auto second = startTranslation(*translator, "二", ja, en);
    EXPECT_EQ(outcome(second), translated("二", en));
    const auto counters = fake->counters();
    EXPECT_EQ(counters.statusCalls, 1);
    EXPECT_EQ(counters.hostedSessions, 1);
    EXPECT_EQ(counters.preparations, 1);
    EXPECT_EQ(counters.installedSessions, 0);
    EXPECT_EQ(fake->openedConfigurations(), (std::vector<Configuration>{{"ja", "en", 1}}));
}

TEST_F(HostedTranslator, ANewPairTakesAFreeSlotThenTheLeastRecentlyUsedOne)
{
    startHost();
    auto ab = startPreparation(*translator, ja, en);
    auto ba = startPreparation(*translator, en, ja);
    look();
    EXPECT_EQ(outcome(ab), "done");
    EXPECT_EQ(outcome(ba), "done");
    EXPECT_EQ(slotPair(0), "ja>en");
    EXPECT_EQ(slotPair(1), "en>ja");

    // ja-en is requested again, so en-ja is now the older one and gives way to zh-en.
    EXPECT_EQ(outcome(startTranslation(*translator, "一", ja, en)), translated("一", en));
    auto third = startTranslation(*translator, "你", zh, en);
    EXPECT_EQ(slotPair(0), "ja>en");
    EXPECT_EQ(slotPair(1), "zh-Hans>en");
    look();
    EXPECT_EQ(outcome(third), translated("你", en));

    // en-ja comes back and takes the slot of ja-en, now the least recently used.
    auto back = startTranslation(*translator, "one", en, ja);
    EXPECT_EQ(slotPair(0), "en>ja");
    EXPECT_EQ(slotPair(1), "zh-Hans>en");
    look();
    EXPECT_EQ(outcome(back), translated("one", ja));
}

TEST_F(HostedTranslator, OnEqualLastUseTheThirdPairTakesSlotZero)
{
    // Both first requests ask for availability before either makes its worker, so both workers are made with
    // the same use count.
    fake->availabilityGate().close();
    auto ab = startPreparation(*translator, ja, en);
    auto ba = startPreparation(*translator, en, ja);
    fake->availabilityGate().open();
    testing_support::drainEvents();
    EXPECT_EQ(slotPair(0), "ja>en");
    EXPECT_EQ(slotPair(1), "en>ja");

    auto third = startPreparation(*translator, zh, en);
    EXPECT_EQ(slotPair(0), "zh-Hans>en");
    EXPECT_EQ(slotPair(1), "en>ja");
    clock.advance(20s);
    for (const auto *call : {&ab, &ba, &third})
        EXPECT_EQ(outcome(*call), "error:notReady");
}

TEST_F(HostedTranslator, OverlappingFirstRequestsForOnePairShareOneWorkerAndOneSlot)
{
    startHost();
    fake->availabilityGate().close();
    auto first = startTranslation(*translator, "1", ja, en);
    auto second = startTranslation(*translator, "2", ja, en);
    fake->availabilityGate().open();
    testing_support::drainEvents();
    EXPECT_EQ(slot(0), "ja>en#1");
    EXPECT_EQ(slot(1), "-");
    look();
    EXPECT_EQ(outcome(first), translated("1", en));
    EXPECT_EQ(outcome(second), translated("2", en));
    EXPECT_EQ(fake->counters().hostedSessions, 1);
}

TEST_F(HostedTranslator, WithoutAHostTheRequesterLooks200TimesAndTheNextRequestWaitsForTheSameWorker)
{
    auto first = startTranslation(*translator, "一", ja, en);
    clock.advance(19900ms);
    EXPECT_EQ(outcome(first), "pending");
    look();
    EXPECT_EQ(outcome(first), "error:notReady");
    EXPECT_EQ(slot(0), "ja>en#1"); // the worker, its slot and its configuration stay

    auto second = startTranslation(*translator, "二", ja, en);
    EXPECT_EQ(outcome(second), "pending");
    EXPECT_EQ(slot(0), "ja>en#1");
    EXPECT_EQ(fake->counters().statusCalls, 1);
    EXPECT_EQ(notifications, 1);

    // A host that turns up in time serves the waiting request.
    clock.advance(5s);
    startHost();
    look();
    EXPECT_EQ(outcome(second), translated("二", en));
}

TEST_F(HostedTranslator, ServeReturnsAtOnceForASlotWithoutAWorker)
{
    for (const int slotNumber : {0, 1, 2, -1})
        await(translator->serve(slotNumber, fake->hostedSession({"ja", "en", 7})));
    EXPECT_EQ(fake->counters().preparations, 0);
}

TEST_F(HostedTranslator, AFailedPreparationLogsOneErrorKeepsTheSlotAndTheNextRequestRetriesWithANewRevision)
{
    const QString errorLine = QStringLiteral("ERROR [translation] hosted session for ja-en failed to prepare: "
                                             "Error Domain=fake.translation Code=2");
    const int before = logLinesContaining(errorLine);
    fake->failPreparations("ja", "en");
    startHost();
    auto first = startTranslation(*translator, "一", ja, en);
    EXPECT_EQ(outcome(first), "pending");
    look(); // one look after the failure
    EXPECT_EQ(outcome(first), "error:notReady");
    EXPECT_EQ(logLinesContaining(errorLine) - before, 1);
    EXPECT_EQ(slot(0), "ja>en#1");
    EXPECT_EQ(logLinesContaining(QStringLiteral("一")), 0);

    // The retry: a new worker in the slot the failed one freed, under a new revision, so the host opens a new
    // session although the languages are the same.
    auto second = startTranslation(*translator, "二", ja, en);
    EXPECT_EQ(slot(0), "ja>en#2");
    EXPECT_EQ(slot(1), "-");
    look();
    EXPECT_EQ(outcome(second), translated("二", en));
    EXPECT_EQ(fake->counters().hostedSessions, 2);
    EXPECT_EQ(fake->counters().statusCalls, 2);
    EXPECT_EQ(logLinesContaining(errorLine) - before, 1);
}

TEST_F(HostedTranslator, AFailedPairIsRetriedEvictedAndRetriedAgainAndEndsServed)
{
    startHost();
    const auto noSharedKey = [this] {
        return slotPair(0) == "-" || slotPair(0) != slotPair(1);
    };
    fake->failPreparations("ja", "en");
    auto failing = startTranslation(*translator, "a", ja, en);
    look();
    EXPECT_EQ(outcome(failing), "error:notReady");

    auto retried = startTranslation(*translator, "b", ja, en);
    auto other = startTranslation(*translator, "c", en, ja);
    look();
    EXPECT_EQ(outcome(retried), translated("b", en));
    EXPECT_EQ(outcome(other), translated("c", ja));
    EXPECT_TRUE(noSharedKey());

    // zh-en evicts ja-en (the least recently used), then ja-en comes back and evicts en-ja.
    auto evicting = startTranslation(*translator, "d", zh, en);
    look();
    EXPECT_EQ(outcome(evicting), translated("d", en));
    EXPECT_EQ(slotPair(0), "zh-Hans>en");
    EXPECT_TRUE(noSharedKey());
    auto back = startTranslation(*translator, "e", ja, en);
    look();
    EXPECT_EQ(outcome(back), translated("e", en));
    EXPECT_EQ(slotPair(1), "ja>en");
    EXPECT_TRUE(noSharedKey());
    EXPECT_EQ(outcome(startTranslation(*translator, "f", ja, en)), translated("f", en));
}

TEST_F(HostedTranslator, AnEvictedWorkerAnswersItsQueuedJobsAndTheSlotStaysWithTheNewPair)
{
    fake->failTranslationsOf("3");
    const auto calls = holdJobs({"1", "2", "3"});
    const auto &[inFlight, queued, failing] = std::tie(calls[0], calls[1], calls[2]);
    ASSERT_EQ(fake->translationGate().waiting(), 1);

    auto second = startPreparation(*translator, en, ja);
    auto third = startPreparation(*translator, zh, ja); // evicts ja-en from slot 0
    EXPECT_EQ(slotPair(0), "zh-Hans>ja");
    testing_support::drainEvents();
    // The slot's new service waits until the evicted one has answered its jobs.
    EXPECT_EQ(fake->openedConfigurations().size(), 2u);
    EXPECT_EQ(outcome(inFlight), "pending");

    fake->translationGate().open();
    EXPECT_EQ(outcome(inFlight), translated("1", en));
    EXPECT_EQ(outcome(queued), translated("2", en));
    EXPECT_EQ(outcome(failing), "error:Error Domain=fake.translation Code=3 \"cannot translate\"");
    EXPECT_EQ(slotPair(0), "zh-Hans>ja");
    look();
    EXPECT_EQ(outcome(second), "done");
    EXPECT_EQ(outcome(third), "done");
    EXPECT_EQ(fake->openedConfigurations().size(), 3u);
}

TEST_F(HostedTranslator, AnEvictedServiceThatEndsLateLeavesTheNewWorkerOfItsPairAlone)
{
    const auto held = holdJobs({"1"})[0];
    ASSERT_EQ(outcome(startPreparation(*translator, en, ja)), "pending");
    auto evicting = startPreparation(*translator, zh, en);
    ASSERT_EQ(slotPair(0), "zh-Hans>en");
    look();
    ASSERT_EQ(outcome(startPreparation(*translator, en, ja)), "done");
    // ja-en comes back into slot 0 while its evicted service still holds a job.
    auto back = startPreparation(*translator, ja, en);
    EXPECT_EQ(slot(0), "ja>en#4");

    fake->translationGate().open();
    EXPECT_EQ(outcome(held), translated("1", en));
    EXPECT_EQ(slot(0), "ja>en#4");
    look();
    EXPECT_EQ(outcome(back), "done");
    EXPECT_EQ(outcome(startTranslation(*translator, "2", ja, en)), translated("2", en));
    EXPECT_EQ(fake->counters().statusCalls, 4);
    clock.advance(20s);
    EXPECT_EQ(outcome(evicting), "error:notReady");
}

TEST_F(HostedTranslator, AWorkerThatBecomesReadyAfterItsEvictionRefusesTheJobWithNotReady)
{
    // The test serves slot 0 itself and lets the preparation finish after the eviction.
    fake->preparationGate().close();
    auto waiting = startTranslation(*translator, "一", ja, en);
    auto service = [](Translator *t, std::shared_ptr<platform::translation::Session> s) -> QCoro::Task<void> {
        co_await t->serve(0, s);
    }(translator.get(), fake->hostedSession(*translator->hostedConfigurations()[0]));
    auto second = startPreparation(*translator, en, ja);
    auto third = startPreparation(*translator, zh, ja);
    EXPECT_EQ(slotPair(0), "zh-Hans>ja");

    fake->preparationGate().open();
    testing_support::drainEvents();
    EXPECT_TRUE(service.isReady());
    EXPECT_EQ(slotPair(0), "zh-Hans>ja"); // the ended service left the newer worker's slot alone
    look();
    EXPECT_EQ(outcome(waiting), "error:notReady");
    EXPECT_EQ(fake->counters().translations, 0);
    clock.advance(20s);
    EXPECT_EQ(outcome(second), "error:notReady");
    EXPECT_EQ(outcome(third), "error:notReady");
}

TEST_F(HostedTranslator, ATranslationErrorFailsOnlyItsOwnJob)
{
    startHost();
    fake->failTranslationsOf("bad");
    fake->translationGate().close();
    auto bad = startTranslation(*translator, "bad", ja, en);
    look();
    auto good = startTranslation(*translator, "good", ja, en);
    fake->translationGate().open();
    EXPECT_EQ(outcome(bad), "error:Error Domain=fake.translation Code=3 \"cannot translate\"");
    EXPECT_EQ(outcome(good), translated("good", en));
}

TEST_F(HostedTranslator, WhenTheHostGoesAwayQueuedJobsAreAnsweredAndTheSlotIsFreed)
{
    const auto calls = holdJobs({"1", "2"});
    const auto &[inFlight, queued] = std::tie(calls[0], calls[1]);

    host.reset();
    testing_support::drainEvents();
    EXPECT_EQ(slot(0), "ja>en#1"); // still serving the jobs it had
    auto late = startTranslation(*translator, "3", ja, en);
    EXPECT_EQ(outcome(late), "error:notReady"); // the queue closed with the host's cancellation

    fake->translationGate().open();
    EXPECT_EQ(outcome(inFlight), translated("1", en));
    EXPECT_EQ(outcome(queued), translated("2", en));
    EXPECT_EQ(slot(0), "-");

    // The next request makes a new worker, which a new host serves.
    auto again = startTranslation(*translator, "4", ja, en);
    EXPECT_EQ(slot(0), "ja>en#2");
    startHost();
    look();
    EXPECT_EQ(outcome(again), translated("4", en));
}

TEST_F(HostedTranslator, ACancelledRequesterStopsWaitingAndTheWorkerStays)
{
    auto call = startTranslation(*translator, "一", ja, en);
    look();
    call.cancel();
    EXPECT_EQ(outcome(call), "error:CancellationError()");
    EXPECT_EQ(slot(0), "ja>en#1");
    auto next = startTranslation(*translator, "二", ja, en);
    startHost();
    look();
    EXPECT_EQ(outcome(next), translated("二", en));
    EXPECT_EQ(fake->counters().statusCalls, 1);
}

TEST_F(HostedTranslator, EveryReplyIsAnsweredOnceWhateverHappensToItsWorker)
{
    // Many requests for three pairs in two slots, with evictions, a failed preparation, a host that leaves and
    // comes back and jobs held in flight. Every call must end, with its own text translated or with notReady.
    fake->failPreparations("zh-Hans", "en");
    startHost();
    const std::array<std::pair<AppLanguage, AppLanguage>, 3> pairs{{{ja, en}, {en, ja}, {zh, en}}};
    std::vector<std::pair<QString, core::TaskHandle<QString>>> calls;
    for (int round = 0; round < 30; ++round) {
        const auto [from, to] = pairs[(round * 7 + round / 3) % 3];
        const QString text = QStringLiteral("line %1").arg(round);
        calls.emplace_back(translated(text, to), startTranslation(*translator, text, from, to));
        if (round % 4 == 1)
            fake->translationGate().close();
        if (round % 4 == 3)
            fake->translationGate().open();
        if (round == 12)
            host.reset();
        if (round == 15)
            startHost();
        if (round % 5 == 0)
            look();
        testing_support::drainEvents();
    }
    fake->translationGate().open();
    clock.advance(21s);
    int translatedCount = 0;
    for (const auto &[expected, call] : calls) {
        const auto result = outcome(call);
        EXPECT_TRUE(result == expected || result == "error:notReady") << result.toStdString();
        translatedCount += result == expected ? 1 : 0;
    }
    EXPECT_GT(translatedCount, 10);
}
