// Meetings in the real application from start to finish: the test build runs on the X server, the sound server and
// the speech engine of scripts/services with fresh folders of its own; sentences spoken by festival are played
// into the sound server while a meeting listens, what the user sees (the transcript, the history, the clipboard)
// is compared with what the store holds, and the stored lines with the words that were spoken.
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/model/SqliteDatabase.h"
#include "support/ScratchMount.h"
#include "support/audio/PrivatePulseServer.h"
#include "support/speech/HeardSentence.h"
#include "support/testcontrol/MeetingPage.h"
#include "support/testcontrol/RealAppTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

using namespace testing_support;

namespace {

const QString computerSound = QStringLiteral("virt");
const QString microphone = QStringLiteral("micsink"); // heard by the default source "virtmic"
const QString firstSentence = QStringLiteral("The weather is sunny today and we are going to the park.");
const QString secondSentence = QStringLiteral("Please send me the report before the meeting on Friday.");
const QString thirdSentence = QStringLiteral("Our train leaves from the north station a little after ten.");

class MeetingEndToEndTest : public RealAppTest {
protected:
    // Chooses English on both sides and the audio source `entry` ("audioSource.<value>"), and waits until a meeting
    // can start.
    void prepare(const QString &entry)
    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en")));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en")));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("audioSourceMenu"), entry));
        EXPECT_TRUE(app->read(entry, QStringLiteral("checked")).toBool()) << entry.toStdString();
        ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    }

    // Starts a meeting and waits until its capture runs: audio played before would be partly lost. "Listening…"
    // shows already while the meeting starts; the button reads "Stop" once it runs.
    void startMeeting()
    {
        ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
        ASSERT_TRUE(waitForPrimary(QStringLiteral("Stop"))) << errors().toStdString();
        EXPECT_EQ(text(QStringLiteral("listeningText")), "Listening…");
    }

    // Plays `sentence` into `sink` and waits until it has been played and has become at least one more final line
    // with no line left partial; notes which of the transcript's final lines it became.
    void speak(const QString &sink, const QString &sentence)
    {
        const QString speech = pulse.speechFile(sentence);
        ASSERT_FALSE(speech.isEmpty()) << "festival failed";
        const auto before = finalLines().size();
        pulse.play(sink, speech);
        qsizetype after = before;
        ASSERT_TRUE(AppUnderTest::waitUntil(
            [&] {
                if (!pulse.playbacksFinished())
                    return false;
                after = finalLines().size();
                return after > before && after == transcriptLines();
            },
            patience))
            << "final lines " << finalLines().size() << " (before " << before << ")";
        heard.push_back({sentence, before, after});
    }

    // Launches, starts a meeting on the computer's sound, speaks the first sentence and plays the second until its
    // line has come (it may be final already): the meeting is in the middle of hearing it.
    void hearTheSecondSentenceBegin()
    {
        launch();
        ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
        ASSERT_NO_FATAL_FAILURE(startMeeting());
        ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));
        const int linesBefore = transcriptLines();
        pulse.play(computerSound, pulse.speechFile(secondSentence));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return transcriptLines() > linesBefore; }, patience));
    }

    // Stops the meeting and waits until it has ended.
    void stopMeeting()
    {
        ASSERT_EQ(text(QStringLiteral("primaryButton")), "Stop");
        ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
        ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
        EXPECT_FALSE(app->isShown(QStringLiteral("errorBanner")))
            << text(QStringLiteral("errorMessage")).toStdString();
    }

    // Opens the history sheet and waits until it lists `count` meetings and shows the first. The list counts a
    // meeting as soon as its model has it, but makes the meeting's row only when it next draws: a click before
    // that finds no row.
    void openHistory(int count)
    {
        ASSERT_TRUE(app->click(QStringLiteral("historyButton")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] {
            return app->isShown(QStringLiteral("meetingList"))
                && app->read(QStringLiteral("meetingList"), QStringLiteral("count")).toInt() == count
                && (count == 0 || app->isShown(QStringLiteral("meetingRow.0")));
        }, patience)) << "listed " << app->read(QStringLiteral("meetingList"), QStringLiteral("count")).toInt()
                      << ", first row shown: " << app->isShown(QStringLiteral("meetingRow.0"));
    }

    // Opens the history's first meeting, waits until its page has come in and sets `lines` to the number of lines
    // the page shows.
    void openFirstMeeting(int &lines)
    {
        ASSERT_TRUE(openFirstMeetingPage(*app, QStringLiteral("transcript"), patience)) << errors().toStdString();
        lines = app->read(QStringLiteral("transcript"), QStringLiteral("count")).toInt();
    }

    // The one meeting the store holds after the application has quit, which must be finished; null (with the
    // failure reported) otherwise. The store stays open in `store`.
    std::shared_ptr<Meeting> onlyStoredMeeting()
    {
        store = ModelContext::open(storePath());
        if (!store) {
            ADD_FAILURE() << "the store does not open";
            return nullptr;
        }
        const auto meetings = store->fetch(MeetingQuery::all());
        EXPECT_EQ(meetings.size(), 1u);
        if (meetings.size() != 1)
            return nullptr;
        EXPECT_TRUE(meetings[0]->isFinished());
        return meetings[0];
    }

    // The log line of the last meeting's start that says how many channels it runs ("... channels=N"); empty
    // when there is none.
    QString lastRunningLine() const
    {
        const QStringList lines = logLines();
        QString running;
        for (const QString &line : lines) {
            if (line.contains(QStringLiteral(" [meeting] start requested: ")))
                running.clear();
            else if (line.contains(QStringLiteral(" [meeting] running after ")))
                running = line;
        }
        return running;
    }

    // The texts `object` shows, in order.
    QStringList shownTexts(const QString &object)
    {
        QStringList shown;
        for (const QJsonValue &text : app->texts(object))
            shown << text.toObject().value(QStringLiteral("text")).toString();
        return shown;
    }

    // No text is shown twice in `object`: an English line's translation is the line itself, and a row shows it
    // once.
    void expectEachShownOnce(const QString &object)
    {
        const QStringList shown = shownTexts(object);
        EXPECT_FALSE(shown.isEmpty()) << object.toStdString() << " shows nothing";
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size())
            << object.toStdString() << " shows " << shown.join(QStringLiteral(" | ")).toStdString();
    }

    // Waits until every line of the running transcript has its translation.
    void waitForTranslations()
    {
        ASSERT_TRUE(AppUnderTest::waitUntil([&] {
            for (int row = 0; row < transcriptLines(); ++row) {
                if (app->read(QStringLiteral("transcriptRow.%1").arg(row), QStringLiteral("translation")).toString().isEmpty())
                    return false;
            }
            return true;
        }, patience)) << "a line has no translation";
    }

    std::unique_ptr<ModelContext> store;
    std::vector<HeardSentence> heard; // by speak, in the order of the final lines
};

