// Meetings left unfinished by a quit or a crash: what a killed process leaves in the store, and how the next
// launch closes it.
#include "SessionFixture.h"

#include "engine/model/SqliteDatabase.h"
#include "engine/model/StoreFixture.h"
#include "support/store/FailingStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace testing_support;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);

std::shared_ptr<Meeting> addMeeting(ModelContext &context, bool finished, std::vector<double> lineSeconds)
{
    auto meeting = std::make_shared<Meeting>(t0, 42, QStringLiteral("ja"), QStringLiteral("en"));
    meeting->setFinished(finished);
    context.insert(meeting);
    for (std::size_t i = 0; i < lineSeconds.size(); ++i) {
        auto line = std::make_shared<MeetingLine>(static_cast<qint64>(i), QStringLiteral("line"), QString(), false,
                                                  t0.addMSecs(static_cast<qint64>(lineSeconds[i] * 1000)));
        line->setMeeting(meeting);
    }
    return meeting;
}

// The child process of the crash test: a meeting on fake parts that stores into the file at `path`, with two
// final lines and a third one still partial, then "ready" on standard output, then running until it is killed.
void runMeetingUntilKilled(const QString &path)
{
    FakeMeetingParts parts;
    const auto context = ModelContext::open(path, {&parts.clock, false, std::chrono::seconds(1)});
    MeetingSession session(parts.environment());
    await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, context.get()));
    const struct {
        double after; // seconds after the previous result
        const char *text;
        bool isFinal;
    } results[] = {{1.5, "first line", true}, {2.25, "second", false}, {0.5, "second line", true},
                   {1, "third, never finished", false}};
    for (const auto &result : results) {
        parts.clock.advanceSeconds(result.after);
        if (result.isFinal)
            parts.transcriber(0).sendFinal(QString::fromUtf8(result.text));
        else
            parts.transcriber(0).sendPartial(QString::fromUtf8(result.text));
        drainEvents();
    }
    std::fputs("meeting-ready\n", stdout);
    std::fflush(stdout);
    QEventLoop().exec();
}

// The child process of the second crash test: a line becomes final while the capture is still starting; once
// the meeting runs, "meeting-ready", and nothing else happens until it is killed.
void runMeetingWithAnEarlyLineUntilKilled(const QString &path)
{
    FakeMeetingParts parts;
    parts.onCapture = [](FakeAudioCapture &capture, int) { capture.holdStart(); };
    const auto context = ModelContext::open(path, {&parts.clock, false, std::chrono::seconds(1)});
    MeetingSession session(parts.environment());
    const auto starting = session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, context.get());
    drainEvents();
    parts.transcriber(0).sendFinal(QStringLiteral("said while starting"));
    drainEvents();
    parts.capture(0).releaseStart();
    drainEvents();
    std::fputs(session.phase() == MeetingSession::Phase::running ? "meeting-ready\n" : "meeting-not-running\n", stdout);
    std::fflush(stdout);
    QEventLoop().exec();
}

// The child of the kill trials: a meeting whose recognizer says one line after another, partial and then final,
// each final one reported on standard output ("final <n>") once the session has taken it, until it is killed.
void runMeetingSayingLinesUntilKilled(const QString &path)
{
    FakeMeetingParts parts;
    const auto context = ModelContext::open(path, {&parts.clock, false, std::chrono::seconds(1)});
    MeetingSession session(parts.environment());
    await(session.start(AppLanguage::english, AppLanguage::english, AudioSource::system, context.get()));
    for (int n = 0;; ++n) {
        const QString text = QStringLiteral("line %1").arg(n);
        parts.transcriber(0).sendPartial(text.left(4));
        drainEvents();
        parts.clock.advanceSeconds(0.5);
        parts.transcriber(0).sendFinal(text);
        drainEvents();
        std::printf("final %d\n", n);
        std::fflush(stdout);
    }
}

