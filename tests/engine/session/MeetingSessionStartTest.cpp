// Start: the channels of each audio source, the order in which a channel starts, and every way a start fails.
#include "SessionFixture.h"

#include "engine/audio/AudioCaptureError.h"

using namespace testing_support;

namespace {

// Starts meetings on fake parts and checks which channels come up, in what order, and what is left
// when a step fails. Hooks on the parts hold a start or give it an error; the test then releases
// the part, drains the events and reads the session's phase, lines, message and log. Tests with a
// table of cases build their own parts and session per case, so counts and logs begin fresh, while
// the others share the fixture's session. The parts have to outlive the session that uses them,
// which fixes the order of declaration and teardown.
class MeetingSessionStartTest : public SessionFixture {};

// One row of the channel table: the arguments of a start and the channels expected from it. The
// length of the list is also the expected number of captures.
struct ChannelCase {
    const char *name;
    AudioSource audio;
    AppLanguage source;
    AppLanguage target;
    // Per channel, in order: what it captures, the language it recognizes and the one it translates into.
    std::vector<std::tuple<AudioSource, AppLanguage, AppLanguage>> channels;
};

} // namespace

TEST_F(MeetingSessionStartTest, EachAudioSourceGetsItsChannels)
{
    const auto ja = AppLanguage::japanese;
    const auto en = AppLanguage::english;
    // Two-way listening gives the microphone the reversed pair: ja -> en for the computer audio
    // makes en -> ja for the microphone. With the same language on both sides there is no reverse
    // direction, so a single computer audio channel is left.
    const std::vector<ChannelCase> cases = {
        {"computer audio", AudioSource::system, ja, en, {{AudioSource::system, ja, en}}},
        {"microphone", AudioSource::microphone, ja, en, {{AudioSource::microphone, ja, en}}},
        {"two-way", AudioSource::both, ja, en, {{AudioSource::system, ja, en}, {AudioSource::microphone, en, ja}}},
        {"both, one language", AudioSource::both, en, en, {{AudioSource::system, en, en}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the session, so it is destroyed after it; the session works on these
        // parts until its end.
        FakeMeetingParts caseParts;
        MeetingSession caseSession(caseParts.environment());
        const LogWatch caseLog;
        // The null context means that this meeting runs without being stored.
        await(caseSession.start(c.source, c.target, c.audio, nullptr));
        ASSERT_EQ(caseSession.phase(), MeetingSession::Phase::running);
        ASSERT_EQ(caseParts.captures.size(), c.channels.size());
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            const auto &[capture, spoken, into] = c.channels[i];
            EXPECT_EQ(caseParts.captures[i].source, capture);
            EXPECT_TRUE(caseParts.captures[i].capture->isStarted());
            EXPECT_EQ(caseParts.transcribers[i]->language(), spoken);
            // Each channel's line: its own direction of translation, and isMine for the reverse channel only.
            const QString text = QStringLiteral("words %1").arg(i);
            caseParts.transcribers[i]->sendFinal(text);
            drainEvents();
            const auto &line = caseSession.lines().back();
            EXPECT_EQ(line.original, text);
            // A channel whose two languages are equal shows the spoken text as its own
            // translation; otherwise the fake marks the text with the target language.
            EXPECT_EQ(line.translation, spoken == into ? text : translated(text, qPrintable(into.languageIdentifier())));
            // Index 1 exists only in the two-way case, where it is the microphone. A microphone
            // used alone is channel 0, and its lines are not marked as mine.
            EXPECT_EQ(line.isMine, i == 1);
        }
        // The clock is not advanced in this test, hence the 0 ms.
        EXPECT_EQ(caseLog.lines(QStringLiteral("meeting")),
                  (QStringList{QStringLiteral("INFO start requested: %1 -> %2, audio=%3")
                                   .arg(c.source.rawValue(), c.target.rawValue(), c.audio.rawValue()),
                               QStringLiteral("INFO running after 0 ms, channels=%1").arg(c.channels.size())}));
        stopMeeting(caseSession, caseParts.clock);
    }
}

TEST_F(MeetingSessionStartTest, ARunningStartOpensAnUnfinishedRecordThatTheFirstLineSaves)
{
    // The 250 ms are there to show up in the cloudID below, which is built from the start time in
    // UTC with hyphens in place of the colons and the dot: 08:00:00.250 becomes 08-00-00-250Z.
    parts.clock.setWallTime(QDateTime(QDate(2026, 5, 1), QTime(8, 0, 0, 250), Qt::UTC));
    start(AudioSource::both, AppLanguage::japanese, AppLanguage::chinese);
    EXPECT_EQ(session->startedAt(), parts.clock.now());
    const auto record = session->record();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isFinished());
    EXPECT_EQ(record->startedAt(), parts.clock.now());
    // The duration stays 0 while the meeting runs; it is set when the record is closed.
    EXPECT_EQ(record->duration(), 0);
    EXPECT_EQ(record->sourceCode(), "ja");
    EXPECT_EQ(record->targetCode(), "zh");
    EXPECT_EQ(record->cloudID(), "2026-05-01T08-00-00-250Z");
    EXPECT_TRUE(context->hasChanges()) << "the record waits for its first line to be saved";

    parts.transcriber(0).sendFinal(QStringLiteral("first"));
    drainEvents();
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(MeetingSessionStartTest, TheCaptureStartsLastAndTextBeforeRunningIsNotTheFirstText)
{
    // A held capture has been asked to start but has not answered, which keeps the session in its
    // starting phase for the checks below.
    parts.onCapture = [](FakeAudioCapture &capture, int) { capture.holdStart(); };
    const auto starting = beginStart(AudioSource::system);
    ASSERT_EQ(session->phase(), Phase::starting);
    // The translation is prepared and the recognizer started before the capture, which is still starting.
    EXPECT_EQ(parts.translation->counters().preparations, 1);
    EXPECT_TRUE(parts.transcriber(0).isStarted());
    EXPECT_EQ(parts.capture(0).startCount(), 1);

    // The consumer already reads: a result creates its line, but the meeting does not run yet.
    parts.transcriber(0).sendFinal(QStringLiteral("early words"));
    drainEvents();
    ASSERT_EQ(session->lines().size(), 1);
    EXPECT_TRUE(session->lines()[0].isFinal);

    // This quarter of a second is the 250 ms of the log line: the time from the request until the
    // capture answered.
    parts.clock.advanceSeconds(0.25);
    parts.capture(0).releaseStart();
    drainEvents();
    ASSERT_TRUE(starting.isFinished());
    EXPECT_EQ(session->phase(), Phase::running);
    EXPECT_EQ(logged("meeting").last(), "INFO running after 250 ms, channels=1");
    // The early words made a line but no entry here, because the first text is counted from the
    // moment the meeting runs.
    EXPECT_TRUE(logged("speech").isEmpty());

    parts.clock.advanceSeconds(1.5);
    parts.transcriber(0).sendPartial(QStringLiteral("later"));
    parts.transcriber(0).sendFinal(QStringLiteral("later words"));
    parts.transcriber(0).sendFinal(QStringLiteral("more"));
    drainEvents();
    // 1500 ms counts from running, not from the request, which would give 1750. The two finals
    // that follow the partial add no further entry.
    EXPECT_EQ(logged("speech"), QStringList{"INFO first text 1500 ms after start"});
}

TEST_F(MeetingSessionStartTest, ASecondChannelThatCannotStartTearsTheFirstDownAndStoresNothing)
{
    const LiveTranscriber::TranscriberError unsupported = LiveTranscriber::TranscriberError::unsupported(QStringLiteral("English"));
    // Both settings are needed: the hold keeps the second recognizer pending while the first
    // channel hears something, and the error comes out once the hold is released.
    parts.onTranscriber = [&](FakeTranscriber &transcriber, int index) {
        if (index == 1) {
            transcriber.holdStart();
            transcriber.setStartError(std::make_exception_ptr(unsupported));
        }
    };
    // Stays empty unless the session becomes idle, so a missing phase change can be told from a
    // change with no lines.
    std::optional<QList<MeetingSession::Line>> linesWhenIdle;
    // Takes the lines at the very moment of the change to idle. Reading them after the start has
    // finished could not show that the drain came before the phase change.
    QObject::connect(session.get(), &MeetingSession::phaseChanged, [&] {
        if (session->phase() == Phase::idle)
            linesWhenIdle = session->lines();
    });
    const auto starting = beginStart(AudioSource::both);
    // The first channel runs and hears something before the second one gives up.
    parts.transcriber(0).sendPartial(QStringLiteral("half a sentence"));
    drainEvents();
    parts.transcriber(1).releaseStart();
    drainEvents();

    ASSERT_TRUE(starting.isFinished());
    EXPECT_EQ(session->phase(), Phase::idle);
    // The session shows the localized text to the user, while the log line below carries the
    // technical description.
    EXPECT_EQ(session->errorMessage(), unsupported.localizedDescription());
    EXPECT_EQ(logged("meeting").last(), "ERROR start failed: " + unsupported.description());
    // Teardown stops both channels, including the second one, whose capture was never asked to
    // start.
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(parts.capture(channel).stopCount(), 1);
        EXPECT_EQ(parts.transcriber(channel).stopCount(), 1);
    }
    EXPECT_EQ(parts.capture(1).startCount(), 0);
    // The first channel's consumer was drained before the start gave up: its recognizer's last text was taken.
    ASSERT_TRUE(linesWhenIdle);
    ASSERT_EQ(linesWhenIdle->size(), 1);
    // Only a partial was sent; the recognizer made it final when it was stopped, and the consumer
    // was still there to take it.
    EXPECT_TRUE(linesWhenIdle->at(0).isFinal);
    EXPECT_EQ(session->lines(), *linesWhenIdle) << "the lines stay until the next start";
    // Unlike a normal Stop, which leaves 0 channels, a failed start keeps the count it had
    // reached.
    EXPECT_EQ(session->channelCount(), 2);
    EXPECT_FALSE(session->startedAt());
    EXPECT_FALSE(session->record());
    EXPECT_TRUE(storedMeetings().empty());
    EXPECT_TRUE(logged("history").isEmpty());
}

