/*
 * Exercises a file-backed application log end to end: what it does to an existing file when
 * constructed, how each event is written, and what the diagnostics report contains. The order
 * inside a test matters, because the starting file has to be on disk before the log is made;
 * events are then written, and the results are read back from the file, the log's memory, the
 * recording sink or the report. Two shorter groups at the end cover the flag that remembers how
 * the last run ended, which works on settings alone, and the real environment description that the
 * other tests replace with fixed text.
 */
#include "engine/log/AppLog.h"

#include "core/MemorySettings.h"
#include "support/RecordingLogSink.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

using testing_support::RecordingLogSink;

namespace {

// Passed to the log as a function, so reports do not depend on the machine running the tests. The
// four values come out after "App:", "System:", "Device:" and "Locale:" in this order, and the
// report layout test compares them character for character, so a change here must be made there
// too.
AppLog::Environment fixedEnvironment()
{
    return {QStringLiteral("1.2.3 (45)"), QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0"),
            QStringLiteral("Box"), QStringLiteral("en_US, languages: en-US")};
}

// GoogleTest builds a new fixture for each test, so each starts with an empty directory and a sink
// of its own.
class AppLogTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("orvinta.log")); }
    // The constructor is what trims an oversized file, so call this after writeFile(). Logs made
    // in the same test share one path and one sink.
    std::unique_ptr<AppLog> makeLog() { return std::make_unique<AppLog>(path(), m_sink, &fixedEnvironment); }
    // Replaces the whole file. The QFile closes when the function returns, which flushes the bytes
    // before a log opens the path. A failed ASSERT leaves only this helper, not the calling test.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Reads the disk rather than the log object, so it shows what has really been flushed. An
    // empty result stands both for an empty file and for one that cannot be opened.
    QByteArray readFile() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The log section of a report: everything after the "Log:" line.
    static QStringList logSection(const QString &report)
    {
        const auto lines = report.split('\n');
        const auto at = lines.indexOf(QStringLiteral("Log:"));
        // When nothing follows "Log:", mid() starts past the end and gives an empty list. Without
        // such a line indexOf() gives -1, and the whole report comes back.
        return lines.mid(at + 1);
    }

    // Removes the directory and the log in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    std::shared_ptr<RecordingLogSink> m_sink = std::make_shared<RecordingLogSink>();
};

} // namespace

