#include "ui/panel/SubtitlePanelController.h"

#include "core/MemorySettings.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "ui/support/QmlTestEngine.h"
#include "ui/panel/FrameAutosave.h"
#include "ui/panel/SubtitleOverlayModel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class SubtitlePanelControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<SubtitlePanelController> makeController()
    {
        auto controller = std::make_unique<SubtitlePanelController>(*engine, settings, clock);
        controller->setContent(&overlay);
        return controller;
    }

    static int windowCount() { return static_cast<int>(QGuiApplication::topLevelWindows().size()); }

    std::unique_ptr<QQmlEngine> engine = testing_support::makeQmlEngine();
    core::MemorySettings settings;
    testing_support::ManualClock clock;
    SubtitleOverlayModel overlay;
};

} // namespace

TEST(SubtitlePanelPlacement, standsCentredAboveTheBottomOfTheFreeArea)
{
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(0, 0, 1920, 1080)), QPoint(580, 828));
    // A second screen to the right with a top bar: the free area starts at (1920, 24).
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(1920, 24, 1280, 776)), QPoint(2180, 548));
    // A screen narrower than the panel: centred all the same, so both ends stand out.
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(0, 0, 640, 480)), QPoint(-60, 228));
    EXPECT_EQ(SubtitlePanelController::defaultPosition(std::nullopt), QPoint(0, 0));
}

TEST(SubtitlePanelPlacement, keepsClearOfTheMainWindow)
{
    struct Case {
        const char *what;
        QRect area;
        QRect window;
        QPoint expected;
    };
    const Case cases[] = {
        {"a window clear of the place leaves it", {0, 0, 1920, 1080}, {100, 100, 460, 686}, {580, 828}},
        {"a window touching the place's corner moves it", {0, 0, 1920, 1080}, {1339, 1007, 100, 100},
         {580, 1007 - 8 - 180}},
        {"room below the window: just below it", {0, 0, 1920, 1080}, {730, 300, 460, 560}, {580, 868}},
        {"no room below: just above it", {0, 0, 1920, 1080}, {730, 250, 460, 686}, {580, 62}},
        {"the free area's top bar counts", {0, 24, 1920, 1056}, {730, 200, 460, 800}, {580, 828}},
        {"room neither below nor above: the place above the bottom", {0, 0, 1280, 800}, {410, 57, 460, 686},
         {260, 548}},
        {"on a second screen", {1920, 0, 1280, 800}, {2330, 400, 460, 300}, {2180, 212}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint place = SubtitlePanelController::defaultPosition(c.area, c.window);
        EXPECT_EQ(place, c.expected);
        if (place != SubtitlePanelController::defaultPosition(c.area)) {
            EXPECT_FALSE(QRect(place, SubtitlePanelController::panelSize).intersects(c.window));
            EXPECT_TRUE(c.area.contains(QRect(place, SubtitlePanelController::panelSize)));
        }
    }
}

TEST_F(SubtitlePanelControllerTest, hidingBeforeTheFirstShowMakesNothing)
{
    const int before = windowCount();
    auto controller = makeController();
    controller->setVisible(false);
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(windowCount(), before);
}

TEST_F(SubtitlePanelControllerTest, thePanelIsMadeOnceAndOnlyShownAndHidden)
{
    const int before = windowCount();
    auto controller = makeController();
    controller->setVisible(true);
    QQuickWindow *panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());

    controller->setVisible(true);
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_EQ(windowCount(), before + 1);

    panel->setPosition(123, 45);
    controller->setVisible(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->panel(), panel); // hidden, not closed

    controller->setVisible(true);
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->position(), QPoint(123, 45));
    EXPECT_EQ(windowCount(), before + 1);

    controller.reset();
    EXPECT_EQ(windowCount(), before); // the panel goes with its controller
}

TEST_F(SubtitlePanelControllerTest, thePanelIsAFramelessTransparentToolWindowThatTakesNoFocus)
{
    auto controller = makeController();
    controller->setVisible(true);
    QQuickWindow *panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(760, 180));
    EXPECT_EQ(panel->minimumSize(), QSize(760, 180));
    EXPECT_EQ(panel->maximumSize(), QSize(760, 180));
    const auto flags = panel->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel->color().alpha(), 0);
    EXPECT_EQ(panel->requestedFormat().alphaBufferSize(), 8);
    EXPECT_EQ(panel->property("content").value<QObject *>(), &overlay);
}

TEST_F(SubtitlePanelControllerTest, aPanelWithoutARememberedPlaceStandsAtTheDefaultPlace)
{
    auto controller = makeController();
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->position(),
              SubtitlePanelController::defaultPosition(QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST_F(SubtitlePanelControllerTest, thePlaceTheUserLeftItAtIsKeptAcrossARestart)
{
    auto first = makeController();
    first->setVisible(true);
    ASSERT_NE(first->panel(), nullptr);
    first->panel()->setPosition(40, 30); // dragged there
    clock.advance(FrameAutosave::saveDelay);
    EXPECT_EQ(FrameAutosave::decode(settings.value(SubtitlePanelController::frameKey)), QRect(40, 30, 760, 180));
    first.reset(); // the application quits

    // Even where the main window now stands.
    QWindow main;
    main.setGeometry(0, 0, 460, 300);
    main.show();
    auto second = makeController();
    second->setMainWindow(&main);
    second->setVisible(true);
    ASSERT_NE(second->panel(), nullptr);
    EXPECT_EQ(second->panel()->position(), QPoint(40, 30));
}

TEST_F(SubtitlePanelControllerTest, thePanelShowsTheContentItWasMadeWith)
{
    auto controller = makeController();
    overlay.setLines({SubtitleRow{QUuid::createUuid(), QStringLiteral("おはよう"), QStringLiteral("Good morning"),
                                  false, true}});
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);
    testing_support::drainEvents();
    QStringList texts;
    std::function<void(const QQuickItem *)> collect = [&](const QQuickItem *item) {
        if (item->isVisible() && item->property("text").isValid())
            texts << item->property("text").toString();
        for (const auto *child : item->childItems())
            collect(child);
    };
    collect(controller->panel()->contentItem());
    EXPECT_TRUE(texts.contains(QStringLiteral("Good morning")));
    EXPECT_TRUE(texts.contains(QStringLiteral("おはよう")));
}

TEST_F(SubtitlePanelControllerTest, onlyTheBubbleTakesThePointer)
{
    auto controller = makeController();
    controller->setVisible(true);
    QQuickWindow *panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mask(), QRegion(0, 0, 1, 1)); // no line, no bubble

    overlay.setLines({SubtitleRow{QUuid::createUuid(), QStringLiteral("おはよう"), QString(), false, false}});
    testing_support::drainEvents();
    const QRect bubble = panel->mask().boundingRect();
    EXPECT_TRUE(panel->mask().contains(bubble.center()));
    EXPECT_TRUE(panel->mask().contains(QPoint(bubble.center().x(), bubble.top())));
    EXPECT_FALSE(panel->mask().contains(bubble.topLeft())); // the rounded corner lets the desktop through
    EXPECT_GT(bubble.width(), 40);
    EXPECT_LT(bubble.width(), 740);
    EXPECT_NEAR(bubble.left(), 760 - (bubble.x() + bubble.width()), 1); // centred
    EXPECT_EQ(bubble.bottom() + 1, 180 - 10); // 10 px above the panel's bottom edge
}
