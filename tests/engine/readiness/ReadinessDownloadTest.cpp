/*
 * Runs downloads of speech models and translation pairs through a readiness store and checks the
 * resulting states, signals and log lines. A speech download installs through the fake analyzer,
 * while a translation download publishes a request and then waits. That wait ends when a
 * TranslationDownloadHost has dealt with the request, when the test calls
 * finishTranslationRequest(), or when another translation download takes its place. The state is
 * then taken from a fresh availability check, so a test steers the outcome by scripting the fake
 * service. Tests without a host must end the wait themselves and therefore use begin() where
 * await() would not return.
 */
#include "ReadinessFixture.h"

#include "engine/readiness/TranslationDownloadHost.h"

using namespace testing_support;
using Availability = platform::translation::Availability;

namespace {

// Identifiers the fake translation service is scripted with. They can differ from the labels in
// the log: Chinese is zh-Hans here but zh in a log line.
const QString jaId = QStringLiteral("ja");
const QString enId = QStringLiteral("en");
const QString zhId = QStringLiteral("zh-Hans");

// Returns what follows the prefix in the lines that start with it, in their original order. The
// callers' prefixes include the level, so the same message logged as WARN would not be found.
QStringList withPrefix(const QStringList &lines, const QString &prefix)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            found.append(line.mid(prefix.size()));
    }
    return found;
}

} // namespace

// Japanese to English with both sources: speech ja, speech en and the pair. Speech models install at once; the
// pair is served by a host and stays supported-but-missing.
class ReadinessDownloadTest : public ReadinessTest {
protected:
    void SetUp() override
    {
        // The script has to stand before the refresh below, because that refresh gives the three
        // items their first states.
        scriptModel(ja, Model::supported);
        scriptModel(en, Model::supported);
        speech.analyzer.installationsFinishAtOnce = true;
        // Nothing in the fixture turns this into installed, so a pair that has been prepared is
        // still found missing by the check at the end of its download.
        translation->setAvailability(jaId, enId, Availability::supported);
        make();
        await(readiness->refresh(ja, en, AudioSource::both));
    }

    // Reads the fixture's own watch, so in a test with several cases the lines of all cases add
    // up. A local LogWatch gives the lines of one case.
    QStringList requested() const { return withPrefix(logLines(), QStringLiteral("INFO download requested: ")); }
    QStringList finished() const { return withPrefix(logLines(), QStringLiteral("INFO download finished: ")); }
};

TEST_F(ReadinessDownloadTest, DownloadAllTakesWhatIsMissingInOrder)
{
    // Needs download, failed and still checking all count as missing; ready and unsupported are
    // passed over. In the first row speech ja is ready, so speech en comes first and the failed
    // pair second.
    const struct {
        State speechJa, speechEn, pair;
        QStringList expected;
    } cases[] = {
        {State::ready(), State::needsDownload(), State::failed(QStringLiteral("x")), {"speech en", "translation ja->en"}},
        {State::needsDownload(), State::unsupported(), State::checking(), {"speech ja", "translation ja->en"}},
        {State::failed(QStringLiteral("y")), State::ready(), State::unsupported(), {"speech ja"}},
        {State::unsupported(), State::ready(), State::ready(), {}},
    };
    // Without a host the download of the pair would keep waiting and downloadAll() would not
    // return.
    const TranslationDownloadHost host(*readiness, translation);
    for (const auto &c : cases) {
        const LogWatch caseLog;
        // Sets the states by hand, whatever the previous case left behind, since downloadAll()
        // chooses by the stored state.
        readiness->setState(Kind::speech(ja), c.speechJa);
        readiness->setState(Kind::speech(en), c.speechEn);
        readiness->setState(Kind::translation(ja, en), c.pair);
        await(readiness->downloadAll());
        const QStringList lines = caseLog.lines(QStringLiteral("readiness"));
        EXPECT_EQ(withPrefix(lines, QStringLiteral("INFO download requested: ")), c.expected);
        // One after another: each download has finished before the next is requested.
        QStringList order;
        // Cuts a line down to its kind: "INFO download finished: speech en -> ready" gives "
        // speech en -> ready" after the colon, and fields 1 to 2 of that are "speech en", as field
        // 0 is empty.
        for (const QString &line : lines) {
            if (line.contains(QStringLiteral("download requested: ")) || line.contains(QStringLiteral("download finished: ")))
                order.append(line.section(u':', 1).section(u' ', 1, 2));
        }
        QStringList pairs;
        // Requested and finished must be neighbours, so a kind appears twice in a row. Overlapping
        // downloads would give speech en, translation, speech en instead.
        for (const QString &kind : c.expected)
            pairs << kind << kind;
        EXPECT_EQ(order, pairs);
    }
    // Five lines from four cases: two, two, one and none. The pair ends as needsDownload both
    // times because its availability stays supported.
    EXPECT_EQ(finished(), (QStringList{"speech en -> ready", "translation ja->en -> needsDownload", "speech ja -> ready",
                                       "translation ja->en -> needsDownload", "speech ja -> ready"}));
}

