#include "app/MeetingInApp.h"

using testing_support::AppUnderTest;

namespace MeetingInApp {

namespace {

bool primaryReads(AppUnderTest &app, const QString &title)
{
    return app.read(QStringLiteral("primaryButton"), QStringLiteral("text")).toString() == title
        && app.find(QStringLiteral("primaryButton")).value(QStringLiteral("enabled")).toBool();
}

} // namespace

bool launchForComputerSound(AppUnderTest &app)
{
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
    return app.click(QStringLiteral("primaryButton"))
        && AppUnderTest::waitUntil([&] { return primaryReads(app, QStringLiteral("Start")); }, patience);
}

} // namespace MeetingInApp