constexpr auto childStoreVariable = "ORVINTA_TEST_KILLED_MEETING_STORE";
constexpr auto trialStoreVariable = "ORVINTA_TEST_KILL_TRIAL_STORE";
constexpr auto earlyLineStoreVariable = "ORVINTA_TEST_EARLY_LINE_STORE";

// Runs this test program again as a child with `variable` naming the store file, waits for "meeting-ready" and
// kills it (SIGKILL).
void runChildAndKill(const char *variable, const QString &path, const QString &test)
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(variable), path);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    QByteArray output;
    const bool ready = runUntil([&] {
        output += child.readAllStandardOutput();
        return output.contains("meeting-") || child.state() == QProcess::NotRunning;
    }, std::chrono::seconds(60));
    ASSERT_TRUE(ready && output.contains("meeting-ready\n")) << output.toStdString();
    child.kill(); // SIGKILL, in the middle of the meeting
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

class UnfinishedMeetingsTest : public ::testing::Test {
protected:
    ManualClock clock{t0};
    testing_support::FailingStore failing;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&clock, false, std::chrono::seconds(1), &failing});
};

} // namespace

TEST_F(UnfinishedMeetingsTest, ClosingGivesEachItsEndOrDeletesIt)
{
    const auto quick = addMeeting(*context, false, {0.4});
    const auto longer = addMeeting(*context, false, {2.5, 1.0});
    const auto empty = addMeeting(*context, false, {});
    const auto finished = addMeeting(*context, true, {7});
    context->save();

    MeetingSession::closeUnfinishedMeetings(*context);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(quick->isFinished());
    EXPECT_DOUBLE_EQ(quick->duration(), 1) << "at least one second";
    EXPECT_TRUE(longer->isFinished());
    EXPECT_DOUBLE_EQ(longer->duration(), 2.5) << "ends at the latest line, in whatever order the lines come";
    EXPECT_TRUE(empty->isDeleted());
    EXPECT_DOUBLE_EQ(finished->duration(), 42);
    EXPECT_EQ(context->fetch(MeetingQuery::all()).size(), 3u);
}

TEST_F(UnfinishedMeetingsTest, AFailedFetchChangesNothing)
{
    const auto open = addMeeting(*context, false, {3});
    context->save();
    failing.failsFetches = true;
    MeetingSession::closeUnfinishedMeetings(*context);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(open->isFinished());
}

