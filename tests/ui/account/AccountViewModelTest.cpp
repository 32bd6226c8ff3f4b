// The account sheet's rules against the fake service: the backup row's table, the one sync that a sign-in on the
// open sheet starts, the Google sign-in that closing the sheet (or Cancel) ends, "Sync Now", the user row and the
// sign-out.
#include "ui/account/AccountViewModel.h"

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"

#include <QLocale>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing_support::FakeService;
using testing_support::runUntil;
using State = AccountViewModel::BackupState;

namespace {

const QString meetingsPath = QStringLiteral("/v1/meetings");

// Each test has a real sync and a real sheet over the store and fake service of `bench`. A test
// moves time with `bench.clock`, and sees what the sheet asked of the service through the request
// counts and the answers it scripts beforehand.
class AccountViewModelTest : public testing_support::AccountTest {
protected:
    // The members are complete before this body runs, so the `bench.makeStore()` in the
    // initializer of `sync` has already been called when `store()` is used here.
    AccountViewModelTest()
    {
        sheet.setAccount(&store());
        sheet.setSync(&sync);
    }

    // Nothing the test started is left running: the sync that a sign-in on the open sheet starts from the event
    // loop would otherwise reach the fake service during the next test, or outlive the sync store.
    void TearDown() override
    {
        // This must come before the base teardown, while the event loop can still carry the sync
        // to its end. A failed ASSERT inside `settle` returns only from `settle`, so the base
        // teardown runs even when the wait times out.
        settle();
        AccountTest::TearDown();
    }

    // Stands for the number of syncs: one sync that ran to its end is expected to have asked for
    // the list exactly once.
    int listRequests() { return bench.service.count("GET", meetingsPath); }
    // Waits for the running sync (one that has started) to end.
    void finishSync()
    {
        // Without this check the wait below would pass at once when no sync had started, and the
        // test would go on to judge an idle sheet. It also means that `syncNow` must have the sync
        // running by the time it returns, since the tests call this directly after it.
        ASSERT_TRUE(sync.running()) << "no sync runs";
        ASSERT_TRUE(runUntil([this] { return !sync.running(); }));
    }
    // Lets the sheet act on what has happened (it hears of a sign-in from the event loop), then waits for any sync
    // that this started to end.
    void settle()
    {
        // Draining comes first because a sync that has not begun yet looks the same as one that
        // has ended: the wait alone would return before the sign-in was even noticed.
        testing_support::drainEvents();
        ASSERT_TRUE(runUntil([this] { return !sync.running(); }));
    }

    // A finished meeting with one line, stored on this device.
    void storeMeeting()
    {
        // The line is not inserted on its own. It is tied to a meeting that the context already
        // holds, and the save comes last so that it covers both.
        auto meeting = std::make_shared<Meeting>(bench.clock.now(), 30, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(true);
        context->insert(meeting);
        auto line = std::make_shared<MeetingLine>(0, QStringLiteral("line"), QStringLiteral("行"), false,
                                                  bench.clock.now());
        line->setMeeting(meeting);
        context->save();
    }

    // The order of these members matters. `sync` is built from `*context` and `settings`, so both
    // stand before it, and `sheet`, which is given the address of `sync`, stands last so that it
    // is destroyed first.
    core::MemorySettings settings;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&bench.clock, false, {}});
    CloudSync sync{*context, bench.makeStore(), settings, bench.clock};
    AccountViewModel sheet;
};

// The status decides before the time does. A running sync shows no text and a failed one shows its
// message, whether or not there was an earlier sync; only an idle status looks at the time, to
// choose between "On" and "Up to date".
TEST(AccountBackupStatusTest, TheRowShowsTheStatusThenTheLastSync)
{
    // The default locale belongs to the whole process and decides how the time is written, so it
    // is fixed for this test and put back at the end. The loop uses EXPECT, not ASSERT, so that a
    // failing row cannot skip the restoring line.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime synced(QDate(2026, 3, 14), QTime(14, 5, 30), Qt::LocalTime);
    // The last row gives the same moment in UTC. The text must be in local time, so 14:05:30 reads
    // "2:05 PM" in both of the last two rows, with the seconds dropped.
    const struct {
        CloudSync::Status status;
        std::optional<QDateTime> lastSyncedAt;
        AccountViewModel::BackupStatus shown;
    } cases[] = {
        {CloudSync::Status::syncing(), std::nullopt, {State::syncing, ""}},
        {CloudSync::Status::syncing(), synced, {State::syncing, ""}},
        {CloudSync::Status::failed("Could not reach the server."), synced, {State::failed, "Could not reach the server."}},
        {CloudSync::Status::failed("Could not reach the server."), std::nullopt,
         {State::failed, "Could not reach the server."}},
        {CloudSync::Status::idle(), std::nullopt, {State::on, "On"}},
        {CloudSync::Status::idle(), synced, {State::upToDate, "Up to date · 2:05 PM"}},
        {CloudSync::Status::idle(), synced.toUTC(), {State::upToDate, "Up to date · 2:05 PM"}},
    };
    for (const auto &c : cases) {
        const auto shown = AccountViewModel::backupStatus(c.status, c.lastSyncedAt);
        EXPECT_EQ(shown.state, c.shown.state);
        EXPECT_EQ(shown.text, c.shown.text);
    }
    QLocale::setDefault(before);
}

