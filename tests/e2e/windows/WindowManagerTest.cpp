// The real application under the openbox window manager, each test on an X server of its own at a screen size
// users have: the window manager puts the main window where it likes, and the test clicks as a user does, with the
// pointer of that display. Pictures of what the screen showed are saved beside the test, for a person to look at.
#include "support/display/PrivateDisplay.h"
#include "support/testcontrol/RealAppTest.h"

#include <QDir>
#include <QJsonObject>
#include <QRect>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>

using namespace testing_support;

namespace {

const QString computerSound = QStringLiteral("virt");

// The controls of the main window a meeting may need while it runs.
const char *const controls[] = {"primaryButton",     "audioSourceMenu",      "spokenLanguageMenu",
                                "swapLanguagesButton", "subtitleLanguageMenu", "historyButton",
                                "accountButton",     "floatingSubtitlesToggle"};

class WindowManagerTest : public RealAppTest {
protected:
    // Starts the application on `display` with English on both sides and the computer's sound, ready to start.
    void launchReady(const PrivateDisplay &display)
    {
        ASSERT_TRUE(display.isReady()) << display.problem().toStdString();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("DISPLAY"), display.name());
        ASSERT_NO_FATAL_FAILURE(launch(extra));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en")));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en")));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.system")));
        ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    }

    // Where an item or a window stands on the screen.
    QRect placeOf(const QString &object)
    {
        const QJsonObject found = app->find(object);
        return QRectF(found.value(QStringLiteral("x")).toDouble(), found.value(QStringLiteral("y")).toDouble(),
                      found.value(QStringLiteral("width")).toDouble(),
                      found.value(QStringLiteral("height")).toDouble())
            .toAlignedRect();
    }

    quint32 windowId(const QString &window)
    {
        return app->find(window).value(QStringLiteral("windowId")).toString().toUInt();
    }

    // Where a window stands on the screen with the frame the window manager gave it.
    QRect frameOf(const PrivateDisplay &display, const QString &window)
    {
        const auto extents = display.property(QString::number(windowId(window)), QStringLiteral("_NET_FRAME_EXTENTS"));
        if (extents.size() != 4) // left, right, top, bottom
            return {};
        return placeOf(window).adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    }

    void savePicture(const QString &name)
    {
        const QString path = QDir::current().filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(app->request({{QStringLiteral("command"), QStringLiteral("grab")},
                                  {QStringLiteral("path"), path}})
                        .value(QStringLiteral("ok"))
                        .toBool())
            << path.toStdString();
    }
};

class PanelPlacementTest : public WindowManagerTest, public ::testing::WithParamInterface<QSize> {};

} // namespace