// The texts of a stored meeting's lines, in transcript order.
QStringList originals(const Meeting &meeting)
{
    QStringList texts;
    for (const auto &line : meeting.sortedLines())
        texts << line->original();
    return texts;
}

TEST_F(MeetingEndToEndTest, AFirstMeetingIsListedInTheHistoryAndItsTranscriptCopiedAndSaved)
{
    // The documents folder, where "Save as Text…" proposes to save.
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    QFile userDirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    userDirs.close();
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
    EXPECT_EQ(text(QStringLiteral("audioSource.system")), "Computer Audio");

    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, secondSentence));
    // English into English: each line is shown once, in the window and on the floating panel, whose newest line
    // stands alone.
    ASSERT_NO_FATAL_FAILURE(waitForTranslations());
    for (int row = 0; row < transcriptLines(); ++row)
        expectEachShownOnce(QStringLiteral("transcriptRow.%1").arg(row));
    EXPECT_TRUE(app->isShown(QStringLiteral("subtitleLatest")));
    EXPECT_FALSE(app->isShown(QStringLiteral("subtitleLatestOriginal")))
        << "the panel shows the newest line twice: \"" << text(QStringLiteral("subtitleLatest")).toStdString()
        << "\" over \"" << text(QStringLiteral("subtitleLatestOriginal")).toStdString() << "\"";
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    const QStringList shownFinal = finalLines();
    const int shown = transcriptLines();
    ASSERT_GE(shownFinal.size(), 2);

    // The new meeting heads the history; its page shows every line the meeting ended with.
    ASSERT_NO_FATAL_FAILURE(openHistory(1));
    const qint64 listedId = app->read(QStringLiteral("meetingRow.0"), QStringLiteral("meetingId")).toInteger();
    int detailLines = 0;
    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(detailLines));
    EXPECT_EQ(detailLines, shown);
    expectEachShownOnce(QStringLiteral("transcript"));

    // Copy Transcript puts the meeting's text on the clipboard.
    ASSERT_TRUE(app->click(QStringLiteral("shareButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("copyTranscript")); }));
    ASSERT_TRUE(app->click(QStringLiteral("copyTranscript")));
    QString copied;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        copied = clipboard();
        return std::all_of(shownFinal.begin(), shownFinal.end(),
                           [&](const QString &line) { return copied.contains(line); });
    }, patience)) << "clipboard: " << copied.toStdString();
    EXPECT_EQ(text(QStringLiteral("shareButton")), "Copied");
    for (const QString &line : shownFinal)
        EXPECT_EQ(copied.count(line), 1) << "the transcript holds \"" << line.toStdString() << "\" "
                                         << copied.count(line) << " times:\n" << copied.toStdString();

    // Save as Text… writes the same text to the file the dialog proposes, once the user presses its Save button.
    ASSERT_TRUE(app->click(QStringLiteral("shareButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("saveAsText")); }));
    ASSERT_TRUE(app->click(QStringLiteral("saveAsText")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("fileNameTextField")); }, patience))
        << "the file dialog did not open: " << errors().toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("text:Save")));
    QStringList saved;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        saved = QDir(documents).entryList({QStringLiteral("*.txt")}, QDir::Files);
        return saved.size() == 1 && !app->isShown(QStringLiteral("fileNameTextField"));
    }, patience)) << "saved: " << saved.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(app->isShown(QStringLiteral("saveError"))) << text(QStringLiteral("saveError")).toStdString();
    QFile file(QDir(documents).filePath(saved.value(0)));
    QString written;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        written = QString::fromUtf8(file.readAll());
        file.close();
        return written == copied;
    }, patience)) << "written: " << written.toStdString();
    EXPECT_EQ(app->quit(), 0);

    const auto stored = onlyStoredMeeting();
    ASSERT_TRUE(stored);
    const Meeting &meeting = *stored;
    EXPECT_EQ(meeting.sourceCode(), "en");
    EXPECT_EQ(meeting.targetCode(), "en");
    EXPECT_GT(meeting.duration(), 0);
    EXPECT_EQ(meeting.persistentID(), listedId);
    EXPECT_EQ(static_cast<int>(meeting.sortedLines().size()), detailLines);
    EXPECT_EQ(originals(meeting), shownFinal);
    expectUnderstood(heard, originals(meeting));
    EXPECT_EQ(copied, meeting.transcriptText());
    // What is stored stays as the meeting made it: each line's translation is its original.
    for (const auto &line : meeting.sortedLines())
        EXPECT_EQ(line->translation(), line->original());
}