// `appear` is called while signed out, so the sign-in happens under an open sheet; that change,
// not the signed-in state itself, is what starts the sync.
TEST_F(AccountViewModelTest, ASignInWhileTheSheetIsShownStartsOneSync)
{
    sheet.appear();
    EXPECT_FALSE(sheet.isSignedIn());
    // The held answer keeps the sync in flight until `releaseHeld`. With an ordinary answer it
    // could be over before the syncing state is checked.
    bench.service.script("GET", meetingsPath, FakeService::Scripted::held());
    QSignalSpy accountState(&sheet, &AccountViewModel::accountStateChanged);
    bench.signIn();
    EXPECT_TRUE(sheet.isSignedIn());
    // At least one, because how often the signal is repeated during a sign-in is not part of the
    // rule.
    EXPECT_GE(accountState.count(), 1);

    ASSERT_TRUE(runUntil([this] { return bench.service.heldCount() == 1; }));
    EXPECT_EQ(sheet.backupState(), State::syncing);
    EXPECT_FALSE(sheet.canSyncNow());
    bench.service.releaseHeld();
    finishSync();
    EXPECT_EQ(sheet.backupState(), State::upToDate);
    EXPECT_TRUE(sheet.canSyncNow());
    // One more turn of the event loop, so that a second sync started late would still be counted
    // below.
    testing_support::drainEvents();
    EXPECT_EQ(listRequests(), 1);
}

// The request count is never reset, so the last zero covers the whole test: the first appearance,
// the sign-out on the open sheet and the sign-in after `disappear`.
TEST_F(AccountViewModelTest, NoSyncAtFirstAppearanceWhileHiddenOrOnSignOut)
{
    bench.signIn();
    sheet.appear();
    testing_support::drainEvents();
    EXPECT_EQ(listRequests(), 0) << "already signed in when shown";

    sheet.signOut();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSignedIn(); }));
    sheet.disappear();
    bench.signIn();
    testing_support::drainEvents();
    EXPECT_EQ(listRequests(), 0) << "signed in while the sheet was closed";
    // Signed in and idle but never synced, so the row has no time to show.
    EXPECT_EQ(sheet.backupState(), State::on);
}

TEST_F(AccountViewModelTest, ClosingTheSheetEndsAGoogleSignInSilently)
{
    sheet.appear();
    EXPECT_EQ(sheet.googleButtonTitle(), "Continue with Google");
    sheet.startGoogleSignIn();
    EXPECT_TRUE(sheet.isSigningIn());
    EXPECT_EQ(sheet.googleButtonTitle(), "Waiting for Google…");
    // With polls due every two seconds, this proves that the polling was really under way before
    // the sheet closes.
    bench.clock.advance(4s); // two polls

    sheet.disappear();
    // The end of the sign-in arrives through the event loop, so it is waited for. Only then do an
    // empty error and a clock without timers mean anything.
    ASSERT_TRUE(runUntil([this] { return !store().isSigningIn(); }));
    EXPECT_EQ(sheet.errorMessage(), "");
    EXPECT_EQ(bench.clock.pendingTimers(), 0u) << "the polling has stopped";

    // The same store under a new view model: the ended sign-in must not show up again when the
    // sheet is next opened.
    AccountViewModel reopened;
    reopened.setAccount(&store());
    reopened.appear();
    EXPECT_FALSE(reopened.isSigningIn());
    EXPECT_EQ(reopened.googleButtonTitle(), "Continue with Google");
}

