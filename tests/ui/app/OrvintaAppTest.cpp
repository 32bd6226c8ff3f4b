/*
 * Runs the assembled application on a bench with fake parts and a clock moved by hand, and checks
 * what holds the parts together: when the stores are made, what the log and settings keep of a
 * launch and a quit, and how a quit treats a running meeting. Building the window content makes
 * the stores, so tests that work with them call `showMainWindow` first. Many results arrive
 * through the event loop, so a test drains it or waits before it checks. The bench counts quit
 * requests, so the test program itself keeps running.
 */
#include "ui/app/OrvintaApp.h"

#include "core/Settings.h"
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "services/diagnostics/Diagnostics.h"
#include "services/update/UpdateChecker.h"
#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/store/FailingStore.h"
#include "ui/app/AppEnvironment.h"
#include "ui/panel/SubtitleOverlayModel.h"
#include "ui/root/RootViewModel.h"
#include "ui/support/AppTestBench.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString versionPath = QStringLiteral("/v1/app/version");

// Counts from the start of the bench, so the check made at launch is always the first.
int versionChecks(AppTestBench &bench)
{
    return bench.service.count(QStringLiteral("GET"), versionPath);
}

} // namespace

TEST(OrvintaApp, makesNoStoreUntilTheWindowContentIsBuiltThenEachOnceInOrder)
{
    AppTestBench bench;
    auto &app = bench.app();
    EXPECT_TRUE(bench.made.isEmpty());
    EXPECT_EQ(app.stores().madeCount(), 0);

    bench.showMainWindow();
    // The order is part of the rule. The bench notes each name as the store is made, so a store
    // made twice or too early would change the list.
    const QStringList order{"session", "readiness", "account", "sync", "updates", "subtitles"};
    EXPECT_EQ(bench.made, order);

    // Every later read, and a second build of the content, gives the same objects.
    auto *session = &app.stores().session();
    EXPECT_EQ(&app.stores().session(), session);
    EXPECT_EQ(app.environment()->session(), session);
    EXPECT_EQ(app.environment()->subtitles(), &app.stores().subtitles());
    // The second call must return the existing window, and the unchanged list after it shows that
    // no store was made again.
    EXPECT_EQ(&bench.showMainWindow(), app.mainWindow());
    EXPECT_EQ(bench.made, order);
}

TEST(OrvintaApp, writesTheLaunchLineAtOnceAndTheQuitLineAtQuit)
{
    // Made before the bench, because the launch line is written as soon as the application exists.
    LogTail log;
    AppTestBench bench;
    bench.app();
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(log.entries().first(), QStringLiteral("INFO [app] ") + OrvintaApp::launchMessage());
    EXPECT_TRUE(OrvintaApp::launchMessage().startsWith(QStringLiteral("launched ")));

    // Set to false first, so that the true read below can only have been written by
    // `appWillTerminate`.
    core::Settings::standard().setBool(QStringLiteral("lastRunEndedCleanly"), false);
    bench.app().appWillTerminate();
    EXPECT_EQ(log.entries().last(), QStringLiteral("INFO [app] quit"));
    EXPECT_EQ(core::Settings::standard().boolValue(QStringLiteral("lastRunEndedCleanly")), true);
}

TEST(OrvintaApp, closingTheMainWindowQuitsEvenWhileTheFloatingPanelIsShown)
{
    // This setting belongs to the whole process. Left on, closing the window could end the test
    // run itself.
    QGuiApplication::setQuitOnLastWindowClosed(false); // the test program itself goes on
    AppTestBench bench;
    auto &window = bench.showMainWindow();
    bench.app().stores().subtitles().setVisible(true);
    ASSERT_TRUE(bench.app().stores().subtitles().panel()->isVisible());
    // Watches Qt's own rule for quitting, to show that the request counted below did not come from
    // it.
    QSignalSpy lastWindowClosed(qGuiApp, &QGuiApplication::lastWindowClosed);

    window.close();
    drainEvents();
    EXPECT_EQ(bench.quitRequests, 1);
    // Left to Qt, the visible panel would have kept the application running.
    EXPECT_EQ(lastWindowClosed.count(), 0);
}

