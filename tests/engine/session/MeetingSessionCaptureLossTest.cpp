// A capture whose recording ends on its own mid-meeting (the sound server went away) and comes back: the meeting
// keeps running and keeps its lines, and the error banner says why nothing is heard until the sound is back.
#include "SessionFixture.h"

using namespace testing_support;

namespace {

class MeetingSessionCaptureLossTest : public SessionFixture {
protected:
    bool showsCaptureLost() const { return session->errorMessage() == MeetingSession::captureLostMessage(); }
};

} // namespace

TEST_F(MeetingSessionCaptureLossTest, TheMeetingKeepsRunningWithItsLinesAndTheBannerGoesWhenTheSoundIsBack)
{
    start(AudioSource::system, AppLanguage::english, AppLanguage::english);
    parts.transcriber(0).sendFinal(QStringLiteral("Good morning."));
    drainEvents();

    parts.capture(0).reportRecording(false);
    EXPECT_EQ(session->phase(), Phase::running);
    EXPECT_TRUE(showsCaptureLost());
    EXPECT_EQ(session->lines().size(), 1);
    // What the recognizer still had is kept and stored as usual.
    parts.transcriber(0).sendFinal(QStringLiteral("Shall we begin?"));
    drainEvents();
    EXPECT_EQ(session->lines().size(), 2);

    parts.capture(0).reportRecording(true);
    EXPECT_FALSE(session->errorMessage());
    EXPECT_EQ(session->phase(), Phase::running);
    // The sound reaches the same recognizer again.
    const int appended = parts.transcriber(0).appendedBuffers();
    EXPECT_EQ(parts.capture(0).deliver(2), 2);
    EXPECT_EQ(parts.transcriber(0).appendedBuffers(), appended + 2);

    stopMeeting();
    ASSERT_EQ(storedMeetings().size(), 1u);
    EXPECT_EQ(storedMeetings()[0]->sortedLines().size(), 2u);
}

TEST_F(MeetingSessionCaptureLossTest, InATwoWayMeetingTheBannerStaysUntilEveryCaptureIsBackAndOtherTextsStay)
{
    start(AudioSource::both);
    ASSERT_EQ(session->channelCount(), 2);
    parts.capture(0).reportRecording(false);
    parts.capture(1).reportRecording(false);
    EXPECT_TRUE(showsCaptureLost());
    parts.capture(0).reportRecording(true);
    EXPECT_TRUE(showsCaptureLost());
    parts.capture(1).reportRecording(true);
    EXPECT_FALSE(session->errorMessage());

    // A text the banner got meanwhile, or the user closing the banner, is left alone when the sound comes back.
    parts.capture(1).reportRecording(false);
    const QString other = QStringLiteral("Meetings can't be saved on this computer right now: the disk is full.");
    session->setErrorMessage(other);
    parts.capture(1).reportRecording(true);
    EXPECT_EQ(session->errorMessage(), other);
    parts.capture(0).reportRecording(false);
    session->setErrorMessage(std::nullopt);
    parts.capture(0).reportRecording(true);
    EXPECT_FALSE(session->errorMessage());
}

TEST_F(MeetingSessionCaptureLossTest, StopWhileTheSoundIsGoneEndsTheMeetingAndStoresItsLines)
{
    start(AudioSource::system, AppLanguage::english, AppLanguage::english);
    parts.transcriber(0).sendFinal(QStringLiteral("Good morning."));
    parts.transcriber(0).sendPartial(QStringLiteral("Shall we"));
    drainEvents();
    parts.capture(0).reportRecording(false);
    ASSERT_TRUE(showsCaptureLost());

    stopMeeting();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(parts.capture(0).stopCount(), 1);
    // Nothing waits for the sound any more: the banner's promise would not hold.
    EXPECT_FALSE(session->errorMessage());
    const auto meetings = storedMeetings();
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_TRUE(meetings[0]->isFinished());
    const auto stored = meetings[0]->sortedLines();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->original(), "Good morning.");
    EXPECT_EQ(stored[1]->original(), "Shall we");
}
