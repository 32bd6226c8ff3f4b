/*
 * Checks how the root view model picks its screen, banner, account symbol and start-up work, first
 * through its static rules and then on a live object over the test bench. The fixture's root view
 * works on the bench's stores, so a test drives it from outside: it scripts the service's answer
 * and runs an update check, starts or stops a meeting, or signs in, and then reads what the root
 * view shows. Start-up work begins once appear() was called and the main screen is up, and has to
 * be awaited before its uploads are counted.
 */
#include "ui/root/RootViewModel.h"

#include "core/MemorySettings.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "ui/style/Icons.h"
#include "ui/support/AppTestBench.h"
#include "ui/update/RequiredUpdateModel.h"
#include "ui/update/UpdateBannerModel.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Phase = MeetingSession::Phase;
using Screen = RootViewModel::Screen;
using State = UpdateChecker::State;

namespace {

const QString downloadURL = QStringLiteral("https://example.com/orvinta.tar.gz");

UpdateChecker::Update offered(const char *version)
{
    return {QString::fromLatin1(version), QUrl(downloadURL)};
}

// The root view over the bench's stores and store of meetings, with settings that outlive a "restart".
class RootViewModelTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the first root view is made the same
    // way as one after a restart.
    RootViewModelTest() { restart(); }

    // A new root view on the same stores and settings, as after the application was started again.
    void restart()
    {
        // The old root view goes first: a plain assignment would build the new one while the old
        // one still reacts to the same stores.
        root.reset();
        auto &stores = bench.app().stores();
        root = std::make_unique<RootViewModel>(RootViewModel::Stores{stores.updates(), stores.session(),
                                                                     stores.account(), stores.sync(), context(),
                                                                     settings, *bench.desktop});
    }

    // Lets the update check find `latest` (required when this version is older than `minimum`).
    void serviceOffers(const char *latest, const char *minimum)
    {
        // The check is awaited and the queued events are run, so that a test can read the root
        // view as soon as this returns.
        bench.service.appVersion().set(QString::fromLatin1(latest), QString::fromLatin1(minimum), downloadURL);
        await(bench.app().stores().updates().check());
        drainEvents();
    }
    // The running version is above the minimum of 0.0.1, so the update is offered without being
    // required.
    void offerAvailable(const char *latest) { serviceOffers(latest, "0.0.1"); }
    // With the minimum equal to the latest, say 3.0 for both, the running version is too old and
    // the update is required.
    void offerRequired(const char *latest) { serviceOffers(latest, latest); }
    // Nothing newer and a minimum that is met: this also takes back an earlier offer.
    void offerNothing() { serviceOffers("0.0.1", "0.0.1"); }

    void startMeeting()
    {
        // ASSERT macros need a function that returns void, and a failed one leaves only this
        // helper: the calling test goes on with its next line.
        await(session().start(AppLanguage::japanese, AppLanguage::english, AudioSource::system, nullptr));
        ASSERT_EQ(session().phase(), Phase::running);
    }
    void stopMeeting()
    {
        await(session().stop());
        ASSERT_EQ(session().phase(), Phase::idle);
    }

    // A meeting that an earlier run left unfinished, with `lines` lines.
    std::shared_ptr<Meeting> leftUnfinished(int lines)
    {
        // Ten minutes back leaves room for the lines, which follow at ten-second steps: two lines
        // lie at start + 10 s and start + 20 s, both in the past.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
        auto meeting = std::make_shared<Meeting>(start, 0, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(false);
        meeting->setCloudID(Meeting::makeCloudID(start));
        context().insert(meeting);
        for (int i = 0; i < lines; ++i) {
            auto line = std::make_shared<MeetingLine>(i, QStringLiteral("こんにちは"), QStringLiteral("Hello"), false,
                                                      start.addSecs(10 * (i + 1)));
            line->setMeeting(meeting);
            context().insert(line);
        }
        context().save();
        return meeting;
    }

    void runStartupToItsEnd()
    {
        ASSERT_TRUE(root->startup());
        // The handle is copied, so the wait stays with this one run even if the root view begins
        // another. The assertion before it guards the dereference.
        const auto startup = *root->startup();
        ASSERT_TRUE(runUntil([&] { return startup.isFinished(); }));
    }

    // Counts the PUT requests that reached the scripted service for this meeting, matched by its
    // cloud ID: 0 means it was never sent.
    int uploads(const std::shared_ptr<Meeting> &meeting) const
    {
        return bench.service.count(QStringLiteral("PUT"), QStringLiteral("/v1/meetings/") + meeting->cloudID());
    }

    MeetingSession &session() { return bench.app().stores().session(); }

    // The application's store of meetings, the one its backup works on (opened when the backup is made).
    ModelContext &context()
    {
        // Called for its side effect: making the backup opens the store, so this has to come
        // before the dereference below.
        bench.app().stores().sync();
        return *bench.app().modelContext();
    }

    // The order matters: members are destroyed in reverse, so the root view goes before the
    // settings and the stores it was given.
    AppTestBench bench;
    core::MemorySettings settings;
    std::unique_ptr<RootViewModel> root;
};

} // namespace