// Every way of quitting ends a running meeting as Stop would before the application quits, and never waits for
// parts that do not answer longer than the bound.
TEST(OrvintaApp, aQuitEndsTheRunningMeetingFirstWithinTheBound)
{
    QGuiApplication::setQuitOnLastWindowClosed(false); // the test program itself goes on
    // `partsAnswer` tells whether the recognizer finishes when it is stopped. If not, the quit has
    // to wait for the time limit, and the test moves the clock up to it.
    struct Case {
        const char *name;
        std::function<void(AppTestBench &)> quit;
        QString reason;
        bool partsAnswer;
    };
    const Case cases[] = {
        {"a signal", [](AppTestBench &b) { b.app().requestQuit(QStringLiteral("SIGTERM")); }, "SIGTERM", true},
        {"the window's close, a recognizer that never finishes",
         [](AppTestBench &b) { b.app().mainWindow()->close(); }, "the main window was closed", false},
        {"Qt's own quit (the desktop session's end)",
         [](AppTestBench &) {
             // `sendEvent` delivers the event before it returns and does not take ownership, so an
             // event on the stack is right here.
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         },
         "the application was asked to quit", true},
    };
    // Each way of quitting gets its own log and application, since the number of quit requests and
    // the log lines are checked from zero.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogTail log;
        AppTestBench bench;
        bench.showMainWindow();
        auto &session = bench.app().stores().session();
        await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system,
                            bench.app().modelContext()));
        ASSERT_EQ(session.phase(), MeetingSession::Phase::running);
        const auto record = session.record();
        // Gives the meeting a length, as the clock does not move by itself and the duration must
        // be above zero at the end.
        bench.clock().advanceSeconds(2);
        if (!c.partsAnswer)
            bench.meeting.transcriber(0).setOnStop(FakeTranscriber::OnStop::leaveStreamOpen);
        // One finished line and one still being spoken. Both must be stored, so the quit has to
        // turn the open text into a line as well.
        bench.meeting.transcriber(0).sendFinal(QStringLiteral("Good morning."));
        bench.meeting.transcriber(0).sendPartial(QStringLiteral("Shall we"));
        drainEvents();

        c.quit(bench);
        drainEvents();
        // The limit is tested from both sides: one millisecond before it the application still
        // waits and the record is open, and with that last millisecond both are settled. The
        // second request in between must neither quit at once nor add to the count, which is
        // checked to be one.
        if (!c.partsAnswer) {
            EXPECT_EQ(bench.quitRequests, 0) << "quit before the meeting was closed";
            // A second request while the meeting is being ended changes nothing.
            bench.app().requestQuit(QStringLiteral("SIGTERM"));
            bench.clock().advance(MeetingSession::quitStopLimit - std::chrono::milliseconds(1));
            drainEvents();
            EXPECT_EQ(bench.quitRequests, 0);
            EXPECT_FALSE(record->isFinished());
            bench.clock().advance(std::chrono::milliseconds(1));
            drainEvents();
        }
        EXPECT_EQ(bench.quitRequests, 1);
        EXPECT_TRUE(record->isFinished());
        EXPECT_GT(record->duration(), 0);
        QStringList stored;
        for (const auto &line : record->sortedLines())
            stored << line->original();
        EXPECT_EQ(stored, (QStringList{"Good morning.", "Shall we"}));
        // The record must be saved as well as finished, because changes still waiting in memory
        // would be lost with the process.
        EXPECT_FALSE(bench.app().modelContext()->hasChanges());
        const QStringList entries = log.entries();
        EXPECT_TRUE(entries.contains(QStringLiteral("INFO [app] quit requested: ") + c.reason))
            << entries.join('\n').toStdString();
        EXPECT_TRUE(entries.contains(QStringLiteral("INFO [app] ending the running meeting before quitting")));
        EXPECT_TRUE(entries.contains(QStringLiteral("INFO [history] meeting closed: savedLines=2")));
    }
}