TEST_F(AccountViewModelTest, CancelEndsTheGoogleSignInAndTheSheetStaysUsable)
{
    sheet.appear();
    sheet.startGoogleSignIn();
    sheet.cancelSignIn();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSigningIn(); }));
    EXPECT_EQ(sheet.errorMessage(), "");

    // The sheet is still open: a sign-in that now completes in the browser starts the sync.
    sheet.startGoogleSignIn();
    // Each start opens its own page in the browser, the cancelled one included. The ASSERT also
    // guards the `last()` below, which needs a list that is not empty.
    ASSERT_EQ(bench.desktop.opened.size(), 2);
    // The challenge in the address tells the fake service which sign-in to complete. It is taken
    // from the last page, since the first belongs to the sign-in that was cancelled.
    const QString challenge = QUrlQuery(bench.desktop.opened.last()).queryItemValue("challenge");
    bench.service.accounts().completeGoogleSignIn(challenge, bench.service.accounts().user("person@example.com"));
    // One polling interval, so that the next poll finds the completed sign-in.
    bench.clock.advance(2s);
    ASSERT_TRUE(runUntil([this] { return sheet.isSignedIn(); }));
    settle();
    EXPECT_EQ(sheet.backupState(), State::upToDate);
    EXPECT_EQ(listRequests(), 1);
}

// Signing in before `appear` keeps the automatic sync out of this test, so the held request can
// only come from `syncNow`.
TEST_F(AccountViewModelTest, SyncNowBacksUpAStoredMeetingAndIsDisabledWhileSyncing)
{
    bench.signIn();
    sheet.appear();
    storeMeeting();
    EXPECT_TRUE(sheet.canSyncNow());
    EXPECT_EQ(sheet.backupState(), State::on);

    bench.service.script("GET", meetingsPath, FakeService::Scripted::held());
    sheet.syncNow();
    ASSERT_TRUE(runUntil([this] { return bench.service.heldCount() == 1; }));
    EXPECT_FALSE(sheet.canSyncNow());
    bench.service.releaseHeld();
    finishSync();
    EXPECT_TRUE(sheet.canSyncNow());
    // Looks at what the service holds for this user, as an up-to-date row alone would not prove
    // that the meeting was sent.
    EXPECT_EQ(bench.service.meetings().meetings(store().user()->id).size(), 1);
    EXPECT_TRUE(sheet.backupText().startsWith("Up to date · "));
}

TEST_F(AccountViewModelTest, AFailedBackupShowsItsTextUntilTheNextSync)
{
    bench.signIn();
    sheet.appear();
    // The scripted error answers one request only. The second `syncNow` gets the ordinary answer
    // and so clears the failure.
    bench.service.script("GET", meetingsPath, FakeService::Scripted::error(500, "server_error"));
    sheet.syncNow();
    finishSync();
    EXPECT_EQ(sheet.backupState(), State::failed);
    EXPECT_EQ(sheet.backupText(), sync.status().message());
    EXPECT_FALSE(sheet.backupText().isEmpty());
    EXPECT_TRUE(sheet.canSyncNow());

    sheet.syncNow();
    finishSync();
    EXPECT_EQ(sheet.backupState(), State::upToDate);
}

// The sheet is never shown here: the user row follows the account store alone, without `appear`.
TEST_F(AccountViewModelTest, TheUserRowShowsTheNameOnlyWhenThereIsOne)
{
    bench.signIn("plain@example.com");
    EXPECT_EQ(sheet.userEmail(), "plain@example.com");
    EXPECT_EQ(sheet.userDisplayName(), "");

    sheet.signOut();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSignedIn(); }));
    // The name must be registered with the service before the sign-in, because the row is read
    // directly after it.
    bench.service.accounts().user("named@example.com", QStringLiteral("Ada Lovelace"));
    bench.signIn("named@example.com");
    EXPECT_EQ(sheet.userDisplayName(), "Ada Lovelace");
    EXPECT_EQ(sheet.userEmail(), "named@example.com");
}

TEST_F(AccountViewModelTest, SigningOutShowsTheSignedOutPageAndKeepsTheMeetings)
{
    bench.signIn();
    sheet.appear();
    storeMeeting();
    QSignalSpy accountState(&sheet, &AccountViewModel::accountStateChanged);
    sheet.signOut();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSignedIn(); }));
    EXPECT_GE(accountState.count(), 1);
    EXPECT_EQ(sheet.userEmail(), "");
    // Read from the local context, not from the service: signing out must leave the stored meeting
    // on this device.
    EXPECT_EQ(context->fetch().size(), 1u);
}

TEST_F(AccountViewModelTest, AFailedSignInStepIsShownAsItCame)
{
    // The status and code come from the service, and the sentence that the sheet shows for them
    // must be the readable one, not "rate_limited".
    bench.service.script("POST", "/v1/auth/email/code", FakeService::Scripted::error(429, "rate_limited"));
    testing_support::await(store().requestEmailCode("person@example.com"));
    EXPECT_EQ(sheet.errorMessage(), "Too many attempts. Wait a moment and try again.");
}

// Codes and names made by a hostile service to forge log lines ("…\n2099-… INFO [account] FORGED-LINE") or to
// flood the log and the sheet (2 MB).
const QString forgedText = QStringLiteral("x\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in");
const QString floodText = QString(2 * 1024 * 1024, 'e');

