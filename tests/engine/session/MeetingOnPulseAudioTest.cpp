// Whole meetings on the real parts: the sound server of scripts/services (run through scripts/test), the speech
// engine and a store file. Two sentences spoken by festival are played into the computer's speakers or the
// microphone; the meeting must end as a stored, finished meeting whose lines are the words that were spoken. A
// meeting also outlives a sound server of its own that is killed and started again between the two sentences.
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "platform/translation/LinuxService.h"
#include "support/EventLoop.h"
#include "support/audio/PrivatePulseServer.h"
#include "support/audio/PulseAudioControl.h"
#include "support/session/MeetingSpeaker.h"
#include "support/speech/LogWatch.h"
#include "support/speech/SystemSpeech.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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
        SystemSpeech speech;
        MeetingSession session(meetingEnvironment(speech));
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

    static MeetingEnvironment meetingEnvironment(SystemSpeech &speech)
    {
        return MeetingEnvironment::system(speech.environment(), std::make_shared<platform::translation::LinuxService>());
    }

    static qsizetype finalLines(const MeetingSession &session)
    {
        const auto &lines = session.lines();
        return std::count_if(lines.begin(), lines.end(), [](const MeetingSession::Line &line) { return line.isFinal; });
    }

    // An English meeting on `audio` with a sound server of its own: the first sentence is played into `sink`, the
    // server is killed and started again, then the second sentence is played.
    void runMeetingAcrossARestart(AudioSource audio, const QString &sink, const QString &capture)
    {
        PrivatePulseServer server;
        ASSERT_TRUE(server.start()) << server.log().toStdString();
        const LogWatch log;
        auto context = ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")));
        SystemSpeech speech;
        MeetingSession session(meetingEnvironment(speech));
        await(session.start(AppLanguage::english, AppLanguage::english, audio, context.get()), patience);
        ASSERT_EQ(session.phase(), MeetingSession::Phase::running);
        pulse.play(sink, pulse.speechFile(sentences[0]));
        ASSERT_TRUE(runUntil([&] { return pulse.playbacksFinished() && finalLines(session) > 0; }, patience));
        const auto heard = session.lines();

        server.kill();
        ASSERT_TRUE(runUntil([&] { return session.errorMessage() == MeetingSession::captureLostMessage(); }, patience));
        EXPECT_EQ(session.phase(), MeetingSession::Phase::running);
        ASSERT_GE(session.lines().size(), heard.size());
        for (qsizetype i = 0; i < heard.size(); ++i) {
            // A final line keeps its text (its translation may still come in).
            if (heard[i].isFinal) {
                EXPECT_EQ(session.lines()[i].id, heard[i].id);
                EXPECT_EQ(session.lines()[i].original, heard[i].original);
                EXPECT_TRUE(session.lines()[i].isFinal);
            }
        }

        ASSERT_TRUE(server.start()) << server.log().toStdString();
        ASSERT_TRUE(runUntil([&] { return !session.errorMessage(); }, patience)) << "the capture did not come back";
        const auto before = finalLines(session);
        pulse.play(sink, pulse.speechFile(sentences[1]));
        EXPECT_TRUE(runUntil([&] { return pulse.playbacksFinished() && finalLines(session) > before; }, patience))
            << "no line after the restart";
        await(session.stop(), patience);

        const auto meetings = context->fetch(MeetingQuery::all());
        ASSERT_EQ(meetings.size(), 1u);
        EXPECT_TRUE(meetings[0]->isFinished());
        EXPECT_EQ(meetings[0]->sortedLines().size(), static_cast<std::size_t>(session.lines().size()));
        const auto audioLines = log.lines(QStringLiteral("audio"));
        ASSERT_EQ(audioLines.size(), 2) << audioLines.join('\n').toStdString();
        EXPECT_TRUE(audioLines[0].startsWith(QStringLiteral("WARN %1 capture lost: Error Domain=PulseAudio ").arg(capture)))
            << audioLines[0].toStdString();
        EXPECT_EQ(audioLines[1], QStringLiteral("WARN %1 capture resumed").arg(capture));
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

TEST_F(MeetingOnPulseAudioTest, AComputerAudioMeetingOutlivesARestartOfTheSoundServer)
{
    runMeetingAcrossARestart(AudioSource::system, QStringLiteral("virt"), QStringLiteral("system audio"));
}

TEST_F(MeetingOnPulseAudioTest, AMicrophoneMeetingOutlivesARestartOfTheSoundServer)
{
    runMeetingAcrossARestart(AudioSource::microphone, QStringLiteral("micsink"), QStringLiteral("microphone"));
}
