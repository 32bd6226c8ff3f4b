/*
 * Checks that the object behind the translate screen reaches the session, readiness checks and
 * subtitle panel it was built from. The fixture assembles these stores over fakes, and the two
 * translation tests turn on the handle returned by hostTranslation(): while it is held, requests
 * for translation sessions are served, and after it is reset they run out of looks. In the slot
 * test time moves only by hand, so events are drained first and the clock is advanced before a
 * result is read.
 */
#include "ui/translate/AppTranslateScreenHost.h"

#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "services/sync/CloudSync.h"
#include "support/EventLoop.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTestBench.h"
#include "support/session/FakeMeetingParts.h"
#include "support/speech/FakeSpeech.h"
#include "ui/panel/SubtitlePanelController.h"
#include "ui/support/QmlTestEngine.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr AppLanguage ja = AppLanguage::japanese;
constexpr AppLanguage en = AppLanguage::english;

// The translate screen's host over the application's own stores, each on its fakes; the translator hosts its
// slots (no installed sessions), and the readiness checks share the translation engine.
class AppTranslateScreenHostTest : public ::testing::Test {
protected:
    AppTranslateScreenHostTest()
    {
        auto environment = parts.environment();
        // Set before the session is constructed from this environment.
        environment.capabilities = platform::Capabilities{true, false};
        session = std::make_unique<MeetingSession>(environment);
        readiness = std::make_unique<Readiness>(parts.translation, speech.environment(), parts.settings);
        host = std::make_unique<AppTranslateScreenHost>(
            AppTranslateScreenHost::Parts{*session, *readiness, sync, subtitles});
    }

    // Declaration order carries the lifetimes: sync needs the context and the parts to exist
    // already, and host comes last so that it is destroyed before the session and readiness it was
    // given.
    FakeMeetingParts parts;
    FakeSpeech speech;
    AccountTestBench accounts;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory();
    CloudSync sync{*context, accounts.makeStore(), parts.settings, parts.clock};
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    SubtitlePanelController subtitles{*engine, parts.settings, parts.clock};
    std::unique_ptr<MeetingSession> session;
    std::unique_ptr<Readiness> readiness;
    std::unique_ptr<AppTranslateScreenHost> host;
};

TEST_F(AppTranslateScreenHostTest, HostingLendsSessionsToTheTranslatorsSlotsWhileItLasts)
{
    // The probe watches the task without blocking; with no host yet, waiting for it here would not
    // get past this line.
    TaskProbe<void> first(session->translator().prepare(ja, en));
    drainEvents();
    EXPECT_EQ(parts.translation->counters().hostedSessions, 0) << "no host yet";

    // The request is already pending, so this also shows that a host arriving late still serves
    // it.
    auto hosts = host->hostTranslation();
    drainEvents();
    parts.clock.advanceSeconds(0.1); // the waiting request's next look
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(first.error(), nullptr);
    // Fatal on purpose, because front() below needs an entry.
    ASSERT_EQ(parts.translation->openedConfigurations().size(), 1u);
    EXPECT_EQ(parts.translation->openedConfigurations().front().source, "ja");

    // Without the host the pair's worker waits in vain (200 looks, 0.1 s apart).
    hosts.reset();
    // Another pair than before, so the session opened for ja to en cannot answer this request.
    TaskProbe<void> second(session->translator().prepare(AppLanguage::chinese, en));
    drainEvents();
    // 200 × 0.1 s = 20 s, just enough to use up the last look and end the task with an error.
    parts.clock.advanceSeconds(20.0);
    ASSERT_TRUE(second.isDone());
    EXPECT_NE(second.error(), nullptr);
}

TEST_F(AppTranslateScreenHostTest, HostingServesTheReadinessTranslationDownloads)
{
    parts.translation->setAvailability(QStringLiteral("ja"), QStringLiteral("en"),
                                       platform::translation::Availability::supported);
    auto hosts = host->hostTranslation();
    await(readiness->refresh(ja, en, AudioSource::system));
    const auto kind = ReadinessKind::translation(ja, en);
    ASSERT_EQ(readiness->currentState(kind), ReadinessState::needsDownload());

    // The download needs the host held above; when it is done, no waiter may be left behind in the
    // readiness checks.
    TaskProbe<void> download(readiness->download(kind));
    ASSERT_TRUE(runUntil([&] { return download.isDone(); }));
    EXPECT_FALSE(readiness->hasTranslationWaiter());
    EXPECT_GE(parts.translation->counters().preparations, 1);
}

TEST_F(AppTranslateScreenHostTest, HidingThePanelMakesNone)
{
    host->setPanelVisible(false);
    EXPECT_EQ(subtitles.panel(), nullptr);
}

} // namespace