// A text fit for one line of the log or one label: no line break, and short.
bool isOneShortLine(const QString &text)
{
    return !text.contains('\n') && !text.contains('\r') && text.size() < 400;
}

// Takes the same two texts along three ways into the interface: the error of a sign-in step, the
// error of a sync, and the user's name. The first two are checked in the log as well.
TEST_F(AccountViewModelTest, ServiceCodesAndNamesReachTheLogAndTheSheetAsOneShortLine)
{
    for (const QString &code : {forgedText, floodText}) {
        // A new tail for each code, so that the single entry counted below belongs to this request
        // and not to the one before.
        testing_support::LogTail log;
        bench.service.script("POST", "/v1/auth/email/code", FakeService::Scripted::error(400, code));
        testing_support::await(store().requestEmailCode("person@example.com"));
        // The failure output is cut to 300 characters too; otherwise a failing check would print
        // the two million characters it complains about.
        EXPECT_TRUE(isOneShortLine(sheet.errorMessage())) << sheet.errorMessage().left(300).toStdString();
        ASSERT_EQ(log.entries().size(), 1);
        EXPECT_TRUE(isOneShortLine(log.entries().front())) << log.entries().front().left(300).toStdString();
    }

    bench.signIn();
    sheet.appear();
    for (const QString &code : {forgedText, floodText}) {
        testing_support::LogTail log;
        bench.service.script("GET", meetingsPath, FakeService::Scripted::error(500, code));
        sheet.syncNow();
        finishSync();
        ASSERT_EQ(sheet.backupState(), State::failed);
        EXPECT_TRUE(isOneShortLine(sheet.backupText())) << sheet.backupText().left(300).toStdString();
        // A sync may log several lines, so each is checked. The list must not be empty, or the
        // loop would pass without having checked anything.
        const QStringList lines = log.entries();
        ASSERT_FALSE(lines.isEmpty());
        for (const QString &line : lines)
            EXPECT_TRUE(isOneShortLine(line)) << line.left(300).toStdString();
    }

    sheet.signOut();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSignedIn(); }));
    // The longest name a reply may carry (a longer one makes the reply invalid).
    bench.service.accounts().user("named@example.com", (forgedText + floodText).left(AccountUser::maxDisplayNameLength));
    bench.signIn("named@example.com");
    EXPECT_TRUE(isOneShortLine(sheet.userDisplayName())) << sheet.userDisplayName().left(300).toStdString();
    // The line break has become the two visible characters backslash and n, so the text after it
    // stays on the same line.
    EXPECT_TRUE(sheet.userDisplayName().startsWith("x\\n2099-01-01"));
    // U+2026 is the ellipsis, which shows that the name was shortened although the service was
    // allowed to send it at this length.
    EXPECT_TRUE(sheet.userDisplayName().endsWith(QChar(0x2026)));
}

TEST_F(AccountViewModelTest, ASessionTheKeyringCouldNotStoreIsLoggedAndShownUnderTheUser)
{
    // The sign-in itself still succeeds. Only the storing of the session fails, and that becomes
    // known later, which is why the notice is waited for.
    bench.secrets.setReachable(false);
    testing_support::LogTail log;
    bench.signIn();
    ASSERT_TRUE(runUntil([this] { return !sheet.sessionNotice().isEmpty(); }));
    EXPECT_TRUE(store().sessionSaveFailed());
    EXPECT_EQ(sheet.sessionNotice(),
              "Your sign-in could not be saved in the keyring, so it will not be remembered after you quit Orvinta. "
              "Check that a Secret Service keyring is running and unlocked, then sign in again.");
    const QStringList warnings = log.entries().filter("WARN [account]");
    ASSERT_EQ(warnings.size(), 1) << log.entries().join('\n').toStdString();
    EXPECT_EQ(warnings.front(),
              "WARN [account] the session could not be saved in the secret store; it ends when the application quits");
    // Nothing of the session is in the line.
    EXPECT_FALSE(warnings.front().contains(*store().refreshToken()));

    // Signed out, the notice goes; a session saved later shows none.
    sheet.signOut();
    ASSERT_TRUE(runUntil([this] { return !sheet.isSignedIn(); }));
    EXPECT_EQ(sheet.sessionNotice(), "");
    bench.secrets.setReachable(true);
    bench.signIn();
    // The result of storing comes through the event loop, as the wait above shows, so a late
    // failure has to be given the chance to appear before its absence is checked.
    testing_support::drainEvents();
    EXPECT_FALSE(store().sessionSaveFailed());
    EXPECT_EQ(sheet.sessionNotice(), "");
}

} // namespace