// A meeting on each of the other audio sources: what is played where that source listens becomes stored lines.
struct SourceCase {
    const char *entry; // the audio-source menu's entry
    const char *title; // what the entry reads
    QString sink;      // where the speech is played
};

void PrintTo(const SourceCase &source, std::ostream *out)
{
    *out << source.entry << " played into " << source.sink.toStdString();
}

class MeetingOnSourceTest : public MeetingEndToEndTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(MeetingOnSourceTest, StoresAFinishedMeetingWithItsLines)
{
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QString::fromLatin1(GetParam().entry)));
    EXPECT_EQ(text(QString::fromLatin1(GetParam().entry)), GetParam().title);
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(GetParam().sink, thirdSentence));
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    const int shown = transcriptLines();
    const QStringList shownFinal = finalLines();
    EXPECT_EQ(app->quit(), 0);

    // Each runs one channel: with English on both sides the user answers in the meeting's own language, so a
    // two-way meeting has no reverse channel and listens to the computer's sound alone.
    const QString running = lastRunningLine();
    EXPECT_TRUE(running.endsWith(QStringLiteral(", channels=1"))) << running.toStdString();

    const auto meeting = onlyStoredMeeting();
    ASSERT_TRUE(meeting);
    const auto lines = meeting->sortedLines();
    EXPECT_GE(lines.size(), 1u);
    EXPECT_EQ(static_cast<int>(lines.size()), shown);
    EXPECT_EQ(originals(*meeting), shownFinal);
    expectUnderstood(heard, originals(*meeting));
    // With one language a two-way meeting has no reverse channel: no line is the user's own.
    for (const auto &line : lines)
        EXPECT_FALSE(line->isMine()) << line->original().toStdString();
}