TEST_P(PanelPlacementTest, thePanelKeepsOffTheControlsAndStopTakesARealClick)
{
    const QSize screen = GetParam();
    PrivateDisplay display(screen, true);
    ASSERT_NO_FATAL_FAILURE(launchReady(display));
    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Stop"))) << errors().toStdString();

    // Speech, so the panel shows its bubble.
    const QString speech = pulse.speechFile(QStringLiteral("The weather is sunny today and we are going to the park."));
    ASSERT_FALSE(speech.isEmpty()) << "festival failed";
    pulse.play(computerSound, speech);
    // Once the sentence has been played and the transcript shows it, the bubble shows its words (it is then
    // taller than its padding and a line of text).
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return pulse.playbacksFinished() && transcriptLines() > 0 && app->isShown(QStringLiteral("subtitlePanel"))
            && app->read(QStringLiteral("subtitlePanel"), QStringLiteral("bubbleRect"))
                       .toObject()
                       .value(QStringLiteral("height"))
                       .toDouble()
                   > 2 * 16 + 26;
    }, patience)) << "no words on the panel";

    const QRect panel = placeOf(QStringLiteral("subtitlePanel"));
    EXPECT_TRUE(QRect(QPoint(), screen).contains(panel)) << "the panel stands off the screen";
    for (const char *control : controls) {
        const QRect place = placeOf(QString::fromLatin1(control));
        EXPECT_FALSE(panel.intersects(place))
            << control << " at " << place.y() << ".." << place.bottom() << " is under the panel at " << panel.y()
            << ".." << panel.bottom();
    }
    savePicture(QStringLiteral("openbox-panel-%1x%2").arg(screen.width()).arg(screen.height()));

    // A user's click on Stop, through whatever stands over it.
    const QRect stop = placeOf(QStringLiteral("primaryButton"));
    display.click(stop.center());
    EXPECT_TRUE(waitForPrimary(QStringLiteral("Start"))) << "the click on Stop did not end the meeting";
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacementTest,
                         ::testing::Values(QSize(1280, 720), QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

namespace {

// A screen as a laptop runs it: its size in the display's pixels and the scale the desktop gives programs
// (QT_SCALE_FACTOR), and whether the window's least size fits on it.
struct ScaledScreen {
    QSize size;
    double scale;
    bool leastSizeFits;
};

void PrintTo(const ScaledScreen &screen, std::ostream *out)
{
    *out << screen.size.width() << "x" << screen.size.height() << "@" << screen.scale;
}

class ScaledScreenTest : public WindowManagerTest, public ::testing::WithParamInterface<ScaledScreen> {
protected:
    // Starts the application on `display` at `scale`.
    void launchScaled(const PrivateDisplay &display, double scale)
    {
        ASSERT_TRUE(display.isReady()) << display.problem().toStdString();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("DISPLAY"), display.name());
        extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        ASSERT_NO_FATAL_FAILURE(launch(extra));
    }

    // Where an object stands on the screen, in the display's pixels.
    QRect pixelsOf(const QString &object, double scale)
    {
        const QJsonObject found = app->find(object);
        return QRectF(found.value(QStringLiteral("x")).toDouble() * scale,
                      found.value(QStringLiteral("y")).toDouble() * scale,
                      found.value(QStringLiteral("width")).toDouble() * scale,
                      found.value(QStringLiteral("height")).toDouble() * scale)
            .toRect();
    }

    // The main window with the frame the window manager gave it, in the display's pixels; empty until it is framed.
    QRect framedWindow(const PrivateDisplay &display, double scale)
    {
        const auto extents = display.property(QString::number(windowId(QStringLiteral("main"))),
                                              QStringLiteral("_NET_FRAME_EXTENTS"));
        if (extents.size() != 4) // left, right, top, bottom
            return {};
        return pixelsOf(QStringLiteral("main"), scale)
            .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    }

    // Waits until the window manager has framed the main window and the window stands within `screen` with the
    // primary button in sight; says where they are when that does not come.
    testing::AssertionResult onScreenWithStartInSight(const PrivateDisplay &display, const QSize &screen, double scale)
    {
        QRect frame;
        QRect start;
        // A pixel of rounding either way: the scale is not a whole number.
        const QRect area = QRect(QPoint(), screen).adjusted(-1, -1, 1, 1);
        const bool fits = AppUnderTest::waitUntil([&] {
            frame = framedWindow(display, scale);
            start = pixelsOf(QStringLiteral("primaryButton"), scale);
            return !frame.isEmpty() && area.contains(frame) && area.contains(start);
        }, std::chrono::seconds(20));
        if (fits)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "on the " << screen.width() << "x" << screen.height() << " screen at "
                                           << scale << " the window's frame stands at " << frame.x() << ","
                                           << frame.y() << " " << frame.width() << "x" << frame.height()
                                           << " and Start's bottom at " << start.bottom() + 1 << " of "
                                           << screen.height() << " px";
    }
};

} // namespace