TEST_F(ReadinessDownloadTest, ADownloadingKindIsLeftToItsDownload)
{
    const auto pair = Kind::translation(ja, en);
    // There is no host in this test, so the download stays at its wait until
    // finishTranslationRequest() is called below.
    auto running = begin([&] { return readiness->download(pair); });
    ASSERT_EQ(readiness->currentState(pair), State::downloading());
    ASSERT_TRUE(readiness->hasTranslationWaiter());

    // A second download of it returns at once and writes nothing; downloadAll passes it by.
    const LogWatch later;
    await(readiness->download(pair));
    await(readiness->downloadAll());
    EXPECT_EQ(later.lines(QStringLiteral("readiness")),
              (QStringList{"INFO download requested: speech ja", "INFO speech ja install returned, progress 0/0",
                           "INFO download finished: speech ja -> ready", "INFO download requested: speech en",
                           "INFO speech en install returned, progress 0/0", "INFO download finished: speech en -> ready"}));
    EXPECT_FALSE(running.isFinished());
    EXPECT_EQ(translation->counters().statusCalls, 1) << "only the refresh asked";

    // Ends the wait without anything having been installed. The download resumes, checks the pair
    // again and finds it still supported, hence needsDownload and not ready.
    readiness->finishTranslationRequest();
    drainEvents();
    EXPECT_TRUE(running.isFinished());
    EXPECT_EQ(readiness->currentState(pair), State::needsDownload());
}

TEST_F(ReadinessDownloadTest, AKindWithoutAnItemIsStillDownloaded)
{
    // This pair is not among the requirements of the last refresh, so the store has no item to
    // update: no itemsChanged is emitted, yet the download runs and logs as usual.
    const auto otherPair = Kind::translation(zh, ja);
    translation->setAvailability(zhId, jaId, Availability::installed);
    const SignalCount itemChanges(*readiness, &Readiness::itemsChanged);
    const TranslationDownloadHost host(*readiness, translation);
    await(readiness->download(otherPair));
    EXPECT_EQ(itemChanges(), 0);
    EXPECT_EQ(requested(), QStringList{"translation zh->ja"});
    EXPECT_EQ(finished(), QStringList{"translation zh->ja -> ready"});
}

TEST_F(ReadinessDownloadTest, TheHostPreparesThePairAndTheDownloadAlwaysEnds)
{
    const auto pair = Kind::translation(ja, en);
    // The outcome of the preparation does not decide the state; the check afterwards does. A
    // declined and a failed preparation therefore end alike, and the pair is ready just when it
    // was installed meanwhile.
    const struct {
        const char *name;
        bool preparationFails;
        bool installedMeanwhile;
        State expected;
    } cases[] = {
        {"installed", false, true, State::ready()},
        {"declined", false, false, State::needsDownload()},
        {"failed", true, false, State::needsDownload()},
    };
    const TranslationDownloadHost host(*readiness, translation);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        translation->setAvailability(jaId, enId, Availability::supported);
        if (c.preparationFails)
            translation->failPreparations(jaId, enId);
        // Holds the preparation halfway, which leaves time to look at the host and to change the
        // availability before the download checks it.
        translation->preparationGate().close();
        auto download = begin([&] { return readiness->download(pair); });
        ASSERT_TRUE(host.isPreparing());
        EXPECT_EQ(host.servedConfiguration()->source, jaId);
        EXPECT_EQ(host.servedConfiguration()->target, enId);
        if (c.installedMeanwhile)
            translation->setAvailability(jaId, enId, Availability::installed);
        translation->preparationGate().open();
        drainEvents();
        EXPECT_TRUE(download.isFinished());
        EXPECT_FALSE(readiness->hasTranslationWaiter());
        EXPECT_EQ(readiness->currentState(pair), c.expected);
    }
    EXPECT_EQ(finished(), (QStringList{"translation ja->en -> ready", "translation ja->en -> needsDownload",
                                       "translation ja->en -> needsDownload"}));
}