TEST_F(AppLogTest, StartupTrimCutsOnlyFilesOverTheThresholdAndKeepsWholeLines)
{
    // Files of 100-byte lines ("…x\n"), with the line that holds the cut marked: the trim keeps the lines after
    // it (the cut line would begin with a partial first line), or all of the last 500,000 bytes when the cut
    // falls just after a line feed.
    constexpr qint64 threshold = AppLog::trimThreshold, keep = AppLog::trimKeep;
    struct Case {
        const char *name;
        qint64 size;
        qint64 cutIntoLine; // where the cut falls in its line: 0 = at its start
        // Size of the file after the trim. A value equal to `size` means the file must be left
        // untouched.
        qint64 expected;
    };
    // With the cut 50 bytes into a 100-byte line, the line feed sits 49 bytes after the cut, so 50
    // bytes are dropped and keep - 50 remain. At 99 the cut byte is itself the line feed and only
    // it goes; at 1 the other 99 bytes of the line go. The first case shows that the threshold
    // itself is still allowed.
    const Case cases[] = {
        {"at the threshold", threshold, 0, threshold},
        {"cut at a line start", threshold + 100, 0, keep},
        {"cut inside a line", threshold + 1, 50, keep - 50},
        {"cut on a line feed", threshold + 1, 99, keep - 1},
        {"cut after a line's first character", threshold + 1, 1, keep - 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with one letter, so the line feeds placed below are the only line boundaries.
        QByteArray bytes(c.size, 'x');
        // Line feeds so that the line holding the cut begins `cutIntoLine` bytes before it.
        const qint64 cut = c.size - keep;
        // Walks back from the end of the line before the cut. With cutIntoLine 0 this puts a line
        // feed at cut - 1, which is what lets the trim keep the full amount.
        for (qint64 end = cut - c.cutIntoLine - 1; end >= 0; end -= 100)
            bytes[end] = '\n';
        // Walks forward from the end of the line holding the cut, which began cutIntoLine bytes
        // earlier.
        for (qint64 end = cut - c.cutIntoLine + 99; end < c.size; end += 100)
            bytes[end] = '\n';
        // The 100-byte steps need not land on the last byte, so the file is closed with a line
        // feed explicitly.
        bytes[c.size - 1] = '\n';
        writeFile(bytes);
        auto log = makeLog();
        const auto after = readFile();
        EXPECT_EQ(after.size(), c.expected);
        // What is left must be an unchanged suffix of the old content, not merely have the right
        // length.
        EXPECT_TRUE(bytes.endsWith(after));
        // The byte just before the kept part has to be a line feed. An untrimmed file has no such
        // byte, hence the condition.
        if (c.expected < c.size)
            EXPECT_EQ(bytes.at(c.size - after.size() - 1), '\n') << "the kept part begins a line";
    }
}

TEST_F(AppLogTest, StartupTrimOfATailWithoutALineFeedKeepsNothingOfIt)
{
    // One line longer than what a trim keeps: no part of it begins a line.
    writeFile(QByteArray(AppLog::trimThreshold + 1, 'x') + '\n');
    auto log = makeLog();
    EXPECT_EQ(readFile(), QByteArray());
}

TEST_F(AppLogTest, StartupTrimOfAHugeSparseFileKeepsItsTail)
{
    // 3 GiB that take no room on disk: a trim that read the whole file would take minutes and the memory.
    constexpr qint64 size = qint64(3) << 30;
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Growing the file by resize leaves a hole that reads as zero bytes. The five bytes
        // written after it bring the total to exactly 3 GiB.
        ASSERT_TRUE(f.resize(size - 5));
        ASSERT_TRUE(f.seek(size - 5));
        f.write("\nend\n");
    }
    auto log = makeLog();
    // The zero bytes before the first line feed count as a partial line and are dropped with it,
    // which leaves the one whole line.
    EXPECT_EQ(readFile(), "end\n");
}

TEST_F(AppLogTest, ANonRegularFileAtTheLogPathIsNotOpened)
{
    // A FIFO nobody reads: opening it for writing (or reading it back) would wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    // Capturing stderr is process-wide, so it starts before the worker thread and ends only after
    // the wait.
    testing::internal::CaptureStderr();
    // Runs on another thread so that a blocking open shows up as a timeout instead of hanging the
    // test program.
    auto made = std::async(std::launch::async, [this] {
        auto log = makeLog();
        log->write(AppLog::Level::info, QStringLiteral("app"), QStringLiteral("launched"));
        return std::pair(log->memoryLines(), logSection(log->diagnosticsText()));
    });
    const bool ended = made.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const std::string said = testing::internal::GetCapturedStderr();
    if (!ended) {
        // Let the stuck open end so the test program can.
        const int reader = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK);
        made.wait();
        ::close(reader);
        FAIL() << "the log blocked on a FIFO at its path";
    }
    const auto [memory, section] = made.get();
    ASSERT_EQ(memory.size(), 1);
    EXPECT_TRUE(memory[0].endsWith(QStringLiteral("launched")));
    EXPECT_EQ(section, memory); // the report comes from memory
    // One notice for the whole life of the log, although it was made, written to and asked for a
    // report.
    EXPECT_EQ(QString::fromStdString(said).count(QStringLiteral("not writing a log file")), 1) << said;
    EXPECT_TRUE(QFileInfo(path()).isFile() == false); // still the FIFO
}

