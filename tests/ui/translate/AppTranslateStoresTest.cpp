/*
 * Checks the adapter that gives the translate screen one interface over the session, readiness
 * checks, sync, model context and subtitle panel. Calls go in through the adapter and results are
 * read from the underlying stores, or the other way round for change signals, so a test fails when
 * forwarding breaks in either direction. Translation hosting lasts as long as the handle from
 * hostTranslation() is held, and the slot test steps a manual clock to show a request served with
 * the handle and failing without it.
 */
#include "ui/translate/AppTranslateStores.h"

#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"
#include "support/EventLoop.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTestBench.h"
#include "support/session/FakeMeetingParts.h"
#include "support/speech/FakeSpeech.h"
#include "ui/panel/SubtitlePanelController.h"
#include "ui/support/QmlTestEngine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr AppLanguage ja = AppLanguage::japanese;
constexpr AppLanguage en = AppLanguage::english;

// The translate screen's stores over the application's own, each on its fakes; the translator hosts its
// slots (no installed sessions), and the readiness checks share the translation engine.
class AppTranslateStoresTest : public ::testing::Test {
protected:
    AppTranslateStoresTest()
    {
        auto environment = parts.environment();
        environment.capabilities = platform::Capabilities{true, false};
        session = std::make_unique<MeetingSession>(environment);
        readiness = std::make_unique<Readiness>(parts.translation, speech.environment(), parts.settings);
        stores = std::make_shared<AppTranslateStores>(
            AppTranslateStores::Parts{*session, *readiness, sync, *context, subtitles});
    }

    // Members are destroyed in reverse order, so stores, which was given the session, readiness,
    // sync, context and subtitles, lets go first. A new member that stores depends on belongs
    // above it.
    FakeMeetingParts parts;
    FakeSpeech speech;
    AccountTestBench accounts;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory();
    CloudSync sync{*context, accounts.makeStore(), parts.settings, parts.clock};
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    SubtitlePanelController subtitles{*engine, parts.settings, parts.clock};
    std::unique_ptr<MeetingSession> session;
    std::unique_ptr<Readiness> readiness;
    std::shared_ptr<AppTranslateStores> stores;
};

TEST_F(AppTranslateStoresTest, HostingLendsSessionsToTheTranslatorsSlotsWhileItLasts)
{
    // Started before any host exists, so that the request is found waiting when the handle is
    // taken.
    TaskProbe<void> first(session->translator().prepare(ja, en));
    drainEvents();
    EXPECT_EQ(parts.translation->counters().hostedSessions, 0) << "no host yet";

    auto hosts = stores->hostTranslation();
    drainEvents();
    // Draining alone is not enough: the request looks again only when the clock has moved by one
    // interval of 0.1 s.
    parts.clock.advanceSeconds(0.1); // the waiting request's next look
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(first.error(), nullptr);
    ASSERT_EQ(parts.translation->openedConfigurations().size(), 1u);
    EXPECT_EQ(parts.translation->openedConfigurations().front().source, "ja");

    // Without the host the pair's worker waits in vain (200 looks, 0.1 s apart).
    hosts.reset();
    // A fresh pair is needed here, as the ja to en pair has already been prepared successfully.
    TaskProbe<void> second(session->translator().prepare(AppLanguage::chinese, en));
    drainEvents();
    // One jump covers the whole wait, 200 × 0.1 s, after which the request gives up with an error.
    parts.clock.advanceSeconds(20.0);
    ASSERT_TRUE(second.isDone());
    EXPECT_NE(second.error(), nullptr);
}

TEST_F(AppTranslateStoresTest, HostingServesTheReadinessTranslationDownloads)
{
    // Supported but not installed is what makes the refresh below report a needed download; the
    // assertion on the state guards that starting point.
    parts.translation->setAvailability(QStringLiteral("ja"), QStringLiteral("en"),
                                       platform::translation::Availability::supported);
    auto hosts = stores->hostTranslation();
    // Refreshed through the adapter but read from readiness itself, so both must be working on the
    // same object.
    await(stores->refresh(ja, en, AudioSource::system));
    const auto kind = ReadinessKind::translation(ja, en);
    ASSERT_EQ(readiness->currentState(kind), ReadinessState::needsDownload());

    TaskProbe<void> download(stores->download(kind));
    ASSERT_TRUE(runUntil([&] { return download.isDone(); }));
    // A waiter still registered here would mean that the download ended without its request being
    // cleared.
    EXPECT_FALSE(readiness->hasTranslationWaiter());
    EXPECT_GE(parts.translation->counters().preparations, 1);
}

TEST_F(AppTranslateStoresTest, PassesTheSessionsChangesOn)
{
    // The spies listen to the signals declared on the base interface, which is what a caller
    // holding only TranslateStores can connect to.
    QSignalSpy error(stores.get(), &TranslateStores::errorMessageChanged);
    QSignalSpy readinessChanged(stores.get(), &TranslateStores::readinessChanged);
    stores->setErrorMessage(QStringLiteral("failed"));
    EXPECT_EQ(session->errorMessage(), std::optional<QString>(QStringLiteral("failed")));
    // Exactly one signal: the message is set through the adapter and must not be announced a
    // second time when the session reports it back.
    EXPECT_EQ(error.count(), 1);
    await(stores->refresh(ja, en, AudioSource::system));
    // A lower bound only, since one refresh may report several steps on its way to the result.
    EXPECT_GE(readinessChanged.count(), 1);
    EXPECT_EQ(stores->readinessItems(), readiness->items());
    EXPECT_EQ(stores->allReady(), readiness->allReady());
    stores->setPanelVisible(false);
    EXPECT_EQ(subtitles.panel(), nullptr) << "hiding makes no panel";
}

} // namespace
