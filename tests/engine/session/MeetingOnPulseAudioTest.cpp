// Whole meetings on the real parts: the sound server of scripts/services (run through scripts/test), the speech
// engine and a store file. Two spoken sentences are played into the computer's speakers or the microphone; the
// meeting must end as a stored, finished meeting whose lines are what was recognized.
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "platform/translation/LinuxService.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/LogWatch.h"
#include "support/speech/SystemSpeech.h"

#include <QProcess>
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
        const QStringList texts{QStringLiteral("Good morning everyone, thank you for joining the meeting today."),
                                QStringLiteral("Let us begin with the quarterly numbers and then talk about the plan.")};
        for (int i = 0; i < texts.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("sentence%1.wav").arg(i));
            QProcess espeak;
            espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, texts[i]});
            ASSERT_TRUE(espeak.waitForFinished(30000) && espeak.exitCode() == 0) << "espeak-ng failed";
            sentences.append(path);
        }
    }

    static qsizetype finalLines(const MeetingSession &session)
    {
        const auto &lines = session.lines();
        return std::count_if(lines.begin(), lines.end(), [](const MeetingSession::Line &line) { return line.isFinal; });
    }

    // An English meeting on `audio` while each sentence is played into `sink`, the next one once the previous has
    // become a final line; then Stop.
    void runMeeting(AudioSource audio, const QString &sink)
    {
        const LogWatch log;
        auto context = ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")));
        SystemSpeech speech;
        MeetingSession session(MeetingEnvironment::system(speech.environment(), std::make_shared<platform::translation::LinuxService>()));
        await(session.start(AppLanguage::english, AppLanguage::english, audio, context.get()), patience);
        ASSERT_EQ(session.phase(), MeetingSession::Phase::running) << session.errorMessage().value_or(QString()).toStdString();

        for (const QString &sentence : sentences) {
            const auto before = finalLines(session);
            pulse.play(sink, sentence);
            EXPECT_TRUE(runUntil([&] { return pulse.playbacksFinished() && finalLines(session) > before; }, patience))
                << "no final line for " << sentence.toStdString();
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
        for (std::size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &line = session.lines()[static_cast<qsizetype>(i)];
            EXPECT_EQ(stored[i]->index(), static_cast<qint64>(i));
            EXPECT_EQ(stored[i]->original(), line.original);
            EXPECT_FALSE(stored[i]->original().isEmpty());
            EXPECT_EQ(stored[i]->translation(), line.original) << "one language: each line is its own translation";
            EXPECT_FALSE(stored[i]->isMine());
        }
        EXPECT_EQ(log.lines(QStringLiteral("history")),
                  QStringList{QStringLiteral("INFO meeting closed: savedLines=%1").arg(stored.size())});
        EXPECT_EQ(log.lines(QStringLiteral("speech")).filter(QStringLiteral("INFO first text ")).size(), 1);
    }

    PulseAudioControl pulse;
    QTemporaryDir dir;
    QStringList sentences;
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
