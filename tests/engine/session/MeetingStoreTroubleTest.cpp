// Meetings on a store file that cannot take every write: what the error banner shows while the meetings of this
// run cannot be kept, and what a meeting keeps of lines the store refuses. Real SQLite files.
#include "SessionFixture.h"

#include "engine/model/SqliteDatabase.h"
#include "support/store/FailingStore.h"

#include <QTemporaryDir>

using namespace testing_support;

namespace {

class MeetingStoreTroubleTest : public SessionFixture {
protected:
    MeetingStoreTroubleTest()
    {
        context = ModelContext::open(path(), {&parts.clock, false, std::chrono::seconds(1), &failing});
        session->watchStore(context.get());
    }

    QString path() const { return dir.filePath(QStringLiteral("meetings.sqlite")); }
    qint64 stored(const char *sql) const { return SqliteDatabase(path()).scalar(sql); }

    // A final line in the meeting that runs (each meeting has a recognizer of its own).
    void say(const QString &text)
    {
        parts.transcribers.back()->sendFinal(text);
        drainEvents();
    }

    QTemporaryDir dir;
    FailingStore failing;
};

} // namespace

TEST_F(MeetingStoreTroubleTest, TheTroubleShowsDuringEveryMeetingUntilSavesSucceedAgain)
{
    const QString failing_disk = StoreTroubles::text(StoreTrouble::writeFailed);
    failing.failsSaves = true;

    start();
    say(QStringLiteral("first meeting"));
    EXPECT_EQ(session->errorMessage(), failing_disk) << "found by the first save";
    stopMeeting();
    EXPECT_EQ(session->errorMessage(), failing_disk) << "after Stop";

    start();
    EXPECT_EQ(session->errorMessage(), failing_disk) << "Start does not clear a trouble that holds";
    say(QStringLiteral("second meeting"));

    // A failure of the meeting comes first; once dismissed, the trouble is shown again.
    session->setErrorMessage(QStringLiteral("Microphone access is off."));
    EXPECT_EQ(session->errorMessage(), QStringLiteral("Microphone access is off."));
    session->setErrorMessage(std::nullopt);
    EXPECT_EQ(session->errorMessage(), failing_disk);
    // Dismissed itself, it stays away until the next meeting starts.
    session->setErrorMessage(std::nullopt);
    EXPECT_FALSE(session->errorMessage());
    stopMeeting();
    start();
    EXPECT_EQ(session->errorMessage(), failing_disk);
    say(QStringLiteral("third meeting"));
    EXPECT_EQ(stored("SELECT count(*) FROM meeting_line"), 0);

    // The disk works again: the retry writes everything that waited and the banner clears by itself.
    failing.failsSaves = false;
    parts.clock.advance(ModelContext::Options().retryInterval);
    EXPECT_FALSE(session->errorMessage());
    EXPECT_EQ(stored("SELECT count(*) FROM meeting_line"), 3);
    EXPECT_EQ(stored("SELECT count(*) FROM meeting WHERE is_finished = 1"), 2);
    stopMeeting();
    EXPECT_EQ(stored("SELECT count(*) FROM meeting WHERE is_finished = 1"), 3);
}

TEST_F(MeetingStoreTroubleTest, LinesTheStoreRefusesAreNotCountedAndAMeetingLeftWithoutLinesIsNotKept)
{
    // Another program makes the store refuse some lines.
    SqliteDatabase(path()).exec("CREATE TRIGGER refuse BEFORE INSERT ON meeting_line WHEN NEW.original LIKE 'refused%' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const struct {
        const char *name;
        QStringList said;
        qint64 meetingsKept;
        const char *closeLine;
    } cases[] = {
        {"its only line refused", {QStringLiteral("refused alone")}, 0, "INFO meeting closed: savedLines=0"},
        {"one line of five refused",
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("refused three"), QStringLiteral("four"),
          QStringLiteral("five")},
         1,
         "INFO meeting closed: savedLines=4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDatabase(path()).exec("DELETE FROM meeting");
        const auto before = logged("history").size();
        start();
        for (const QString &text : c.said)
            say(text);
        stopMeeting();
        EXPECT_EQ(logged("history").mid(before), QStringList{QString::fromUtf8(c.closeLine)});
        EXPECT_EQ(stored("SELECT count(*) FROM meeting"), c.meetingsKept);
        EXPECT_EQ(storedMeetings().size(), std::size_t(c.meetingsKept)) << "History lists what is kept";
        EXPECT_EQ(stored("SELECT count(*) FROM meeting_line WHERE original LIKE 'refused%'"), 0);
    }
}

TEST_F(MeetingStoreTroubleTest, TheCloseLineCountsLinesThatWaitForTheDisk)
{
    start();
    say(QStringLiteral("saved"));
    failing.failsSaves = true;
    say(QStringLiteral("waiting"));
    stopMeeting();
    EXPECT_EQ(logged("history"), QStringList{"INFO meeting closed: savedLines=1, waitingLines=1"});
    failing.failsSaves = false;
    parts.clock.advance(ModelContext::Options().retryInterval);
    EXPECT_EQ(stored("SELECT count(*) FROM meeting_line"), 2);
    EXPECT_EQ(stored("SELECT count(*) FROM meeting WHERE is_finished = 1"), 1);
}