TEST_F(ReadinessDownloadTest, TheSamePairAgainRenewsTheRequestInsteadOfReplacingIt)
{
    const TranslationDownloadHost host(*readiness, translation);
    const SignalCount requestChanges(*readiness, &Readiness::translationRequestChanged);
    await(readiness->download(Kind::translation(ja, en)));
    // The request outlives its download and can still be read here. It is copied because the
    // second download renews it.
    const auto first = *readiness->translationRequest();
    await(readiness->download(Kind::translation(ja, en)));
    const auto second = *readiness->translationRequest();

    EXPECT_EQ(requestChanges(), 2);
    EXPECT_EQ(second.source, first.source);
    EXPECT_EQ(second.target, first.target);
    // Same languages but unequal: the renewed request can be told from the old one, and the host
    // opened the second one as well.
    EXPECT_NE(second, first);
    ASSERT_EQ(translation->openedConfigurations().size(), 2u) << "the host prepared the pair again";
    EXPECT_EQ(translation->openedConfigurations()[1], second);
}

TEST_F(ReadinessDownloadTest, ANewTranslationDownloadLetsTheWaitingOneGoOn)
{
    const SignalCount waiterChanges(*readiness, &Readiness::translationWaiterChanged);
    auto first = begin([&] { return readiness->download(Kind::translation(ja, en)); });
    // There is room for one waiter. Starting the second download ends the wait of the first, which
    // then checks its own pair and finishes.
    auto second = begin([&] { return readiness->download(Kind::translation(en, zh)); });

    EXPECT_TRUE(first.isFinished()) << "the earlier waiter must not be stranded";
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(readiness->translationRequest()->source, enId);
    EXPECT_EQ(readiness->translationRequest()->target, zhId);
    EXPECT_EQ(finished(), QStringList{"translation ja->en -> needsDownload"});

    readiness->finishTranslationRequest();
    drainEvents();
    EXPECT_TRUE(second.isFinished());
    // This pair was never scripted, and the fake reports such a pair as installed.
    EXPECT_EQ(finished().last(), "translation en->zh -> ready");
    // One change for the first waiter, one for its replacement by the second and one for the
    // finish.
    EXPECT_EQ(waiterChanges(), 3);
}

TEST_F(ReadinessDownloadTest, FinishingWithoutAWaiterOnlyClearsIt)
{
    const SignalCount waiterChanges(*readiness, &Readiness::translationWaiterChanged);
    const SignalCount requestChanges(*readiness, &Readiness::translationRequestChanged);
    const QStringList before = logLines();
    // Calling this with nobody waiting is allowed. It still notifies about the waiter once, but
    // leaves the request and the log untouched.
    readiness->finishTranslationRequest();
    EXPECT_EQ(waiterChanges(), 1);
    EXPECT_EQ(requestChanges(), 0);
    EXPECT_FALSE(readiness->translationRequest());
    EXPECT_EQ(logLines(), before);
}

TEST_F(ReadinessDownloadTest, AReplacedPreparationFinishesNothingAndALeavingHostEndsTheWait)
{
    translation->preparationGate().close();
    // Held by pointer so that the host can be destroyed in the middle of the test, while its
    // preparation is stuck at the closed gate.
    auto host = std::make_unique<TranslationDownloadHost>(*readiness, translation);
    auto first = begin([&] { return readiness->download(Kind::translation(ja, en)); });
    auto second = begin([&] { return readiness->download(Kind::translation(en, ja)); });
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(host->servedConfiguration()->source, enId);
    EXPECT_FALSE(second.isFinished()) << "the cancelled preparation of the first pair must not finish the second";

    // The gate is never opened, so it is the host's destruction that ends the second wait. The
    // check then reports en->ja as ready because the fake was not told otherwise.
    host.reset();
    drainEvents();
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(finished(), (QStringList{"translation ja->en -> needsDownload", "translation en->ja -> ready"}));
}
