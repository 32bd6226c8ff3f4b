#pragma once

#include "core/AppError.h"
#include "core/TaskHandle.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "engine/session/MeetingSession.h"
#include "support/EventLoop.h"
#include "support/session/FakeMeetingParts.h"
#include "support/speech/LogWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace testing_support {

// A meeting session on fake parts with a manual clock, and a model context in memory.
class SessionFixture : public ::testing::Test {
protected:
    using Phase = MeetingSession::Phase;

    SessionFixture() : session(std::make_unique<MeetingSession>(parts.environment())) {}

    ~SessionFixture() override
    {
        // Observers of the test body are gone. Let whatever a test left waiting run out before the session goes.
        if (session)
            QObject::disconnect(session.get(), nullptr, nullptr, nullptr);
        parts.translation->translationGate().open();
        parts.translation->preparationGate().open();
        for (const auto &transcriber : parts.transcribers)
            transcriber->releaseStart();
        for (const auto &made : parts.captures)
            made.capture->releaseStart();
        drainEvents();
        // A start or stop that a failed test left under way runs out (the session must outlive it).
        for (int step = 0; step < 100 && session && session->phase() != Phase::idle && session->phase() != Phase::running; ++step)
            parts.clock.advance(MeetingSession::translationCheckInterval);
        if (session && session->phase() == Phase::running)
            stopMeeting();
        drainEvents();
        session.reset();
        drainEvents();
    }

    void start(AudioSource audio = AudioSource::system, AppLanguage source = AppLanguage::japanese,
               AppLanguage target = AppLanguage::english, bool stored = true)
    {
        await(session->start(source, target, audio, stored ? context.get() : nullptr));
    }

    // Starts without waiting: for a start that waits on a held part.
    core::TaskHandle<void> beginStart(AudioSource audio, AppLanguage source = AppLanguage::japanese,
                                      AppLanguage target = AppLanguage::english)
    {
        auto starting = core::spawn([this, audio, source, target](core::CancelToken) {
            return session->start(source, target, audio, context.get());
        });
        drainEvents();
        return starting;
    }

    static core::TaskHandle<void> beginStop(MeetingSession &meeting)
    {
        auto stopping = core::spawn([&meeting](core::CancelToken) { return meeting.stop(); });
        drainEvents();
        return stopping;
    }
    core::TaskHandle<void> beginStop() { return beginStop(*session); }

    // Stops and lets time pass in steps of 0.1 s until the stop has ended (at most 10 s).
    static void stopMeeting(MeetingSession &meeting, ManualClock &clock)
    {
        const auto stopping = beginStop(meeting);
        for (int step = 0; step < 100 && !stopping.isFinished(); ++step)
            clock.advance(MeetingSession::translationCheckInterval);
        ASSERT_TRUE(stopping.isFinished()) << "stop did not end";
    }
    void stopMeeting() { stopMeeting(*session, parts.clock); }

    // Stops, and checks that the stop is still under way a moment before `seconds` have passed and over then.
    void expectStopTakes(double seconds)
    {
        const auto stopping = beginStop();
        parts.clock.advanceSeconds(seconds - 0.05);
        EXPECT_EQ(session->phase(), Phase::stopping);
        parts.clock.advanceSeconds(0.05);
        EXPECT_TRUE(stopping.isFinished());
        EXPECT_EQ(session->phase(), Phase::idle);
    }

    std::vector<std::shared_ptr<Meeting>> storedMeetings() { return context->fetch(MeetingQuery::all()); }

    // The session's log lines of `category` from this test, as "LEVEL message".
    QStringList logged(const char *category) const { return log.lines(QString::fromUtf8(category)); }

    static std::exception_ptr platformError(int code = 1110)
    {
        return std::make_exception_ptr(core::PlatformError(QStringLiteral("kAFAssistantErrorDomain"), code,
                                                           QStringLiteral("No speech detected")));
    }

    static QString translated(const QString &text, const char *target = "en")
    {
        return FakeTranslationService::translationOf(text, QString::fromUtf8(target));
    }

    LogWatch log;
    FakeMeetingParts parts;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&parts.clock, false, std::chrono::seconds(1)});
    std::unique_ptr<MeetingSession> session;
};

} // namespace testing_support
