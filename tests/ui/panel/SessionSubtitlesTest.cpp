// The floating panel's content during a meeting: it follows the session's lines row by row, as the session
// announces them, and always shows what the last two lines hold.
#include "ui/panel/SessionSubtitles.h"

#include "core/TaskHandle.h"
#include "support/EventLoop.h"
#include "support/session/FakeMeetingParts.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// What the bubble shows for `lines`, made afresh.
SubtitleOverlayModel::Texts expectedTexts(const QList<MeetingSession::Line> &lines)
{
    // A new model has no history, so its texts depend on `lines` alone. A row that the followed
    // model missed or applied twice shows up as a difference from it.
    SubtitleOverlayModel fresh;
    fresh.setLines(SessionSubtitles::lastRows(lines));
    return {fresh.previous(), fresh.latest(), fresh.latestOriginal()};
}

TEST(SessionSubtitlesTest, TheBubbleShowsTheLastTwoLinesThroughAppendsChangesLateTranslationsAndAReset)
{
    FakeMeetingParts parts;
    MeetingSession session(parts.environment());
    SessionSubtitles subtitles(session);
    const SubtitleOverlayModel &overlay = subtitles.overlay();
    // The step's name goes into the trace, as the same checks run after every stage of the
    // meeting.
    const auto expectShowsTheSession = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(overlay.hasBubble(), !session.lines().isEmpty());
        const SubtitleOverlayModel::Texts shown{overlay.previous(), overlay.latest(), overlay.latestOriginal()};
        EXPECT_TRUE(shown == expectedTexts(session.lines()))
            << shown.previous.text.toStdString() << " | " << shown.latest.text.toStdString() << " | "
            << shown.latestOriginal.text.toStdString();
    };

    await(session.start(AppLanguage::japanese, AppLanguage::english, AudioSource::microphone, nullptr));
    FakeTranscriber &speech = parts.transcriber(0);
    // Closed before any speech arrives, so the lines are appended and changed while still
    // untranslated and their translations all come late.
    parts.translation->translationGate().close();
    speech.sendPartial(QStringLiteral("one"));
    drainEvents();
    ASSERT_EQ(session.lines().size(), 1);
    expectShowsTheSession("a partial line");
    // The final text takes over the line that the partial opened: with "three." and "four" after
    // it the session holds 3 lines, not 4.
    speech.sendFinal(QStringLiteral("one two."));
    drainEvents();
    expectShowsTheSession("the line made final");
    speech.sendFinal(QStringLiteral("three."));
    speech.sendPartial(QStringLiteral("four"));
    drainEvents();
    ASSERT_EQ(session.lines().size(), 3);
    expectShowsTheSession("two more lines");

    // The translations come now, the first line's (no longer shown) among them.
    parts.translation->translationGate().open();
    drainEvents();
    // Shows that the translations really arrived, even for the last line, which is still partial.
    // Without this the next check could pass on unchanged texts.
    ASSERT_FALSE(session.lines().back().translation.isEmpty());
    expectShowsTheSession("translated");

    // stop() runs as a task while the loop moves the manual clock, since nothing else would
    // advance it. The limit of 100 steps turns a stop that never ends into a failure instead of a
    // hang.
    auto stopping = core::spawn([&session](core::CancelToken) { return session.stop(); });
    for (int step = 0; step < 100 && !stopping.isFinished(); ++step)
        parts.clock.advance(MeetingSession::translationCheckInterval);
    ASSERT_TRUE(stopping.isFinished());
    expectShowsTheSession("stopped: the lines stay");
    EXPECT_TRUE(overlay.hasBubble());

    // The same session and overlay are used again, so the rows of the first meeting must go away
    // through the session's announcements.
    await(session.start(AppLanguage::japanese, AppLanguage::english, AudioSource::microphone, nullptr));
    expectShowsTheSession("the next meeting's start empties the lines");
    EXPECT_FALSE(overlay.hasBubble());
    // Ends the second meeting as well, so that it is not still running when the session and its
    // parts are destroyed.
    stopping = core::spawn([&session](core::CancelToken) { return session.stop(); });
    for (int step = 0; step < 100 && !stopping.isFinished(); ++step)
        parts.clock.advance(MeetingSession::translationCheckInterval);
    drainEvents();
}

} // namespace