INSTANTIATE_TEST_SUITE_P(AudioSources, MeetingOnSourceTest,
                         ::testing::Values(SourceCase{"audioSource.microphone", "Microphone", microphone},
                                           SourceCase{"audioSource.both", "Both, Two-Way", computerSound}),
                         [](const auto &info) {
                             return QString::fromLatin1(info.param.entry).section('.', 1).toStdString();
                         });

TEST_F(MeetingEndToEndTest, AMeetingCutShortByACrashIsClosedWithItsFinalLinesAtTheNextLaunch)
{
    // Killed while the next sentence is being heard.
    ASSERT_NO_FATAL_FAILURE(hearTheSecondSentenceBegin());
    const QStringList shownFinal = finalLines();
    ASSERT_GE(shownFinal.size(), 1);
    kill();

    launch();
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    // The closed meeting is listed (the history lists finished meetings only) with its lines.
    ASSERT_NO_FATAL_FAILURE(openHistory(1));
    int detailLines = 0;
    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(detailLines));
    EXPECT_GE(detailLines, shownFinal.size());

    // The second launch says that the first one did not end normally; the first one said nothing of the kind.
    const QString warning = QStringLiteral(" WARN [app] the previous run ended unexpectedly");
    QStringList launches;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        launches.clear();
        const QStringList lines = logLines();
        for (qsizetype at = 0; at < lines.size(); ++at) {
            if (lines[at].contains(QStringLiteral(" [app] launched ")))
                launches << (at + 1 < lines.size() ? lines[at + 1] : QString());
        }
        return launches.size() == 2 && launches[1].contains(warning);
    }, patience)) << logLines().join('\n').toStdString();
    EXPECT_FALSE(launches[0].contains(warning));
    EXPECT_EQ(app->quit(), 0);

    const auto closed = onlyStoredMeeting();
    ASSERT_TRUE(closed);
    const Meeting &meeting = *closed;
    EXPECT_GE(meeting.duration(), 1);
    EXPECT_EQ(static_cast<int>(meeting.sortedLines().size()), detailLines);
    const QStringList stored = originals(meeting);
    for (const QString &line : shownFinal)
        EXPECT_TRUE(stored.contains(line)) << line.toStdString() << " is not among "
                                           << stored.join(QStringLiteral(" | ")).toStdString();
    // The sentence heard in full before the crash is stored as it was spoken.
    expectUnderstood(heard, stored);
}

TEST_F(MeetingEndToEndTest, AQuitWhileAMeetingRunsEndsItAsStopWould)
{
    // SIGTERM (what a desktop's logout sends) while the next sentence is being heard.
    ASSERT_NO_FATAL_FAILURE(hearTheSecondSentenceBegin());
    const QStringList shownFinal = finalLines();
    const int shown = transcriptLines();
    EXPECT_EQ(app->quit(), 0);

    // The meeting is closed with its length and every line, the one being heard too, as Stop would have.
    const auto meeting = onlyStoredMeeting();
    ASSERT_TRUE(meeting);
    EXPECT_GT(meeting->duration(), 0);
    const QStringList stored = originals(*meeting);
    EXPECT_GE(stored.size(), shown) << stored.join(QStringLiteral(" | ")).toStdString();
    for (const QString &line : shownFinal)
        EXPECT_TRUE(stored.contains(line)) << line.toStdString();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.last().isEmpty());
    expectUnderstood(heard, stored);

    // The log says what happened.
    const QStringList lines = logLines();
    const auto logged = [&](const QString &text) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.endsWith(text); });
    };
    EXPECT_TRUE(logged(QStringLiteral(" INFO [app] quit requested: SIGTERM"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(logged(QStringLiteral(" INFO [app] ending the running meeting before quitting")));
    EXPECT_TRUE(logged(QStringLiteral(" INFO [history] meeting closed: savedLines=%1").arg(stored.size())));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" INFO [app] quit"))) << lines.last().toStdString();
}

} // namespace