TEST_F(AppLogTest, LineFormatFileAndSystemMirror)
{
    auto log = makeLog();
    log->write(AppLog::Level::warn, QStringLiteral("speech"), QStringLiteral("restarting"));
    log->write(AppLog::Level::info, QStringLiteral("app"), QStringLiteral("launched"));
    // A value outside the enum still has to give a readable line; it is written as ERROR.
    log->write(static_cast<AppLog::Level>(7), QStringLiteral("sync"), QStringLiteral("odd level"));

    const auto fileLines = QString::fromUtf8(readFile()).split('\n');
    // Splitting after the last line feed gives an empty fourth element.
    ASSERT_EQ(fileLines.size(), 4); // three lines, each ended by a line feed
    static const QRegularExpression format(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} WARN \\[speech\\] restarting$"));
    EXPECT_TRUE(format.match(fileLines[0]).hasMatch()) << fileLines[0].toStdString();
    EXPECT_TRUE(fileLines[1].endsWith(QStringLiteral(" INFO [app] launched")));
    EXPECT_TRUE(fileLines[2].endsWith(QStringLiteral(" ERROR [sync] odd level")));
    // Memory holds the very same text as the file, time included, but without the line feeds.
    EXPECT_EQ(log->memoryLines(), fileLines.mid(0, 3));

    const auto mirrored = m_sink->entries();
    ASSERT_EQ(mirrored.size(), 3u);
    // The system log receives a warning as its error type. Its text leaves out the time and level
    // and begins at the category.
    EXPECT_EQ(mirrored[0].first, platform::SystemLogSink::Type::error);
    EXPECT_EQ(mirrored[0].second, QStringLiteral("[speech] restarting"));
    EXPECT_EQ(mirrored[1].first, platform::SystemLogSink::Type::info);
}

TEST_F(AppLogTest, EveryEventStaysOneLineWhateverTheCallerPasses)
{
    auto log = makeLog();
    // A message or a category that tries to start lines of its own (line feed, carriage return, the other C0
    // and C1 controls, the Unicode line and paragraph separators) is written as one line with the breaks escaped.
    log->write(AppLog::Level::info, QStringLiteral("acc\nount"),
               QStringLiteral("code x\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in\r\x0b\x1b[2J") +
                   QChar(0x85) + QChar(0x2028) + QChar(0x2029) + QStringLiteral("\tend"));
    // Escaping must not reach ordinary non-ASCII text.
    log->write(AppLog::Level::info, QStringLiteral("app"), QStringLiteral("plain ünïcödé 日本語 stays as it is"));

    const auto fileLines = QString::fromUtf8(readFile()).split('\n');
    ASSERT_EQ(fileLines.size(), 3) << readFile().toStdString();
    EXPECT_TRUE(fileLines[0].endsWith(QStringLiteral(
        " INFO [acc\\nount] code x\\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in\\r\\u000b"
        "\\u001b[2J\\u0085\\u2028\\u2029\\tend")))
        << fileLines[0].toStdString();
    EXPECT_TRUE(fileLines[1].endsWith(QStringLiteral(" INFO [app] plain ünïcödé 日本語 stays as it is")));
    EXPECT_EQ(log->memoryLines(), fileLines.mid(0, 2));
    const auto mirrored = m_sink->entries();
    ASSERT_EQ(mirrored.size(), 2u);
    // The mirror gets the escaped text as well, not the caller's raw message.
    EXPECT_FALSE(mirrored[0].second.contains(QChar('\n')) || mirrored[0].second.contains(QChar('\r')));
    EXPECT_TRUE(mirrored[0].second.startsWith(QStringLiteral("[acc\\nount] code x\\n2099")));
}

TEST_F(AppLogTest, MemoryRingKeepsTheNewest1500)
{
    auto log = makeLog();
    // One event more than the ring holds: numbers 0 to 1500 are written, so only 0 is pushed out.
    for (int i = 0; i < 1501; ++i)
        log->write(AppLog::Level::info, QStringLiteral("app"), QString::number(i));
    const auto lines = log->memoryLines();
    ASSERT_EQ(lines.size(), 1500);
    // The bracket is part of the match, so that 11 or 1501 could not pass for 1.
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("] 1")));
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("] 1500")));
}

