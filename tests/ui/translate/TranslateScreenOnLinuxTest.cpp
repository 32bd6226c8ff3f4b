// The translate screen in the real application on the real Linux layers: the test build of the program runs on
// the X server, the sound server and the speech engine of scripts/services, with its own fresh settings and data
// folders, and is driven through its test-only control channel as a user would, by clicks on what it shows.
#include "engine/model/Meeting.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

namespace {

class TranslateScreenOnLinuxTest : public RealAppTest {
protected:
    // The centre cross-fades to the ready placeholder, which exists from the fade's first frame on: that can come
    // after the primary button already reads "Start".
    bool waitForReadyPlaceholder()
    {
        return AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("readyPlaceholder")); });
    }
};

TEST_F(TranslateScreenOnLinuxTest, JapaneseNeedsASetupThatThisDeviceCannotComplete)
{
    launch();
    choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.ja"));
    choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en"));

    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return app->isShown(QStringLiteral("readinessCard"))
            && text(QStringLiteral("readinessDetail.1")) == QLatin1String("Not available on this device");
    })) << app->errorOutput().toStdString();
    EXPECT_EQ(text(QStringLiteral("readinessTitle.0")), "Speech Recognition · Japanese");
    EXPECT_EQ(text(QStringLiteral("readinessTitle.1")), "Translation · Japanese → English");
    EXPECT_TRUE(app->isShown(QStringLiteral("unavailableNote")));
    ScreenPixels::keepScreen(QStringLiteral("japanese-setup-card"));
    // The note says what works instead.
    EXPECT_EQ(text(QStringLiteral("unavailableNoteText")),
              "One of these languages is not available on this device. Choose another language. "
              "What works on this device: English → English.");
    EXPECT_EQ(text(QStringLiteral("primaryButton")), "Download & Start");
    EXPECT_FALSE(isEnabled(QStringLiteral("primaryButton")));
    EXPECT_EQ(app->quit(), 0);
}

// A first launch here, where no Japanese speech model and no translation exist, starts from a pair that works,
// and the language menus mark the languages that cannot be used.
TEST_F(TranslateScreenOnLinuxTest, AFirstLaunchStartsFromAPairThatWorksAndMarksTheOthers)
{
    launch();
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    EXPECT_TRUE(waitForReadyPlaceholder());
    EXPECT_EQ(app->read(QStringLiteral("spokenLanguageMenu"), QStringLiteral("languageName")).toString(), "English");
    EXPECT_EQ(app->read(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("languageName")).toString(), "English");

    const struct {
        const char *menu;
        const char *prefix;
    } menus[] = {{"spokenLanguageMenu", "spokenLanguage"}, {"subtitleLanguageMenu", "subtitleLanguage"}};
    for (const auto &menu : menus) {
        SCOPED_TRACE(menu.menu);
        const QString prefix = QString::fromLatin1(menu.prefix);
        ASSERT_TRUE(app->click(QString::fromLatin1(menu.menu)));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(prefix + QStringLiteral(".ja")); }));
        EXPECT_TRUE(app->isShown(QStringLiteral("unavailableMark")));
        ScreenPixels::keepScreen(QStringLiteral("first-launch-") + QString::fromLatin1(menu.menu));
        for (const auto &[language, unavailable] : {std::pair{".ja", true}, {".en", false}, {".zh", true}})
            EXPECT_EQ(app->read(prefix + QLatin1String(language), QStringLiteral("isUnavailable")).toBool(), unavailable)
                << language;
        ASSERT_TRUE(app->key(QStringLiteral("Escape")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(prefix + QStringLiteral(".ja")); }));
    }
    EXPECT_EQ(app->quit(), 0);
}