TEST(RootViewRules, screenAndBannerFollowTheUpdateAndTheMeetingPhase)
{
    const State available = State::available(offered("2.0"));
    const State required = State::required(offered("2.0"));
    const State upToDate = State::upToDate();
    struct Case {
        const State &state;
        Phase phase;
        Screen screen;
        bool banner;
    };
    // A meeting under way outranks the update: a required one takes the screen only when idle and
    // stays on main while starting, running or stopping. The banner needs both an available update
    // and the idle phase.
    const Case cases[] = {
        {upToDate, Phase::idle, Screen::main, false},
        {upToDate, Phase::running, Screen::main, false},
        {available, Phase::idle, Screen::main, true},
        {available, Phase::starting, Screen::main, false},
        {available, Phase::running, Screen::main, false},
        {available, Phase::stopping, Screen::main, false},
        {required, Phase::idle, Screen::requiredUpdate, false},
        {required, Phase::starting, Screen::main, false},
        {required, Phase::running, Screen::main, false},
        {required, Phase::stopping, Screen::main, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RootViewModel::screenFor(c.state, c.phase), c.screen) << int(c.phase);
        EXPECT_EQ(RootViewModel::showsBannerFor(c.state, QString(), c.phase), c.banner) << int(c.phase);
    }
    // Dismissed: exactly that version stays away.
    EXPECT_FALSE(RootViewModel::showsBannerFor(available, QStringLiteral("2.0"), Phase::idle));
    // The versions are compared as text: a dismissed "2.0.0" does not hide "2.0", though both name
    // the same release number.
    EXPECT_TRUE(RootViewModel::showsBannerFor(available, QStringLiteral("2.0.0"), Phase::idle));
    EXPECT_TRUE(RootViewModel::showsBannerFor(available, QStringLiteral("1.9"), Phase::idle));
}