TEST_F(AppLogTest, ConcurrentWritersProduceWholeLines)
{
    auto log = makeLog();
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                log->write(AppLog::Level::info, QStringLiteral("audio"), QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(80, 'z'));
        });
    for (auto &w : writers)
        w.join();
    const auto lines = QString::fromUtf8(readFile()).split('\n', Qt::SkipEmptyParts);
    // Eight writers with 500 lines each. Memory keeps only 1500 lines, so the file is what has to
    // be checked.
    ASSERT_EQ(lines.size(), 4000);
    // Anchored at both ends, so a line torn or mixed with another writer's fails even if the total
    // count is right.
    static const QRegularExpression whole(QStringLiteral("^\\S+ \\S+ INFO \\[audio\\] writer \\d line \\d+ z{80}$"));
    for (const auto &line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST_F(AppLogTest, ReportLayoutWithExtraLinesAndNoLog)
{
    // An empty file and no events leave the log section empty: the report then ends at "Log:"
    // without a line feed. The extra lines go after the locale and before the blank line.
    writeFile({});
    auto log = makeLog();
    const auto report = log->diagnosticsText({QStringLiteral("Account: signed out"), QStringLiteral("Speech: en")});
    EXPECT_EQ(report, QStringLiteral("Orvinta diagnostics\nApp: 1.2.3 (45)\nSystem: Debian GNU/Linux 12 (bookworm), Linux 6.1.0\n"
                                     "Device: Box\nLocale: en_US, languages: en-US\nAccount: signed out\nSpeech: en\n\nLog:"));
}

TEST_F(AppLogTest, ReportTakesMemoryWhenItHolds200LinesOrMore)
{
    QByteArray old;
    for (int i = 0; i < 5000; ++i)
        old += "old line " + QByteArray::number(i).rightJustified(5, '0') + QByteArray(84, '.') + '\n';
    // The old lines give the report something it could wrongly pick up: 5000 lines of 99 bytes,
    // 495,000 in all.
    writeFile(old);
    auto log = makeLog();
    for (int i = 0; i < 250; ++i)
        log->write(AppLog::Level::info, QStringLiteral("app"), QString::number(i));
    const auto section = logSection(log->diagnosticsText());
    // Exactly the 250 events of this run. Taken from the file, the section would also hold old
    // lines and would not begin with event 0.
    ASSERT_EQ(section.size(), 250);
    EXPECT_TRUE(section.front().endsWith(QStringLiteral("] 0")));
}

TEST_F(AppLogTest, ReportReadsTheFileTailWhenMemoryHoldsFewerThan200)
{
    QByteArray old;
    for (int i = 0; i < 5000; ++i)
        old += "old line " + QByteArray::number(i).rightJustified(5, '0') + QByteArray(85, '.') + '\n'; // 100 bytes
    writeFile(old);
    auto log = makeLog();
    for (int i = 0; i < 150; ++i)
        log->write(AppLog::Level::info, QStringLiteral("app"), QString::number(i));
    const auto section = logSection(log->diagnosticsText());
    // The file's last 400 lines are the 150 new ones and 250 old ones, so the first is number 5000
    // - 250 = 4750.
    ASSERT_EQ(section.size(), 400);
    EXPECT_TRUE(section.back().endsWith(QStringLiteral("] 149")));
    EXPECT_TRUE(section.front().startsWith(QStringLiteral("old line 04750")));
}

TEST_F(AppLogTest, ReportStartsWithThePartialLineAtTheCutWhenFewerThan400Fit)
{
    QByteArray old;
    for (int i = 0; i < 1000; ++i)
        old += "line " + QByteArray::number(i).rightJustified(4, '0') + QByteArray(290, '-') + '\n'; // 300 bytes
    writeFile(old);
    auto log = makeLog();
    const auto section = logSection(log->diagnosticsText());
    ASSERT_EQ(section.size(), 200); // 60,000 bytes hold exactly 200 lines of 300 bytes
    EXPECT_TRUE(section.front().startsWith(QStringLiteral("line 0800")));

    QByteArray shifted = old + "tail\n"; // the cut now falls 5 bytes into a line
    writeFile(shifted);
    auto again = makeLog();
    const auto cut = logSection(again->diagnosticsText());
    EXPECT_EQ(cut.size(), 201);
    EXPECT_TRUE(cut.front().startsWith(QStringLiteral("0800---"))); // "line 0800" without its first five bytes
    EXPECT_EQ(cut.back(), QStringLiteral("tail"));
}

TEST_F(AppLogTest, ReportFallsBackToMemoryForAnUnreadableOrInvalidFileAndIsEmptyForOnlyLineFeeds)
{
    {
        auto log = makeLog();
        log->write(AppLog::Level::info, QStringLiteral("app"), QStringLiteral("kept"));
        // The event was already written, so with the file gone at report time only memory can
        // supply it.
        QFile::remove(path());
        const auto section = logSection(log->diagnosticsText());
        ASSERT_EQ(section.size(), 1);
        EXPECT_TRUE(section[0].endsWith(QStringLiteral("kept")));
    }
    {
        QByteArray bytes = QByteArray("\xE6\x97\xA5", 3).repeated(20'001); // the last 60,000 bytes start inside a character
        writeFile(bytes);
        auto log = makeLog();
        log->write(AppLog::Level::info, QStringLiteral("app"), QStringLiteral("memory"));
        const auto section = logSection(log->diagnosticsText());
        ASSERT_EQ(section.size(), 1);
        EXPECT_TRUE(section[0].endsWith(QStringLiteral("memory")));
    }
    {
        // Blank lines are not content: none of the 500 may appear in the section.
        writeFile(QByteArray(500, '\n'));
        auto log = makeLog();
        const auto report = log->diagnosticsText();
        EXPECT_TRUE(report.endsWith(QStringLiteral("\n\nLog:")));
    }
}

TEST(LastRunFlag, FirstReadGivesTheStoredValueOrTrueAndStoresFalse)
{
    core::MemorySettings settings;
    LastRunFlag first(settings);
    EXPECT_TRUE(first.read()); // nothing stored: a first launch
    EXPECT_EQ(settings.boolValue(QStringLiteral("lastRunEndedCleanly")), false);
    settings.setBool(QStringLiteral("lastRunEndedCleanly"), true);
    // Still true although the first read stored false, since the object remembers its first
    // answer.
    EXPECT_TRUE(first.read()); // cached: the defaults are not read again
    // The second read must not store false again, or it would wipe out the clean ending recorded
    // in between.
    EXPECT_EQ(settings.boolValue(QStringLiteral("lastRunEndedCleanly")), true);

    settings.setBool(QStringLiteral("lastRunEndedCleanly"), false); // a run that never quit cleanly
    LastRunFlag next(settings);
    EXPECT_FALSE(next.read());

    settings.setString(QStringLiteral("lastRunEndedCleanly"), QStringLiteral("no")); // not a boolean
    LastRunFlag odd(settings);
    // A value of the wrong type counts as nothing stored.
    EXPECT_TRUE(odd.read());
}

TEST(AppLogEnvironment, CurrentHasAVersionAndALinuxSystem)
{
    const auto env = AppLog::Environment::current();
    // The shape is three dotted numbers and a build number in parentheses, as in "1.2.3 (45)".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\(\\d+\\)$")).match(env.appVersion).hasMatch())
        << env.appVersion.toStdString();
    EXPECT_TRUE(env.system.contains(QStringLiteral(", Linux "))) << env.system.toStdString();
    EXPECT_TRUE(env.locale.contains(QStringLiteral(", languages: ")));
}