namespace {

// Meetings while the sound devices change under them, on a sound server of the test's own: a second output or
// input plugged in and made the default, a server that hangs (SIGSTOP) and goes on (SIGCONT).
class MeetingOnChangingSoundTest : public MeetingEndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.log().toStdString();
        MeetingEndToEndTest::SetUp();
    }
    void TearDown() override
    {
        server.resume();
        MeetingEndToEndTest::TearDown();
    }

    int logged(const QString &text) const { return int(logLines().filter(text).size()); }
    bool bannerSays(const QString &part)
    {
        return app->isShown(QStringLiteral("errorBanner")) && text(QStringLiteral("errorMessage")).contains(part);
    }

    // Every sentence spoken became stored lines of the one meeting, as the transcript showed them.
    void expectAllLinesStored(const QStringList &shownFinal)
    {
        const auto meeting = onlyStoredMeeting();
        ASSERT_TRUE(meeting);
        EXPECT_EQ(originals(*meeting), shownFinal);
        expectUnderstood(heard, originals(*meeting));
    }

    PrivatePulseServer server;
};

const QString hangingServer = QStringLiteral("the sound server");
const QString cannotHear = QStringLiteral("can't hear the meeting right now");

} // namespace

// A new default device mid-meeting, as a headset plugged in makes it: the capture moves to it with one log line
// and the meeting keeps every line, those heard before the move and after it.
struct NewDefaultCase {
    const char *entry;                              // the audio-source menu's entry
    QString before;                                 // where the speech is played before the change
    std::function<bool(PulseAudioControl &)> plugIn; // adds the new device and makes it the default
    QString after;                                  // where the speech is played after it
    const char *moved;                              // the log line of the move
};

void PrintTo(const NewDefaultCase &change, std::ostream *out)
{
    *out << change.entry << " moved to " << change.after.toStdString();
}

class MeetingOnANewDefaultDeviceTest : public MeetingOnChangingSoundTest,
                                       public ::testing::WithParamInterface<NewDefaultCase> {};

TEST_P(MeetingOnANewDefaultDeviceTest, TheCaptureFollowsItAndTheMeetingKeepsItsLines)
{
    const QString moved = QString::fromLatin1(GetParam().moved);
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QString::fromLatin1(GetParam().entry)));
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(GetParam().before, firstSentence));

    ASSERT_TRUE(GetParam().plugIn(pulse));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return logged(moved) == 1; }, patience)) << logLines().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(speak(GetParam().after, secondSentence));
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    const QStringList shownFinal = finalLines();
    EXPECT_EQ(app->quit(), 0);
    EXPECT_EQ(logged(moved), 1);
    expectAllLinesStored(shownFinal);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MeetingOnANewDefaultDeviceTest,
    ::testing::Values(
        NewDefaultCase{"audioSource.system", computerSound,
                       [](PulseAudioControl &pulse) {
                           return pulse.addOutput(QStringLiteral("headset")) &&
                                  pulse.setDefaultSink(QStringLiteral("headset"));
                       },
                       QStringLiteral("headset"), " INFO [audio] system audio follows the new default output"},
        NewDefaultCase{"audioSource.microphone", microphone,
                       [](PulseAudioControl &pulse) {
                           return pulse.addInput(QStringLiteral("headsetmic"), QStringLiteral("headsetfeed")) &&
                                  pulse.setDefaultSource(QStringLiteral("headsetmic"));
                       },
                       QStringLiteral("headsetfeed"), " INFO [audio] microphone restarted on the default input"}),
    [](const auto &info) { return QString::fromLatin1(info.param.entry).section('.', 1).toStdString(); });

