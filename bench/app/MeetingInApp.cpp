/*
 * Drives the application through a meeting by clicking its controls and polling what they show.
 * The order is launchForComputerSound(), start(), any number of say(), stop(), then
 * waitForRecognizerEnd(). Nothing is kept here between calls: each step reads its state from the
 * application and reports failure or a timeout as false.
 */
#include "app/MeetingInApp.h"

#include "app/ProcessFigures.h"
#include "support/audio/PulseAudioControl.h"

#include <QCommandLineParser>

using testing_support::AppUnderTest;

namespace MeetingInApp {

namespace {

// One button serves as both Start and Stop, so its text tells the meeting's state; it must be
// enabled as well, because the text alone does not show that a press would be taken.
bool primaryReads(AppUnderTest &app, const QString &title)
{
    return app.read(QStringLiteral("primaryButton"), QStringLiteral("text")).toString() == title
        && app.find(QStringLiteral("primaryButton")).value(QStringLiteral("enabled")).toBool();
}

} // namespace

void addAppOption(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("app"), QStringLiteral("The application's test build to run (default: this tree's)."),
                      QStringLiteral("PATH"), QStringLiteral(ORVINTA_TEST_APP)});
}

QString appPath(const QCommandLineParser &parser)
{
    return parser.value(QStringLiteral("app"));
}

bool launchForComputerSound(AppUnderTest &app)
{
    // The chain stops at the first step that fails, so no menu is touched before the primary
    // button is shown.
    return app.start() && AppUnderTest::waitUntil([&] { return app.isShown(QStringLiteral("primaryButton")); })
        && app.choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en"))
        && app.choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en"))
        && app.choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.system"));
}

bool start(AppUnderTest &app)
{
    return AppUnderTest::waitUntil([&] { return primaryReads(app, QStringLiteral("Start")); }, patience)
        && app.click(QStringLiteral("primaryButton"))
        && AppUnderTest::waitUntil([&] { return primaryReads(app, QStringLiteral("Stop")); }, patience);
}

bool stop(AppUnderTest &app)
{
    // The click comes without a look at the button's text, so call this only after start() has
    // succeeded; on an idle application it would press Start.
    return app.click(QStringLiteral("primaryButton"))
        && AppUnderTest::waitUntil([&] { return primaryReads(app, QStringLiteral("Start")); }, patience);
}

bool say(AppUnderTest &app, testing_support::PulseAudioControl &pulse, const QString &wav)
{
    // Counted before the sound is played, so that a row it produces cannot slip into the starting
    // count. With 3 rows before, the wait needs a 4th or later row, the last one final, and the
    // playback finished.
    const int before = rows(app);
    pulse.play(QStringLiteral("virt"), wav);
    return AppUnderTest::waitUntil(
        [&] { return pulse.playbacksFinished() && rows(app) > before && lastRowIsFinal(app); }, patience);
}

bool waitForRecognizerEnd(AppUnderTest &app)
{
    const long long pid = app.process().processId();
    return AppUnderTest::waitUntil([&] { return !ProcessFigures::hasThread(pid, QStringLiteral("speech-engine")); },
                                   patience);
}

int rows(AppUnderTest &app)
{
    return app.read(QStringLiteral("transcriptView"), QStringLiteral("count")).toInt();
}

bool lastRowIsFinal(AppUnderTest &app)
{
    const int count = rows(app);
    // Rows are numbered from 0, so with 5 rows the last is transcriptRow.4; an empty transcript
    // returns early, as there is no row to ask about.
    return count == 0
        || app.read(QStringLiteral("transcriptRow.%1").arg(count - 1), QStringLiteral("isFinal")).toBool();
}

} // namespace MeetingInApp