TEST_F(MeetingSessionStartTest, EachFailingStepFailsTheStartWithItsText)
{
    struct Case {
        const char *name;
        std::function<void(FakeMeetingParts &)> script;
        std::exception_ptr error;
        // Tells how far the start got. The order is translation, recognizer, capture, so of these
        // failures only the capture's finds the recognizer started.
        bool recognizerStarted;
    };
    const AudioCaptureError denied(AudioCaptureError::Code::screenRecordingDenied);
    const Translator::TranslatorError notInstalled(Translator::TranslatorError::notInstalled);
    const std::vector<Case> cases = {
        {"translation", [](FakeMeetingParts &p) {
             p.translation->setAvailability(QStringLiteral("ja"), QStringLiteral("en"),
                                            platform::translation::Availability::supported);
         }, std::make_exception_ptr(notInstalled), false},
        {"recognizer", [](FakeMeetingParts &p) {
             p.onTranscriber = [](FakeTranscriber &t, int) { t.setStartError(platformError(203)); };
         }, platformError(203), false},
        {"capture", [&](FakeMeetingParts &p) {
             p.onCapture = [&](FakeAudioCapture &c, int) { c.setStartError(std::make_exception_ptr(denied)); };
         }, std::make_exception_ptr(denied), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeetingParts caseParts;
        c.script(caseParts);
        // Held by pointer so that the session can be destroyed by hand before its parts, at the
        // end of the round.
        auto caseSession = std::make_unique<MeetingSession>(caseParts.environment());
        // An old message is set first, so the check below proves that the failure replaced it and
        // not just that some text is present.
        caseSession->setErrorMessage(QStringLiteral("an earlier failure"));
        const LogWatch caseLog;
        await(caseSession->start(AppLanguage::japanese, AppLanguage::english, AudioSource::system, context.get()));
        EXPECT_EQ(caseSession->phase(), MeetingSession::Phase::idle);
        EXPECT_EQ(caseSession->errorMessage(), core::localizedDescribe(c.error));
        EXPECT_EQ(caseLog.lines(QStringLiteral("meeting")).last(), "ERROR start failed: " + core::describe(c.error));
        EXPECT_EQ(caseParts.transcriber(0).isStarted(), c.recognizerStarted);
        // Stop is harmless on parts that never started.
        EXPECT_EQ(caseParts.capture(0).stopCount(), 1);
        EXPECT_EQ(caseParts.transcriber(0).stopCount(), 1);
        EXPECT_TRUE(storedMeetings().empty());
        // The session goes first, and what it cancels runs out while the parts' clock still exists.
        caseSession.reset();
        drainEvents();
    }
}

TEST_F(MeetingSessionStartTest, ACaptureThatFailsAfterItsConsumerStartedStillDrainsThatConsumer)
{
    parts.onCapture = [](FakeAudioCapture &capture, int) {
        capture.setStartError(std::make_exception_ptr(AudioCaptureError(AudioCaptureError::Code::noInput)));
    };
    parts.onTranscriber = [](FakeTranscriber &transcriber, int) {
        transcriber.setOnStop(FakeTranscriber::OnStop::leaveStreamOpen);
    };
    const auto starting = beginStart(AudioSource::microphone);
    // The failure path waits for the consumer, which ends only when the drain watchdog cancels it.
    parts.clock.advanceSeconds(1.9);
    EXPECT_EQ(session->phase(), Phase::starting);
    parts.clock.advanceSeconds(0.1);
    ASSERT_TRUE(starting.isFinished());
    EXPECT_EQ(session->phase(), Phase::idle);
    // The capture's error is what the user sees; cancelling the consumer does not replace it.
    EXPECT_EQ(session->errorMessage(), AudioCaptureError(AudioCaptureError::Code::noInput).localizedDescription());
}

TEST_F(MeetingSessionStartTest, ARecognitionFailureWhileStartingMakesTheStartFail)
{
    // The first channel's recognizer gives up while the second channel is still starting, held either at its
    // capture or at its translation (which the failure then cuts short).
    for (const bool holdTranslation : {false, true}) {
        SCOPED_TRACE(holdTranslation ? "translation held" : "capture held");
        FakeMeetingParts caseParts;
        // Holding the first recognizer gives the test time to close the preparation gate after the
        // first pair has passed it. Closed from the beginning, the gate would have stopped the
        // first channel instead of the second.
        if (holdTranslation)
            caseParts.onTranscriber = [](FakeTranscriber &t, int index) { if (index == 0) t.holdStart(); };
        else
            caseParts.onCapture = [](FakeAudioCapture &c, int index) { if (index == 1) c.holdStart(); };
        MeetingSession caseSession(caseParts.environment());
        const LogWatch caseLog;
        const auto starting = core::spawn([&](core::CancelToken) {
            return caseSession.start(AppLanguage::japanese, AppLanguage::english, AudioSource::both, context.get());
        });
        drainEvents();
        if (holdTranslation) {
            // The second channel's pair (en -> ja) waits at its preparation.
            caseParts.translation->preparationGate().close();
            caseParts.transcriber(0).releaseStart();
            drainEvents();
            // One waiter shows that the first pair is already through and the second is the one
            // being held.
            ASSERT_EQ(caseParts.translation->preparationGate().waiting(), 1);
        }
        ASSERT_TRUE(caseParts.capture(0).isStarted());
        caseParts.transcriber(0).fail(platformError());
        drainEvents();
        const QString description = core::describe(platformError());
        EXPECT_TRUE(caseLog.lines(QStringLiteral("meeting")).contains("ERROR recognition failed: " + description));
        EXPECT_EQ(caseSession.errorMessage(), "No speech detected");
        // A capture that is being started is not cut short: the failure is shown at once, but the
        // start gives up only after the capture has answered. A held translation needs no release,
        // so that case goes straight on to the checks below.
        if (!holdTranslation) {
            EXPECT_EQ(caseSession.phase(), MeetingSession::Phase::starting);
            caseParts.capture(1).releaseStart();
            drainEvents();
        }
        ASSERT_TRUE(starting.isFinished());
        EXPECT_EQ(caseSession.phase(), MeetingSession::Phase::idle);
        // Skips the request line. The same failure is logged twice, first by the recognition and
        // then by the start that it ended.
        EXPECT_EQ(caseLog.lines(QStringLiteral("meeting")).mid(1),
                  (QStringList{"ERROR recognition failed: " + description, "ERROR start failed: " + description}));
        EXPECT_EQ(caseSession.errorMessage(), "No speech detected");
        for (const auto &made : caseParts.captures)
            EXPECT_EQ(made.capture->stopCount(), 1);
        for (const auto &transcriber : caseParts.transcribers)
            EXPECT_EQ(transcriber->stopCount(), 1);
        EXPECT_FALSE(caseSession.startedAt());
        EXPECT_TRUE(storedMeetings().empty());
        // Lets whatever still waits at the gate run out while the parts exist.
        caseParts.translation->preparationGate().open();
        drainEvents();
    }
}

TEST_F(MeetingSessionStartTest, CallsInTheWrongPhaseDoNothing)
{
    // Stop while idle.
    await(session->stop());
    EXPECT_TRUE(logged("meeting").isEmpty());

    parts.onCapture = [](FakeAudioCapture &capture, int) { capture.holdStart(); };
    const auto starting = beginStart(AudioSource::system);
    // A call that is refused must not write to the log either, so the lines are compared before
    // and after.
    const auto whileStarting = logged("meeting");
    // Asks for two channels on purpose: had it been accepted, there would be more than the one
    // capture.
    await(session->start(AppLanguage::english, AppLanguage::japanese, AudioSource::both, nullptr));
    await(session->stop());
    EXPECT_EQ(logged("meeting"), whileStarting);
    EXPECT_EQ(parts.captures.size(), 1u);

    parts.capture(0).releaseStart();
    drainEvents();
    ASSERT_EQ(session->phase(), Phase::running);
    const int preparations = parts.translation->counters().preparations;
    await(session->start(AppLanguage::english, AppLanguage::japanese, AudioSource::both, nullptr));
    await(session->prepareTranslation(AppLanguage::chinese, AppLanguage::english));
    EXPECT_EQ(parts.captures.size(), 1u);
    EXPECT_EQ(parts.translation->counters().preparations, preparations);

    // A recognizer that leaves its stream open keeps the session in its stopping phase long enough
    // for the calls below.
    parts.transcriber(0).setOnStop(FakeTranscriber::OnStop::leaveStreamOpen);
    const auto stopping = beginStop();
    ASSERT_EQ(session->phase(), Phase::stopping);
    const auto whileStopping = logged("meeting");
    await(session->start(AppLanguage::english, AppLanguage::japanese, AudioSource::both, nullptr));
    await(session->stop());
    EXPECT_EQ(logged("meeting"), whileStopping);
    // Two seconds is the time after which the drain gives up on the open stream, so the first Stop
    // can end.
    parts.clock.advanceSeconds(2);
    EXPECT_TRUE(stopping.isFinished());
}

TEST_F(MeetingSessionStartTest, PreparingTranslationWarmsUpOnlyWhileIdleAndForTwoLanguages)
{
    // Equal languages need no translation, so the platform is not called at all.
    await(session->prepareTranslation(AppLanguage::english, AppLanguage::english));
    EXPECT_EQ(parts.translation->counters().platformCalls(), 0);
    parts.translation->failPreparations(QStringLiteral("ja"), QStringLiteral("en"));
    await(session->prepareTranslation(AppLanguage::japanese, AppLanguage::english));
    EXPECT_EQ(parts.translation->counters().preparations, 1);
    EXPECT_FALSE(session->errorMessage()) << "a failed warm-up is dropped";
    // The same pair is tried again: a failed warm-up is not remembered as done, and the count
    // rises from 1 to 2.
    await(session->prepareTranslation(AppLanguage::japanese, AppLanguage::english));
    EXPECT_EQ(parts.translation->counters().preparations, 2);
}

TEST_F(MeetingSessionStartTest, ObservedValuesNotifyOnlyWhenTheyChange)
{
    int phases = 0, lines = 0, errors = 0;
    QObject::connect(session.get(), &MeetingSession::phaseChanged, [&] { ++phases; });
    QObject::connect(session.get(), &MeetingSession::linesReset, [&] { ++lines; });
    QObject::connect(session.get(), &MeetingSession::errorMessageChanged, [&] { ++errors; });
    start();
    // idle -> starting -> running; no lines to empty, no message to clear.
    EXPECT_EQ(phases, 2);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(session->channelCount(), 1);
    stopMeeting();
    // Running -> stopping -> idle adds two changes to the two of the start.
    EXPECT_EQ(phases, 4);
    EXPECT_EQ(session->channelCount(), 0) << "stop empties the channels";

    session->setErrorMessage(QStringLiteral("shown"));
    // Setting the same text again changes nothing and so sends no signal, which leaves the count
    // at 1.
    session->setErrorMessage(QStringLiteral("shown"));
    EXPECT_EQ(errors, 1);
    start();
    EXPECT_EQ(errors, 2) << "an accepted start clears the message";
    EXPECT_FALSE(session->errorMessage());
}