TEST_F(MeetingOnChangingSoundTest, AStartOnAHangingSoundServerEndsWithItsMessageAndStartWorksAgain)
{
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
    server.pause();
    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return bannerSays(hangingServer); }, patience))
        << text(QStringLiteral("errorMessage")).toStdString() << "\n" << logLines().join('\n').toStdString();
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << text(QStringLiteral("primaryButton")).toStdString();

    server.resume();
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(MeetingOnChangingSoundTest, ASoundServerThatHangsMidMeetingIsLostUntilItAnswersAgain)
{
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));

    server.pause();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return bannerSays(cannotHear); }, patience))
        << text(QStringLiteral("errorMessage")).toStdString();
    EXPECT_EQ(text(QStringLiteral("primaryButton")), "Stop");
    server.resume();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("errorBanner")); }, patience));

    ASSERT_NO_FATAL_FAILURE(speak(computerSound, secondSentence));
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    const QStringList shownFinal = finalLines();
    EXPECT_EQ(app->quit(), 0);
    EXPECT_EQ(logged(QStringLiteral(" WARN [audio] system audio capture lost: ")), 1);
    expectAllLinesStored(shownFinal);
}

namespace {

// The store on the disk as the user meets it: a folder that is read-only at launch with the journal files an
// earlier run left beside the store, a store file deleted while a meeting runs.
class MeetingStoreOnDiskTest : public MeetingEndToEndTest {
protected:
    bool bannerSays(const QString &part)
    {
        return app->isShown(QStringLiteral("errorBanner")) && text(QStringLiteral("errorMessage")).contains(part);
    }

    // Presses Stop and waits until Start can be pressed again (a notice on the banner may stay).
    void stopShowingNotice()
    {
        ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
        ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    }

    // The texts of the lines of the one meeting the store at `path` holds, which must be finished.
    static QStringList storedLines(const QString &path)
    {
        auto store = ModelContext::open(path);
        const auto meetings = store->fetch(MeetingQuery::all());
        EXPECT_EQ(meetings.size(), 1u);
        if (meetings.size() != 1)
            return {};
        EXPECT_TRUE(meetings[0]->isFinished());
        return originals(*meetings[0]);
    }
};

} // namespace

TEST_F(MeetingStoreOnDiskTest, AReadOnlyFolderWithAnEarlierRunsJournalFilesShowsItsBannerAtLaunchAndTheMeetingIsKept)
{
    ScratchMount disk(64 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs on this machine (" << disk.error().toStdString() << ")";
    QProcessEnvironment onDisk;
    onDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    const QString store = disk.filePath(QStringLiteral("Orvinta/meetings.sqlite"));
    ASSERT_NO_FATAL_FAILURE(launch(onDisk));
    EXPECT_EQ(app->quit(), 0);
    ASSERT_TRUE(QFileInfo::exists(store));
    {
        // What an earlier run often leaves: the journal emptied but kept, and the shared memory.
        SqliteDatabase db(store);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        db.setLeavesFilesAsFoundOnClose(true);
    }
    ASSERT_TRUE(QFileInfo::exists(store + QStringLiteral("-shm")));
    ASSERT_TRUE(disk.remount(true));

    ASSERT_NO_FATAL_FAILURE(launch(onDisk));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return bannerSays(QStringLiteral("read-only")); }, patience))
        << "no banner at launch: " << text(QStringLiteral("errorMessage")).toStdString();
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));

    // The folder can be written again: the retry writes the meeting, and the banner goes.
    ASSERT_TRUE(disk.remount(false));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("errorBanner")); }, patience))
        << "the banner stays: " << text(QStringLiteral("errorMessage")).toStdString();
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, secondSentence));
    ASSERT_NO_FATAL_FAILURE(stopMeeting());
    const QStringList shownFinal = finalLines();
    EXPECT_EQ(app->quit(), 0);
    EXPECT_EQ(storedLines(store), shownFinal);
}

TEST_F(MeetingStoreOnDiskTest, AStoreFileDeletedDuringAMeetingIsMadeAgainWithTheMeetingAndTheBannerSaysSo)
{
    launch();
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("audioSource.system")));
    ASSERT_NO_FATAL_FAILURE(startMeeting());
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, firstSentence));
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_NO_FATAL_FAILURE(speak(computerSound, secondSentence));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return bannerSays(QStringLiteral("deleted, moved or replaced")); },
                                        patience))
        << "no word of it: " << text(QStringLiteral("errorMessage")).toStdString();
    ASSERT_NO_FATAL_FAILURE(stopShowingNotice());
    const QStringList shownFinal = finalLines();
    EXPECT_EQ(app->quit(), 0);
    EXPECT_EQ(storedLines(storePath()), shownFinal);
}
