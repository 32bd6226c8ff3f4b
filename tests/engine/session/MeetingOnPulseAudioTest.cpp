// Whole meetings on the real parts: the sound server of scripts/services (run through scripts/test), the speech
// engine and a store file. Two sentences spoken by festival are played into the computer's speakers or the
// microphone; the meeting must end as a stored, finished meeting whose lines are the words that were spoken.
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/session/MeetingSpeaker.h"
#include "support/speech/LogWatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr auto patience = std::chrono::seconds(60);

class MeetingOnPulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pulse.isReachable()) << "no PulseAudio server: run the tests through scripts/test";
        for (const QString &sentence : sentences)
            ASSERT_FALSE(pulse.speechFile(sentence).isEmpty()) << "festival failed";
    }

    // An English meeting on `audio` while each sentence is played into `sink`, the next one once the previous has
    // become final lines; then Stop.
    void runMeeting(AudioSource audio, const QString &sink)
    {
        const LogWatch log;
        auto context = ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")));
        MeetingSession session;
        await(session.start(AppLanguage::english, AppLanguage::english, audio, context.get()), patience);
        ASSERT_EQ(session.phase(), MeetingSession::Phase::running) << session.errorMessage().value_or(QString()).toStdString();

        MeetingSpeaker speaker(session, pulse);
        std::vector<HeardSentence> heard;
        for (const QString &sentence : sentences) {
            const auto lines = speaker.say(sink, pulse.speechFile(sentence), sentence, patience);
            EXPECT_TRUE(lines) << "no final line for " << sentence.toStdString();
            if (lines)
                heard.push_back(*lines);
        }
        await(session.stop(), patience);
        EXPECT_EQ(session.phase(), MeetingSession::Phase::idle);
        EXPECT_FALSE(session.errorMessage());

        const auto meetings = context->fetch(MeetingQuery::all());
        ASSERT_EQ(meetings.size(), 1u);
        const auto &meeting = meetings[0];
        EXPECT_TRUE(meeting->isFinished());
        EXPECT_GT(meeting->duration(), 1.0);
        EXPECT_EQ(meeting->sourceCode(), "en");
        const auto stored = meeting->sortedLines();
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(session.lines().size()));
        EXPECT_GE(stored.size(), 2u);
        QStringList storedTexts;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &line = session.lines()[static_cast<qsizetype>(i)];
            EXPECT_EQ(stored[i]->index(), static_cast<qint64>(i));
            EXPECT_EQ(stored[i]->original(), line.original);
            EXPECT_FALSE(stored[i]->original().isEmpty());
            EXPECT_EQ(stored[i]->translation(), line.original) << "one language: each line is its own translation";
            EXPECT_FALSE(stored[i]->isMine());
            storedTexts.append(stored[i]->original());
        }
        // The stored lines say what was spoken.
        expectUnderstood(heard, storedTexts);
        EXPECT_EQ(log.lines(QStringLiteral("history")),
                  QStringList{QStringLiteral("INFO meeting closed: savedLines=%1").arg(stored.size())});
        EXPECT_EQ(log.lines(QStringLiteral("speech")).filter(QStringLiteral("INFO first text ")).size(), 1);
    }

    PulseAudioControl pulse;
    QTemporaryDir dir;
    const QStringList sentences{QStringLiteral("The new library opens at nine in the morning and closes late in the evening."),
                                QStringLiteral("My brother bought a small boat and sails it on the lake every summer.")};
};

} // namespace

TEST_F(MeetingOnPulseAudioTest, AComputerAudioMeetingIsStoredWithTheRecognizedLines)
{
    runMeeting(AudioSource::system, QStringLiteral("virt"));
}

TEST_F(MeetingOnPulseAudioTest, AMicrophoneMeetingIsStoredWithTheRecognizedLines)
{
    runMeeting(AudioSource::microphone, QStringLiteral("micsink"));
}