TEST_F(RootViewModelTest, theBannerShowsWhileIdleAndStaysAwayAfterDismissAlsoAfterARestart)
{
    EXPECT_EQ(root->banner(), nullptr);
    offerAvailable("2.0");
    ASSERT_NE(root->banner(), nullptr);
    EXPECT_EQ(root->banner()->latestVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(root->banner()->downloadURL(), QUrl(downloadURL));
    EXPECT_EQ(root->screen(), Screen::main);

    startMeeting();
    EXPECT_EQ(root->banner(), nullptr);
    stopMeeting();
    ASSERT_NE(root->banner(), nullptr);

    root->banner()->dismiss();
    EXPECT_EQ(root->banner(), nullptr);
    EXPECT_EQ(settings.stringValue(RootViewModel::dismissedUpdateVersionKey), QStringLiteral("2.0"));

    // The update store belongs to the bench and still offers 2.0, so only the dismissal kept in
    // the settings can hold the banner back here.
    restart();
    EXPECT_EQ(root->banner(), nullptr);

    offerAvailable("2.1");
    ASSERT_NE(root->banner(), nullptr);
    EXPECT_EQ(root->banner()->latestVersion(), QStringLiteral("2.1"));
}

TEST_F(RootViewModelTest, aRequiredUpdateDuringAMeetingWaitsUntilTheMeetingIsIdle)
{
    int screenChanges = 0;
    QObject::connect(root.get(), &RootViewModel::screenChanged, [&] { ++screenChanges; });
    startMeeting();
    offerRequired("3.0");
    EXPECT_EQ(root->screen(), Screen::main);
    EXPECT_EQ(root->requiredUpdate(), nullptr);
    EXPECT_EQ(screenChanges, 0);

    stopMeeting();
    EXPECT_EQ(root->screen(), Screen::requiredUpdate);
    ASSERT_NE(root->requiredUpdate(), nullptr);
    EXPECT_EQ(root->requiredUpdate()->latestVersion(), QStringLiteral("3.0"));
    EXPECT_FALSE(root->requiredUpdate()->isChecking());
    EXPECT_EQ(root->banner(), nullptr);
    // One signal in all: the offer during the meeting raised none, and the stop raised a single
    // one.
    EXPECT_EQ(screenChanges, 1);

    offerNothing();
    EXPECT_EQ(root->screen(), Screen::main);
    EXPECT_EQ(root->requiredUpdate(), nullptr);
}

TEST_F(RootViewModelTest, theAccountSymbolFollowsTheSignIn)
{
    // Both possible symbols are looked up, not just the one now shown, since a name missing from
    // the icon table gives an empty ligature.
    for (const QString &symbol : {RootViewModel::accountSymbolFor(false), RootViewModel::accountSymbolFor(true)})
        EXPECT_FALSE(ui::Icons::ligature(symbol).isEmpty()) << symbol.toStdString();

    EXPECT_EQ(root->accountSymbol(), QStringLiteral("person.crop.circle"));
    int changes = 0;
    QObject::connect(root.get(), &RootViewModel::accountSymbolChanged, [&] { ++changes; });
    bench.signIn();
    EXPECT_EQ(root->accountSymbol(), QStringLiteral("person.crop.circle.badge.checkmark"));
    await(bench.app().stores().account().signOut());
    EXPECT_EQ(root->accountSymbol(), QStringLiteral("person.crop.circle"));
    // One signal for the sign-in and one for the sign-out, with no extra one between them.
    EXPECT_EQ(changes, 2);
}

TEST_F(RootViewModelTest, theSheetsOpenAndCloseThroughTheirFlags)
{
    EXPECT_FALSE(root->showsHistory());
    EXPECT_FALSE(root->showsAccount());
    root->setShowsHistory(true);
    EXPECT_TRUE(root->showsHistory());
    EXPECT_FALSE(root->showsAccount());
    root->setShowsHistory(false);
    root->setShowsAccount(true);
    EXPECT_FALSE(root->showsHistory());
    EXPECT_TRUE(root->showsAccount());
}

TEST_F(RootViewModelTest, theStartupClosesUnfinishedMeetingsBeforeItBacksUp)
{
    bench.signIn();
    // The two take different paths at start-up: a meeting with lines is finished and kept, one
    // without lines is deleted.
    const auto withLines = leftUnfinished(2);
    const auto withoutLines = leftUnfinished(0);

    root->appear();
    runStartupToItsEnd();

    EXPECT_TRUE(withLines->isFinished());
    EXPECT_TRUE(withoutLines->isDeleted());
    // A backup only takes finished meetings: the meeting was closed before the sync looked at it.
    EXPECT_EQ(uploads(withLines), 1);
    EXPECT_TRUE(withLines->syncedAt().has_value());
    EXPECT_EQ(bench.app().stores().sync().status(), CloudSync::Status::idle());
    EXPECT_EQ(root->startupRuns(), 1);
}

TEST_F(RootViewModelTest, theStartupRunsAgainWhenTheRequiredScreenGivesWay)
{
    bench.signIn();
    // Required before appear(), so the required screen is the first one shown and appear() itself
    // starts no run.
    offerRequired("3.0");
    root->appear();
    EXPECT_EQ(root->screen(), Screen::requiredUpdate);
    EXPECT_EQ(root->startupRuns(), 0); // the required screen carries no start-up work

    const auto meeting = leftUnfinished(1);
    offerNothing();
    EXPECT_EQ(root->screen(), Screen::main);
    EXPECT_EQ(root->startupRuns(), 1);
    runStartupToItsEnd();
    EXPECT_TRUE(meeting->isFinished());
    EXPECT_EQ(uploads(meeting), 1);

    // Each return of the main screen runs it once more.
    offerRequired("3.0");
    const auto another = leftUnfinished(1);
    // Still unfinished, so no run has touched it while the required screen is up.
    EXPECT_FALSE(another->isFinished());
    offerNothing();
    EXPECT_EQ(root->startupRuns(), 2);
    runStartupToItsEnd();
    EXPECT_TRUE(another->isFinished());
    EXPECT_EQ(uploads(another), 1);
}

TEST_F(RootViewModelTest, theStartupBacksUpForTheSessionRestoredFromTheKeyring)
{
    bench.signIn();
    // The next launch: the keyring answers only later.
    bench.secrets.hold();
    // The bench's own account is already signed in and could not show the wait. This second store
    // on the same secrets has to read its session back from the held keyring.
    auto account = std::make_unique<AccountStore>(bench.secrets, *bench.desktop, bench.clock(),
                                                  core::Settings::standard());
    CloudSync sync(context(), *account, bench.meeting.settings, bench.clock());
    auto &stores = bench.app().stores();
    root = std::make_unique<RootViewModel>(RootViewModel::Stores{stores.updates(), stores.session(), *account,
                                                                 sync, context(), settings, *bench.desktop});
    const auto meeting = leftUnfinished(1);
    root->appear();
    EXPECT_TRUE(meeting->isFinished()); // closing does not wait for the keyring
    // Gives a run that did not wait for the keyring the chance to upload, so that the two checks
    // below can fail.
    drainEvents();
    EXPECT_FALSE(root->startup()->isFinished());
    EXPECT_EQ(uploads(meeting), 0);

    bench.secrets.release();
    runStartupToItsEnd();
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(uploads(meeting), 1);
    // The root view is a fixture member and would outlive the local account and sync it refers to,
    // so it has to go before this body ends.
    root.reset();
}