TEST(KilledMeeting, KeepsItsFinalLinesAndTheNextLaunchClosesIt)
{
    if (qEnvironmentVariableIsSet(childStoreVariable)) {
        runMeetingUntilKilled(qEnvironmentVariable(childStoreVariable));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    runChildAndKill(childStoreVariable, path, QStringLiteral("KilledMeeting.KeepsItsFinalLinesAndTheNextLaunchClosesIt"));
    if (HasFatalFailure())
        return;

    // The next launch.
    ManualClock clock(t0.addDays(1));
    {
        auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
        const auto open = context->fetch(MeetingQuery::unfinished());
        ASSERT_EQ(open.size(), 1u);
        QStringList originals;
        for (const auto &line : open[0]->sortedLines())
            originals.append(line->original());
        EXPECT_EQ(originals, (QStringList{"first line", "second line"})) << "every final line, and no partial one";
        MeetingSession::closeUnfinishedMeetings(*context);
    }
    auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
    const auto meetings = context->fetch(MeetingQuery::all());
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_TRUE(meetings[0]->isFinished());
    EXPECT_EQ(meetings[0]->startedAt(), t0);
    EXPECT_DOUBLE_EQ(meetings[0]->duration(), 3.75) << "the meeting ends when its last line began";
    EXPECT_FALSE(meetings[0]->cloudID().isEmpty());
}

TEST(KilledMeeting, KeepsALineThatBecameFinalWhileTheMeetingWasStarting)
{
    if (qEnvironmentVariableIsSet(earlyLineStoreVariable)) {
        runMeetingWithAnEarlyLineUntilKilled(qEnvironmentVariable(earlyLineStoreVariable));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    runChildAndKill(earlyLineStoreVariable, path, QStringLiteral("KilledMeeting.KeepsALineThatBecameFinalWhileTheMeetingWasStarting"));
    if (HasFatalFailure())
        return;
    ManualClock clock(t0);
    auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
    const auto open = context->fetch(MeetingQuery::unfinished());
    ASSERT_EQ(open.size(), 1u);
    const auto lines = open[0]->sortedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->original(), QStringLiteral("said while starting"));
}

TEST(KilledMeeting, TwentyKillsAtRandomMomentsLoseNoFinalLineAndStoreNoneTwice)
{
    if (qEnvironmentVariableIsSet(trialStoreVariable)) {
        runMeetingSayingLinesUntilKilled(qEnvironmentVariable(trialStoreVariable));
        return;
    }
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromUtf8(trialStoreVariable), path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KilledMeeting.TwentyKillsAtRandomMomentsLoseNoFinalLineAndStoreNoneTwice")});
        // Killed once a random number of lines is final: in the middle of the next line and its save.
        const QByteArray killAfter = "final " + QByteArray::number(random.bounded(0, 120)) + "\n";
        QByteArray output;
        ASSERT_TRUE(runUntil([&] {
            output += child.readAllStandardOutput();
            return output.contains(killAfter) || child.state() == QProcess::NotRunning;
        }, std::chrono::seconds(60)));
        ASSERT_EQ(child.state(), QProcess::Running) << output.right(200).toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();
        const int reported = int(output.count("final "));

        SqliteDatabase store(path);
        const qint64 lines = store.scalar("SELECT count(*) FROM meeting_line");
        EXPECT_EQ(store.scalar("SELECT count(DISTINCT original) FROM meeting_line"), lines) << "a line stored twice";
        EXPECT_EQ(store.scalar("SELECT count(*) FROM meeting_line WHERE original NOT LIKE 'line %'"), 0)
            << "only final lines";
        // Every reported line is stored; the one after it may be too (killed between its save and its report).
        EXPECT_GE(lines, reported);
        EXPECT_LE(lines, reported + 1);
        EXPECT_EQ(store.scalar("SELECT count(*) FROM meeting_line WHERE line_index <> CAST(substr(original, 6) AS INTEGER)"), 0);
    }
}

TEST(DamagedStore, AnUnfinishedMeetingWhoseLinesCannotBeReadIsKeptAndLaterSavesStillWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meetings.sqlite"));
    ManualClock clock(t0);
    {
        auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
        addMeeting(*context, false, {1, 2, 3});
        context->save();
    }
    StoreFixture::damageLineIndex(path);

    auto context = ModelContext::open(path, {&clock, false, std::chrono::seconds(1)});
    ASSERT_FALSE(context->isInMemory());
    MeetingSession::closeUnfinishedMeetings(*context);
    EXPECT_EQ(SqliteDatabase(path).scalar("SELECT count(*) FROM meeting"), 1) << "not deleted for lines it could not read";

    // The run's own line needs the damaged index: the save keeps the damaged file aside and goes on in a new
    // store, with the earlier meeting and nothing lost of this one.
    auto meeting = std::make_shared<Meeting>(t0.addDays(1), 0, QStringLiteral("en"), QStringLiteral("ja"));
    meeting->setFinished(false);
    context->insert(meeting);
    auto line = std::make_shared<MeetingLine>(0, QStringLiteral("new"), QString(), false, t0.addDays(1));
    line->setMeeting(meeting);
    context->insert(line);
    EXPECT_NO_THROW(context->save());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(SqliteDatabase(path).scalar("SELECT count(*) FROM meeting"), 2);
    EXPECT_EQ(SqliteDatabase(path).scalar("SELECT count(*) FROM meeting_line"), 4);
    EXPECT_TRUE(context->notice());
    meeting->setFinished(true);
    EXPECT_NO_THROW(context->save());
    EXPECT_EQ(SqliteDatabase(path).scalar("SELECT count(*) FROM meeting WHERE is_finished = 1"), 1);
}