// Here the termination comes without a quit request before it, so there is no time left for the
// recognizer to answer.
TEST(OrvintaApp, aQuitThatDidNotWaitForTheMeetingStillClosesItsRecord)
{
    AppTestBench bench;
    bench.showMainWindow();
    auto &session = bench.app().stores().session();
    await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, bench.app().modelContext()));
    const auto record = session.record();
    bench.clock().advanceSeconds(3);
    bench.meeting.transcriber(0).sendPartial(QStringLiteral("being heard"));
    drainEvents();

    // No event loop runs after this call, so closing the record, keeping the open text and saving
    // must all be done by the time it returns.
    bench.app().appWillTerminate();
    EXPECT_TRUE(record->isFinished());
    // Exactly the three seconds by which the clock was advanced.
    EXPECT_DOUBLE_EQ(record->duration(), 3);
    ASSERT_EQ(record->sortedLines().size(), 1u);
    EXPECT_EQ(record->sortedLines()[0]->original(), "being heard");
    EXPECT_FALSE(bench.app().modelContext()->hasChanges());
}

TEST(OrvintaApp, theUpdateChecksRunAsLongAsTheWindowContent)
{
    AppTestBench bench;
    bench.showMainWindow();
    // The first check is made when the content appears, without any time passing.
    ASSERT_TRUE(runUntil([&] { return versionChecks(bench) == 1; }));
    ASSERT_TRUE(bench.app().updateChecks());
    EXPECT_FALSE(bench.app().updateChecks()->isFinished());

    // The screens keep timers of their own; the loop's is the one six hours after its check has returned.
    ASSERT_TRUE(runUntil([&] {
        return bench.clock().hasTimerAt(bench.clock().monotonic() + UpdateChecker::checkInterval);
    }));
    // The wait above makes sure that the next check's timer is already set. Advancing earlier
    // would let the six hours pass before the timer started, and no second check would come.
    bench.clock().advanceSeconds(6 * 3600);
    ASSERT_TRUE(runUntil([&] { return versionChecks(bench) == 2; }));

    // Destroying the window takes its content with it, and that must end the loop of checks. Six
    // more hours then bring no third request.
    delete bench.app().mainWindow();
    ASSERT_TRUE(runUntil([&] { return bench.app().updateChecks()->isFinished(); }));
    bench.clock().advanceSeconds(6 * 3600);
    drainEvents();
    EXPECT_EQ(versionChecks(bench), 2);
}

TEST(OrvintaApp, theHelpCommandsCopyTheReportAndShowTheLogFile)
{
    AppTestBench bench;
    bench.showMainWindow();
    auto &stores = bench.app().stores();
    // The launch's update check is done (it writes to the log).
    ASSERT_TRUE(runUntil([&] { return versionChecks(bench) == 1; }));
    // The copied text is compared with one built later, so nothing may be written to the log in
    // between.
    drainEvents();

    bench.app().copyDiagnosticLog();
    ASSERT_TRUE(runUntil([&] { return !bench.desktop->copied.isEmpty(); }));
    // Builds the expected report from the same stores and sources as the command does, so the two
    // texts can be compared as a whole.
    const QStringList lines = await(Diagnostics::environmentLines(stores.readiness(), stores.account(),
                                                                  &stores.sync(), bench.diagnosticSources()));
    EXPECT_EQ(bench.desktop->copied, QStringList{AppLog::shared().diagnosticsText(lines)});
    for (const QString &line : lines)
        EXPECT_TRUE(bench.desktop->copied.first().contains(line)) << line.toStdString();

    bench.app().showLogFileInFileManager();
    EXPECT_EQ(bench.desktop->revealed, QStringList{AppLog::logFileURL()});
    EXPECT_EQ(bench.app().logFileNotShown(), "");

    // Nothing on the desktop shows files: the window says so, and where the file is.
    auto *message = bench.app().mainWindow()->findChild<QObject *>(QStringLiteral("logFileNotShown"));
    // The message exists in the window from the start and is only hidden, so its visibility is
    // checked both before and after the failure.
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->property("visible").toBool());
    bench.desktop->reveals = false;
    bench.app().showLogFileInFileManager();
    EXPECT_EQ(bench.app().logFileNotShown(),
              QStringLiteral("No file manager could show the log file. It is at %1").arg(AppLog::logFileURL()));
    EXPECT_TRUE(runUntil([&] { return message->property("visible").toBool(); }));
    bench.app().dismissLogFileNotShown();
    EXPECT_EQ(bench.app().logFileNotShown(), "");
    EXPECT_TRUE(runUntil([&] { return !message->property("visible").toBool(); }));
}