// The first launch's English → English has no microphone channel in a two-way meeting: the audio-source menu says
// so under "Both, Two-Way" instead of offering it as if it recorded the microphone too.
TEST_F(TranslateScreenOnLinuxTest, WithOneLanguageTheAudioSourceMenuSaysWhatBothRecords)
{
    launch();
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("audioSourceMenu")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("audioSource.both")); }));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("choiceNote")); }))
        << QJsonDocument(app->find(QStringLiteral("audioSource.both"))).toJson().toStdString()
        << app->read(QStringLiteral("audioSource.both"), QStringLiteral("note")).toString().toStdString() << "|"
        << app->read(QStringLiteral("spokenLanguageMenu"), QStringLiteral("languageName")).toString().toStdString();
    EXPECT_EQ(text(QStringLiteral("choiceNote")), "Needs two different languages; records Computer Audio only");
    for (const auto &[entry, noted] : {std::pair{"audioSource.system", false}, {"audioSource.microphone", false},
                                       {"audioSource.both", true}})
        EXPECT_EQ(!app->read(QLatin1String(entry), QStringLiteral("note")).toString().isEmpty(), noted) << entry;
    ScreenPixels::keepScreen(QStringLiteral("audio-source-menu-one-language"));
    ASSERT_TRUE(app->key(QStringLiteral("Escape")));
    EXPECT_EQ(app->quit(), 0);
}

// The pointer rests on the audio-source button until its tooltip shows, then clicks it: the tooltip gives way to
// the menu it would cover.
TEST_F(TranslateScreenOnLinuxTest, TheAudioSourceTooltipGivesWayToItsMenu)
{
    launch();
    const QJsonObject button = app->find(QStringLiteral("audioSourceMenu"));
    ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
    const QString x = QString::number(button.value(QStringLiteral("x")).toInt() + button.value(QStringLiteral("width")).toInt() / 2);
    const QString y = QString::number(button.value(QStringLiteral("y")).toInt() + button.value(QStringLiteral("height")).toInt() / 2);
    const QString tooltip = QStringLiteral("text:Audio Source");
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), x, y});
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(tooltip); })) << "the tooltip did not show";
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("audioSource.system")); }));
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(tooltip); }, std::chrono::seconds(5)))
        << "the tooltip covers the open menu";
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(TranslateScreenOnLinuxTest, AnEnglishMeetingOnTheComputersSoundIsShownAndStored)
{
    launch();
    choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en"));
    choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en"));
    choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.system"));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    ASSERT_TRUE(waitForReadyPlaceholder());
    EXPECT_EQ(text(QStringLiteral("readyTitle")), "Ready When You Are");

    // The computer plays speech once the meeting runs (the button reads "Stop"): what is played before its capture
    // runs is lost. "Listening…" shows from the click on, while the meeting starts.
    const QString speech = pulse.speechFile();
    ASSERT_FALSE(speech.isEmpty()) << "festival failed";
    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("listeningText")); }, patience));
    EXPECT_EQ(text(QStringLiteral("listeningText")), "Listening…");
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Stop"))) << errors().toStdString();
    pulse.play(QStringLiteral("virt"), speech);

    // Lines come, the time runs and the meter moves.
    std::set<QString> times;
    std::set<double> levels;
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            if (app->isShown(QStringLiteral("elapsedTime")))
                times.insert(text(QStringLiteral("elapsedTime")));
            levels.insert(app->read(QStringLiteral("controlBarMeter"), QStringLiteral("level")).toDouble());
            return app->isShown(QStringLiteral("transcriptView")) && transcriptLines() >= 1 && times.size() >= 2
                && levels.size() >= 3;
        },
        patience))
        << "lines " << transcriptLines() << ", times " << times.size() << ", levels " << levels.size();
    EXPECT_EQ(text(QStringLiteral("primaryButton")), "Stop");
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return pulse.playbacksFinished(); }, patience));

    // Stop leaves the transcript on screen. The button reads "Start" already while the meeting drains, but
    // stays disabled until it has ended.
    const int lines = transcriptLines();
    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start")));
    EXPECT_TRUE(app->isShown(QStringLiteral("transcriptView")));
    EXPECT_GE(transcriptLines(), lines);
    EXPECT_FALSE(app->isShown(QStringLiteral("errorBanner")));
    EXPECT_EQ(app->quit(), 0);

    // The meeting is stored, finished, with its lines.
    auto store = ModelContext::open(storePath());
    const auto meetings = store->fetch(MeetingQuery::all());
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_TRUE(meetings[0]->isFinished());
    EXPECT_EQ(meetings[0]->sourceCode(), "en");
    EXPECT_GE(meetings[0]->sortedLines().size(), 1u);
}

} // namespace