// The window opens within the screen: where its default height does not fit, it is as tall as the screen allows
// (not less than its least size), so Start is in sight without touching the window. Where not even its least
// size fits, it keeps that size with its top on the screen.
TEST_P(ScaledScreenTest, theWindowOpensOnTheScreenWithStartInSight)
{
    const ScaledScreen screen = GetParam();
    PrivateDisplay display(screen.size, true);
    ASSERT_NO_FATAL_FAILURE(launchScaled(display, screen.scale));
    const int leastHeight = app->read(QStringLiteral("main"), QStringLiteral("minimumHeight")).toInt();
    if (screen.leastSizeFits) {
        EXPECT_TRUE(onScreenWithStartInSight(display, screen.size, screen.scale));
    } else {
        QRect frame;
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !(frame = framedWindow(display, screen.scale)).isEmpty(); }));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] {
            frame = framedWindow(display, screen.scale);
            return frame.top() >= 0 && frame.top() <= 1;
        }, std::chrono::seconds(20))) << "the window's frame stands at " << frame.y();
        EXPECT_EQ(placeOf(QStringLiteral("main")).height(), leastHeight);
    }
    EXPECT_GE(placeOf(QStringLiteral("main")).height(), leastHeight);
    savePicture(QStringLiteral("openbox-scaled-%1x%2-at-%3")
                    .arg(screen.size.width())
                    .arg(screen.size.height())
                    .arg(int(screen.scale * 100)));
    EXPECT_EQ(app->quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Laptops, ScaledScreenTest,
                         ::testing::Values(ScaledScreen{QSize(1366, 768), 1.25, true},
                                           ScaledScreen{QSize(1280, 800), 1.25, true},
                                           ScaledScreen{QSize(1920, 1080), 1.5, true},
                                           ScaledScreen{QSize(2560, 1600), 2.0, true},
                                           ScaledScreen{QSize(1920, 1080), 2.0, false}),
                         [](const ::testing::TestParamInfo<ScaledScreen> &info) {
                             return std::to_string(info.param.size.width()) + "x"
                                 + std::to_string(info.param.size.height()) + "at"
                                 + std::to_string(int(info.param.scale * 100));
                         });