TEST(OrvintaApp, theFloatingPanelShowsTheSessionsLastTwoLines)
{
    AppTestBench bench;
    bench.showMainWindow();
    auto &session = bench.app().stores().session();
    auto *overlay = qobject_cast<SubtitleOverlayModel *>(bench.app().stores().subtitles().content());
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->hasBubble());

    // Started without a model context: the panel takes its lines from the session and needs no
    // stored meeting.
    await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, nullptr));
    // Each line is waited for before the next is sent, so the panel passes through all three
    // states and cannot jump straight to the last.
    for (const char *text : {"first line", "second line", "third line"}) {
        bench.meeting.transcriber(0).sendFinal(QString::fromLatin1(text));
        ASSERT_TRUE(runUntil([&] { return overlay->latest().text == QLatin1String(text); }));
    }
    // After three lines the panel holds "third line" as the latest and "second line" as the
    // previous one, and "first line" has left it.
    EXPECT_TRUE(overlay->hasBubble());
    // Same languages: each line's "translation" is its text, which arrives through the translation pump.
    ASSERT_TRUE(runUntil([&] { return overlay->previous().text == QStringLiteral("second line"); }));
    EXPECT_EQ(overlay->lastLineId(), session.lines().last().id.toString(QUuid::WithoutBraces));
    await(session.stop());
}

TEST(OrvintaApp, theErrorBannerTellsOnceWhereAStoreFileWasKeptAndShowsTheStoresTroubleThroughEveryMeeting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    {
        // Four kilobytes of the letter x do not begin with the header of an SQLite database, so
        // the store cannot be opened and the file is put aside.
        QFile unreadable(path);
        ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
        unreadable.write(QByteArray(4096, 'x'));
    }
    AppTestBench bench;
    FailingStore failing;
    ModelContext *store = nullptr;
    // Has to be set before the window content is built, since the store is opened through it. The
    // raw pointer is kept only for looking at the store; the returned pointer hands over the
    // ownership.
    bench.openStore = [&] {
        auto context = ModelContext::open(path, {&bench.clock(), true, std::chrono::seconds(1), &failing});
        store = context.get();
        return context;
    };
    bench.showMainWindow();
    auto &session = bench.app().stores().session();
    // No message reads as an empty text, so one comparison covers both a shown and a cleared
    // banner.
    const auto shown = [&] { return session.errorMessage().value_or(QString()); };
    // The name of the kept file has a changing ending, so it is looked up by its pattern and then
    // used to build the expected text.
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("meetings.sqlite.unusable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(shown(), StoreTroubles::keptAsideText(dir.filePath(kept[0]), false));

    // Saves fail from the first line of a meeting on: the trouble shows until they succeed again.
    const QString failing_disk = StoreTroubles::text(StoreTrouble::writeFailed);
    failing.failsSaves = true;
    // The second meeting starts while the trouble of the first still stands, which is the only way
    // to see that Start leaves the banner alone.
    for (int meeting = 0; meeting < 2; ++meeting) {
        await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, store));
        if (meeting == 1)
            EXPECT_EQ(shown(), failing_disk) << "Start does not clear it";
        bench.meeting.transcribers.back()->sendFinal(QStringLiteral("a line"));
        ASSERT_TRUE(runUntil([&] { return store->trouble().has_value(); }));
        EXPECT_EQ(shown(), failing_disk);
        await(session.stop());
        EXPECT_EQ(shown(), failing_disk) << "after Stop";
    }
    failing.failsSaves = false;
    // No new line or save is requested here: the store has to try again by itself after the
    // interval, write what was left over and withdraw its trouble.
    bench.clock().advance(ModelContext::Options().retryInterval);
    EXPECT_EQ(shown(), QString()) << "the banner clears by itself";
    EXPECT_FALSE(store->hasChanges());
}
