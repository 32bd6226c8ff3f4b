/*
 * Tests the control bar from its plain rules up to the live model. The start/stop button and the
 * elapsed time are first checked as pure functions over tables of inputs. The fixture tests then
 * change the fake meeting, the readiness items, the settings or the clock and expect the bar to
 * follow, with a notification only when the shown value really changes. They call show() before
 * they reach the bar through the screen.
 */
#include "TranslateScreenTest.h"

#include "ui/style/Icons.h"

#include <QSignalSpy>

using namespace testing_support;

namespace {

TEST(PrimaryButtonTest, TitleSymbolTintAndEnabledFollowPhaseAndReadiness)
{
    // The fields are filled by position in the table below, so their order must match the rows:
    // phase, four readiness flags, then the expected title, stop flag and enabled flag.
    struct Case {
        Phase phase;
        bool allReady, isChecking, isDownloading, anyUnsupported;
        const char *title;
        bool isStop;
        bool enabled;
    };
    // While idle, the title and the enabled state are decided separately. Checking keeps the title
    // "Start" although not everything is ready, while an unsupported item or a running download
    // leaves "Download & Start"; all three disable the button.
    const Case cases[] = {
        {Phase::idle, true, false, false, false, "Start", false, true},
        {Phase::idle, false, false, false, false, "Download & Start", false, true},
        {Phase::idle, false, true, false, false, "Start", false, false},
        {Phase::idle, false, false, false, true, "Download & Start", false, false},
        {Phase::idle, false, false, true, false, "Download & Start", false, false},
        {Phase::starting, true, false, false, false, "Starting…", false, false},
        {Phase::starting, false, false, false, false, "Starting…", false, false},
        {Phase::running, true, false, false, false, "Stop", true, true},
        {Phase::running, false, false, false, false, "Stop", true, true},
        // While running, the readiness tests still disable Stop.
        {Phase::running, false, true, false, false, "Stop", true, false},
        {Phase::running, true, false, true, false, "Stop", true, false},
        {Phase::running, false, false, false, true, "Stop", true, false},
        // Stopping: disabled, the title by the readiness rules.
        {Phase::stopping, true, false, false, false, "Start", false, false},
        {Phase::stopping, false, false, false, false, "Download & Start", false, false},
    };
    for (const auto &c : cases) {
        const auto button = PrimaryButton::make({c.phase, c.allReady, c.isChecking, c.isDownloading, c.anyUnsupported});
        // Names the failing row by its inputs: the phase as a number followed by the four flags as
        // 0 or 1.
        SCOPED_TRACE(testing::Message() << int(c.phase) << c.allReady << c.isChecking << c.isDownloading
                                        << c.anyUnsupported);
        EXPECT_EQ(button.title, QString::fromUtf8(c.title));
        EXPECT_EQ(button.symbol, c.isStop ? "stop.fill" : "play.fill");
        EXPECT_EQ(button.isStop, c.isStop);
        EXPECT_EQ(button.enabled, c.enabled);
        // A symbol without a ligature in the icon table would leave the button without its icon,
        // so each name is looked up too.
        EXPECT_FALSE(ui::Icons::ligature(button.symbol).isEmpty());
    }
}

// Minutes have no leading zero until hours appear: 754 s = 12 × 60 + 34 gives "12:34", and 3723 s
// = 3600 + 2 × 60 + 3 gives "1:02:03". Hours start at exactly 3600 s, and a negative time, as from
// a start that lies ahead of the clock, is shown as "0:00".
TEST(ControlBarElapsedTest, RunningTimerFormat)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"}, {754, "12:34"}, {3599, "59:59"},
                 {3600, "1:00:00"}, {3723, "1:02:03"}, {36000 + 61, "10:01:01"}, {-3, "0:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(ControlBarModel::formatElapsed(c.seconds), c.text) << c.seconds;
}

class ControlBarModelTest : public TranslateScreenTest {};

TEST_F(ControlBarModelTest, FollowsTheMeetingAndTheReadinessAsTheyChange)
{
    // One unsupported item is enough to disable the button, even though the speech item is ready.
    readiness.setItems(japaneseToEnglish(State::ready(), State::unsupported()));
    show();
    ControlBarModel &bar = *screen->controlBar();
    EXPECT_EQ(bar.primaryTitle(), "Download & Start");
    EXPECT_FALSE(bar.primaryEnabled());

    // Attached after show(), so that notifications from the first setup are not counted.
    QSignalSpy primary(&bar, &ControlBarModel::primaryChanged);
    makeAllReady();
    EXPECT_EQ(bar.primaryTitle(), "Start");
    EXPECT_TRUE(bar.primaryEnabled());
    // Title and enabled state change together here, yet share one notification.
    EXPECT_EQ(primary.count(), 1);
    makeAllReady();
    EXPECT_EQ(primary.count(), 1) << "no change, no notification";

    meeting.setPhase(Phase::running);
    EXPECT_EQ(bar.primaryTitle(), "Stop");
    EXPECT_TRUE(bar.primaryIsStop());
}

TEST_F(ControlBarModelTest, StatusShowsTheLevelAndTheTimeSinceTheStartCountingEverySecond)
{
    makeAllReady();
    show();
    ControlBarModel &bar = *screen->controlBar();
    // Running alone does not show the status; the start time must be known as well.
    meeting.setPhase(Phase::running);
    EXPECT_FALSE(bar.showsStatus()) << "no start time yet";

    // The meeting started 2.6 s ago: the next full second comes in 0.4 s.
    meeting.setStartedAt(clock.now().addMSecs(-2600));
    EXPECT_TRUE(bar.showsStatus());
    // Elapsed time is cut down to full seconds: 2.6 s reads as 2.
    EXPECT_EQ(bar.elapsedText(), "0:02");
    QSignalSpy elapsed(&bar, &ControlBarModel::elapsedTextChanged);
    // 2.6 + 0.39 = 2.99 s, still short of the next second; the 0.01 s that follows reaches 3.00.
    // The timer must therefore be aligned to the meeting's start and not to the moment the bar
    // began counting.
    clock.advanceSeconds(0.39);
    EXPECT_EQ(bar.elapsedText(), "0:02");
    clock.advanceSeconds(0.01);
    EXPECT_EQ(bar.elapsedText(), "0:03");
    clock.advanceSeconds(57);
    EXPECT_EQ(bar.elapsedText(), "1:00");
    // One notification for each second from 3 to 60, which is 58, even though the last 57 s were
    // passed in a single advance.
    EXPECT_EQ(elapsed.count(), 58);

    QSignalSpy level(&bar, &ControlBarModel::levelChanged);
    meeting.setLevel(0.4f);
    EXPECT_FLOAT_EQ(bar.level(), 0.4f);
    EXPECT_EQ(level.count(), 1);

    // Stopping hides the status and stops the timer.
    meeting.setPhase(Phase::stopping);
    EXPECT_FALSE(bar.showsStatus());
    // No timer may stay pending on the clock, or the bar would go on waking up after the meeting
    // has ended.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ControlBarModelTest, AudioSourceMenuShowsTheChoiceAndIsOnlyChangeableWhileIdle)
{
    show();
    ControlBarModel &bar = *screen->controlBar();
    const auto choices = ControlBarModel::audioSources();
    // Fatal, because the loop indexes the first three entries.
    ASSERT_EQ(choices.size(), 3);
    const struct {
        AudioSource value;
        const char *title;
        const char *symbol;
    } expected[] = {{AudioSource::system, "Computer Audio", "macbook.and.iphone"},
                    {AudioSource::microphone, "Microphone", "mic"},
                    {AudioSource::both, "Both, Two-Way", "person.2.wave.2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(choices[i].value, expected[i].value);
        EXPECT_EQ(choices[i].title, expected[i].title);
        EXPECT_EQ(choices[i].symbol, expected[i].symbol);
        EXPECT_FALSE(ui::Icons::ligature(choices[i].symbol).isEmpty());
        // Goes through the settings and not the bar, so the symbol must follow the stored choice.
        screen->settings()->setAudioSource(expected[i].value);
        EXPECT_EQ(bar.audioSourceSymbol(), expected[i].symbol);
    }
    // Idle comes last to show that the menu is enabled again after a meeting, not just before the
    // first one.
    for (Phase phase : {Phase::starting, Phase::running, Phase::stopping, Phase::idle}) {
        meeting.setPhase(phase);
        EXPECT_EQ(bar.audioSourceEnabled(), phase == Phase::idle) << int(phase);
    }
}

// With one language a two-way meeting has no microphone channel: the menu says so under "Both, Two-Way", and
// follows the languages as they change.
TEST_F(ControlBarModelTest, TheAudioSourceMenuSaysWhatBothDoesWhenTheLanguagesAreEqual)
{
    show();
    ControlBarModel &bar = *screen->controlBar();
    TranslateSettings &settings = *screen->settings();
    // Finds an entry by its raw value, as the view receives it. A missing entry is reported as a
    // failure, so that it cannot pass for an entry with an empty note.
    const auto noteOf = [&](AudioSource source) {
        for (const QVariant &choice : bar.audioSourceChoices()) {
            const QVariantMap map = choice.toMap();
            if (map.value(QStringLiteral("value")).toString() == source.rawValue())
                return map.value(QStringLiteral("note")).toString();
        }
        ADD_FAILURE() << "no entry " << source.rawValue().toStdString();
        return QString();
    };
    QSignalSpy changed(&bar, &ControlBarModel::audioSourceChoicesChanged);
    // From the second case on, each step changes only one language. A step changing both could
    // pass through an equal pair: from zh → ja to ja → en, setting the source first gives ja → ja
    // for a moment, and two notifications would arrive where none is expected.
    const struct {
        AppLanguage source, target;
        bool noted;
    } cases[] = {{AppLanguage::english, AppLanguage::english, true},
                 {AppLanguage::japanese, AppLanguage::english, false},
                 {AppLanguage::japanese, AppLanguage::japanese, true},
                 {AppLanguage::chinese, AppLanguage::japanese, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.rawValue().toStdString() << " -> " << c.target.rawValue().toStdString());
        // The signal count and the note are taken before the change, because whether a
        // notification is due depends on the previous case.
        const int before = changed.count();
        const bool wasNoted = !noteOf(AudioSource::both).isEmpty();
        settings.setSource(c.source);
        settings.setTarget(c.target);
        EXPECT_EQ(noteOf(AudioSource::both),
                  c.noted ? QStringLiteral("Needs two different languages; records Computer Audio only") : QString());
        EXPECT_EQ(noteOf(AudioSource::system), QString());
        EXPECT_EQ(noteOf(AudioSource::microphone), QString());
        EXPECT_EQ(changed.count() - before, wasNoted != c.noted ? 1 : 0) << "notified only when the note changes";
    }
}

} // namespace