// The window opens where and as large as the user left it; on a smaller screen the next time, the frame the
// user left is brought back within it, Start in sight.
TEST_F(ScaledScreenTest, theFrameTheUserLeftComesBackWithinTheScreen)
{
    const QSize large(1920, 1080);
    {
        PrivateDisplay display(large, true);
        ASSERT_NO_FATAL_FAILURE(launchScaled(display, 1.0));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !framedWindow(display, 1.0).isEmpty(); }));
        const QString id = QString::number(windowId(QStringLiteral("main")));
        display.run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QStringLiteral("520"), QStringLiteral("720")});
        display.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), id, QStringLiteral("1300"), QStringLiteral("300")});
        ASSERT_TRUE(AppUnderTest::waitUntil([&] {
            const QRect place = placeOf(QStringLiteral("main"));
            return place.x() >= 1300 && place.size() == QSize(520, 720);
        })) << "the window did not move";
        const QRect left = placeOf(QStringLiteral("main"));
        EXPECT_EQ(app->quit(), 0);

        // The same screen: the window comes back where it was left, at the size it was left.
        ASSERT_NO_FATAL_FAILURE(launchScaled(display, 1.0));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return placeOf(QStringLiteral("main")) == left; }))
            << "the window opened at " << placeOf(QStringLiteral("main")).x() << "," << placeOf(QStringLiteral("main")).y()
            << " " << placeOf(QStringLiteral("main")).width() << "x" << placeOf(QStringLiteral("main")).height();
        EXPECT_EQ(app->quit(), 0);
    }
    const QSize laptop(1366, 768);
    PrivateDisplay display(laptop, true);
    ASSERT_NO_FATAL_FAILURE(launchScaled(display, 1.25));
    EXPECT_TRUE(onScreenWithStartInSight(display, laptop, 1.25));
    EXPECT_EQ(placeOf(QStringLiteral("main")).width(), 520) << "the width the user chose fits and is kept";
    savePicture(QStringLiteral("openbox-saved-frame-on-1366x768-at-125"));
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(WindowManagerTest, aSheetTakesEveryClickOfTheMainWindowAndStaysAboveIt)
{
    PrivateDisplay display(QSize(1280, 800), true);
    ASSERT_NO_FATAL_FAILURE(launchReady(display));
    const quint32 mainWindow = windowId(QStringLiteral("main"));

    struct Sheet {
        const char *button;
        const char *sheet;
        const char *otherButton;
        const char *otherSheet;
        // Whether nothing of the main window shows around the sheet.
        bool coversTheWindow;
    };
    const Sheet sheets[] = {{"historyButton", "historySheet", "accountButton", "accountSheet", true},
                            {"accountButton", "accountSheet", "historyButton", "historySheet", false}};
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.sheet);
        const QString sheet = QString::fromLatin1(s.sheet);
        display.click(placeOf(QString::fromLatin1(s.button)).center());
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(sheet); })) << "the sheet did not open";
        const quint32 sheetWindow = windowId(sheet);
        EXPECT_EQ(display.property(QString::number(sheetWindow), QStringLiteral("WM_TRANSIENT_FOR")),
                  QList<quint32>{mainWindow});
        // The window manager has framed the sheet once its frame extents are set.
        QRect sheetPlace;
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !(sheetPlace = frameOf(display, sheet)).isEmpty(); }));
        savePicture(QStringLiteral("openbox-") + sheet);
        const QRect mainPlace = frameOf(display, QStringLiteral("main"));
        if (s.coversTheWindow) {
            // All the main window draws is under the sheet (the window manager's frames may differ).
            const QRect content = placeOf(QStringLiteral("main"));
            const QRect cover = placeOf(sheet);
            EXPECT_TRUE(cover.contains(content))
                << "the main window at " << content.x() << "," << content.y() << " " << content.width() << "x"
                << content.height() << " shows around the sheet at " << cover.x() << "," << cover.y() << " "
                << cover.width() << "x" << cover.height();
            // The user drags the sheet aside to reach the window beneath it.
            display.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(sheetWindow),
                                                    QStringLiteral("0"), QStringLiteral("0")});
            ASSERT_TRUE(AppUnderTest::waitUntil([&] {
                sheetPlace = frameOf(display, sheet);
                return sheetPlace.x() < mainPlace.x() - 100;
            })) << "the sheet could not be moved aside";
        }

        // The user clicks Start and the other sheet's button where they stand beside the sheet and its frame.
        const QPoint start = placeOf(QStringLiteral("primaryButton")).center();
        ASSERT_FALSE(sheetPlace.contains(start)) << "Start is under the sheet";
        display.click(start);
        if (const QPoint other = placeOf(QString::fromLatin1(s.otherButton)).center(); !sheetPlace.contains(other))
            display.click(other);
        const auto stacking = display.property(QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        const auto sheetAt = std::find(stacking.begin(), stacking.end(), sheetWindow);
        const auto mainAt = std::find(stacking.begin(), stacking.end(), mainWindow);
        EXPECT_TRUE(sheetAt != stacking.end() && mainAt != stacking.end() && mainAt < sheetAt) << "the sheet fell behind the main window";

        // Done closes the sheet; the clicks before it have been handled by then.
        display.click(placeOf(QStringLiteral("doneButton")).center());
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(sheet); })) << "Done did not close it";
        EXPECT_FALSE(app->isShown(QString::fromLatin1(s.otherSheet))) << "both sheets were open";
        EXPECT_EQ(text(QStringLiteral("primaryButton")), "Start");
        EXPECT_TRUE(isEnabled(QStringLiteral("primaryButton")));
    }
    app->quit();
    const QStringList log = logLines();
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const QString &line) {
        return line.contains(QStringLiteral(" [meeting] start requested: "));
    })) << "a click beside a sheet started a meeting";
}
