/*
 * Checks where the floating panel stands, when its window is made and what it shows. The placement
 * tests call the static defaultPosition() with plain rectangles and need no window. The fixture's
 * tests give a controller its content, and in some a main window, before setVisible(true) makes
 * the panel, which they then inspect through panel(). A setPosition() on the panel itself stands
 * for a drag by the user, and the manual clock must pass the save delay before that place is
 * expected in the settings.
 */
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
    // Controllers made one after the other share the fixture's settings, which is how a test plays
    // a restart. The content is set before the first show, so the panel is made with it.
    std::unique_ptr<SubtitlePanelController> makeController()
    {
        auto controller = std::make_unique<SubtitlePanelController>(*engine, settings, clock);
        controller->setContent(&overlay);
        return controller;
    }

    // Counts the windows of the whole process, so tests compare it with a count taken at their
    // start rather than with a fixed number.
    static int windowCount() { return static_cast<int>(QGuiApplication::topLevelWindows().size()); }

    // Declared first and so destroyed last, after the settings, the clock and the overlay.
    std::unique_ptr<QQmlEngine> engine = testing_support::makeQmlEngine();
    core::MemorySettings settings;
    testing_support::ManualClock clock;
    SubtitleOverlayModel overlay;
};

} // namespace

TEST(SubtitlePanelPlacement, standsCentredAboveTheBottomOfTheFreeArea)
{
    // The panel is 760 × 180 and its bottom stands 72 px above that of the free area: x = (1920 -
    // 760) / 2 = 580, y = 1080 - 72 - 180 = 828.
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(0, 0, 1920, 1080)), QPoint(580, 828));
    // A second screen to the right with a top bar: the free area starts at (1920, 24).
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(1920, 24, 1280, 776)), QPoint(2180, 548));
    // A screen narrower than the panel: centred all the same, so both ends stand out.
    EXPECT_EQ(SubtitlePanelController::defaultPosition(QRect(0, 0, 640, 480)), QPoint(-60, 228));
    // With no screen known there is nothing to centre on, and the place falls back to the origin.
    EXPECT_EQ(SubtitlePanelController::defaultPosition(std::nullopt), QPoint(0, 0));
}

namespace {

// The main window as openbox puts it on a screen of `width` × `height`: its frame (a title bar and thin borders
// around the 460 × 660 window) centred, the transcript between the language bar and the control bar coverable.
SubtitlePanelController::MainWindowPlace centredByOpenbox(int width, int height)
{
    // The frame adds 2 px to the window's width and 26 px to its height. On 1280 × 800 it starts
    // at (409, 57), and the coverable part at (410, 57 + 20 + 112 = 189), so that part ends at y =
    // 669.
    const QRect frame((width - 462) / 2, (height - 686) / 2, 462, 686);
    return {frame, QRect(frame.x() + 1, frame.y() + 20 + 112, 460, 480)};
}

} // namespace

TEST(SubtitlePanelPlacement, keepsClearOfTheMainWindow)
{
    using Place = SubtitlePanelController::MainWindowPlace;
    struct Case {
        const char *what;
        QRect area;
        Place window;
        QPoint expected;
    };
    // The order tried is: the usual place, below the window, above it, beside it, over the
    // coverable part, and at last the usual place again. A gap of 8 px is kept from the frame.
    // With a window from y = 250 to 936 on a 1080 px screen, below would need 936 + 8 + 180 =
    // 1124, so the panel goes to 250 - 8 - 180 = 62. Beside a window the height stays the usual
    // one.
    const Case cases[] = {
        {"a window clear of the place leaves it", {0, 0, 1920, 1080}, {{100, 100, 460, 686}, {}}, {580, 828}},
        {"a window touching the place's corner moves it", {0, 0, 1920, 1080}, {{1339, 1007, 100, 100}, {}},
         {580, 1007 - 8 - 180}},
        {"room below the window: just below it", {0, 0, 1920, 1080}, {{730, 300, 460, 560}, {}}, {580, 868}},
        {"no room below: just above it", {0, 0, 1920, 1080}, {{730, 250, 460, 686}, {}}, {580, 62}},
        {"the free area's top bar counts", {0, 24, 1920, 1056}, {{730, 200, 460, 800}, {}}, {580, 828}},
        {"on a second screen", {1920, 0, 1280, 800}, {{2330, 400, 460, 300}, {}}, {2180, 212}},
        {"no room above or below: beside it, on the right", {0, 0, 1280, 800}, {{0, 57, 462, 686}, {}},
         {470, 548}},
        {"beside it, on the left", {0, 0, 1280, 800}, {{818, 57, 462, 686}, {}}, {50, 548}},
        {"room on both sides: the side nearer the centre", {0, 0, 2560, 1440}, {{1000, 100, 462, 1286}, {}},
         {1470, 1188}},
        {"no room anywhere: over the transcript, its bottom on the transcript's", {0, 0, 1280, 800},
         {{409, 57, 462, 686}, {410, 189, 460, 480}}, {260, 489}},
        {"no room anywhere and nothing to cover: the place above the bottom", {0, 0, 1280, 800},
         {{409, 57, 462, 686}, {}}, {260, 548}},
        // The main window where openbox puts it on the screens users have.
        {"openbox, 1280 x 720", {0, 0, 1280, 720}, centredByOpenbox(1280, 720), {260, 449}},
        {"openbox, 1280 x 800", {0, 0, 1280, 800}, centredByOpenbox(1280, 800), {260, 489}},
        {"openbox, 1366 x 768", {0, 0, 1366, 768}, centredByOpenbox(1366, 768), {303, 473}},
        {"openbox, 1920 x 1080", {0, 0, 1920, 1080}, centredByOpenbox(1920, 1080), {580, 891}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint place = SubtitlePanelController::defaultPosition(c.area, c.window);
        EXPECT_EQ(place, c.expected);
        // The usual place is also the last resort, where the panel may lie over the window, so the
        // checks below do not hold for it.
        if (place == SubtitlePanelController::defaultPosition(c.area))
            continue;
        const QRect panel(place, SubtitlePanelController::panelSize);
        EXPECT_TRUE(c.area.contains(panel));
        // Of the window, the panel covers nothing, or only what may be covered.
        const QRect covered = panel & c.window.frame;
        // QRect's top and bottom are both inclusive. In the 1280 × 800 case the panel fills rows
        // 489 to 668 and the coverable part rows 189 to 668, so the bottoms may be equal. Only
        // rows are compared: the panel is wider than the window and also crosses its side borders.
        EXPECT_TRUE(covered.isEmpty() || (covered.top() >= c.window.coverable.top() &&
                                          covered.bottom() <= c.window.coverable.bottom()));
    }
}

TEST_F(SubtitlePanelControllerTest, hidingBeforeTheFirstShowMakesNothing)
{
    const int before = windowCount();
    auto controller = makeController();
    // Neither setting the content nor hiding may create the window; that is left to the first
    // show.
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

    // Showing a panel that is already visible must not make a second window.
    controller->setVisible(true);
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_EQ(windowCount(), before + 1);

    panel->setPosition(123, 45); // dragged there
    // Lets the move be handled before the panel is hidden, so that the next show finds it as a
    // place the user chose.
    testing_support::drainEvents();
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
    // Minimum and maximum equal the size, so the panel cannot be resized.
    EXPECT_EQ(panel->minimumSize(), QSize(760, 180));
    EXPECT_EQ(panel->maximumSize(), QSize(760, 180));
    const auto flags = panel->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // A transparent window needs both: a clear colour with alpha 0 and a surface format with an
    // alpha channel to keep it in.
    EXPECT_EQ(panel->color().alpha(), 0);
    EXPECT_EQ(panel->requestedFormat().alphaBufferSize(), 8);
    EXPECT_EQ(panel->property("content").value<QObject *>(), &overlay);
}

TEST_F(SubtitlePanelControllerTest, aPanelWithoutARememberedPlaceStandsAtTheDefaultPlace)
{
    auto controller = makeController();
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);
    // The available geometry leaves out desktop bars, so the panel does not stand over them.
    EXPECT_EQ(controller->panel()->position(),
              SubtitlePanelController::defaultPosition(QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST_F(SubtitlePanelControllerTest, thePlaceTheUserLeftItAtIsKeptAcrossARestart)
{
    auto first = makeController();
    first->setVisible(true);
    ASSERT_NE(first->panel(), nullptr);
    first->panel()->setPosition(40, 30); // dragged there
    // The place is written only after this delay; the check that follows reads the stored value
    // itself, before the first controller goes away.
    clock.advance(FrameAutosave::saveDelay);
    EXPECT_EQ(FrameAutosave::decode(settings.value(SubtitlePanelController::frameKey)), QRect(40, 30, 760, 180));
    first.reset(); // the application quits

    // Even where the main window now stands.
    QWindow main;
    // This window covers the point (40, 30). A default place would have to avoid it, but a
    // remembered one is used as it is.
    main.setGeometry(0, 0, 460, 300);
    main.show();
    auto second = makeController();
    second->setMainWindow(&main);
    second->setVisible(true);
    ASSERT_NE(second->panel(), nullptr);
    EXPECT_EQ(second->panel()->position(), QPoint(40, 30));
}

namespace {

// The texts the panel shows, with the items that draw them.
QList<const QQuickItem *> shownTexts(const QQuickWindow &panel)
{
    // The pointers belong to the panel's item tree and are valid only while those items live.
    QList<const QQuickItem *> texts;
    // Held in a std::function because the lambda calls itself by name. Items without a `text`
    // property give an invalid QVariant and are skipped, but their children are still searched.
    std::function<void(const QQuickItem *)> collect = [&](const QQuickItem *item) {
        if (item->isVisible() && item->property("text").isValid())
            texts << item;
        for (const auto *child : item->childItems())
            collect(child);
    };
    collect(panel.contentItem());
    return texts;
}

QStringList textsOf(const QList<const QQuickItem *> &items)
{
    QStringList texts;
    for (const auto *item : items)
        texts << item->property("text").toString();
    return texts;
}

} // namespace

TEST_F(SubtitlePanelControllerTest, aPanelAtItsDefaultPlaceFollowsTheMainWindowUntilTheUserMovesIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint bottomPlace = SubtitlePanelController::defaultPosition(area);
    QWindow main;
    // Over the panel's place above the bottom: the panel goes above the window.
    main.setGeometry(bottomPlace.x(), bottomPlace.y() - 40, 460, 200);
    main.show();
    auto controller = makeController();
    controller->setMainWindow(&main);
    controller->setVisible(true);
    QQuickWindow *panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    // Measured from the frame and not from the window's own geometry, so a title bar added by the
    // window manager stays uncovered too.
    EXPECT_EQ(panel->position(), QPoint(bottomPlace.x(), main.frameGeometry().top() - 8 - 180));

    // The user moves the window away between two meetings: the panel is back at the bottom.
    controller->setVisible(false);
    // Moved while the panel is hidden, so the new place can only come from the next
    // setVisible(true), which must work it out again.
    main.setPosition(area.x(), area.y());
    controller->setVisible(true);
    EXPECT_EQ(panel->position(), bottomPlace);
    // Moves made by the controller itself must not be stored, or the next start would take the
    // default place for one the user chose.
    clock.advance(FrameAutosave::saveDelay);
    EXPECT_FALSE(settings.contains(QString::fromLatin1(SubtitlePanelController::frameKey)))
        << "a default place was saved";

    // Dragged, it stays where the user left it.
    panel->setPosition(bottomPlace + QPoint(30, -200));
    testing_support::drainEvents();
    controller->setVisible(false);
    // Back where it pushed the panel away before; now the panel has a place from the user and must
    // not give way.
    main.setPosition(bottomPlace.x(), bottomPlace.y() - 40);
    controller->setVisible(true);
    EXPECT_EQ(panel->position(), bottomPlace + QPoint(30, -200));
}

TEST_F(SubtitlePanelControllerTest, withNoFreePlaceThePanelCoversOnlyTheCoverableAreaOfTheMainWindow)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A window as tall as the free area, centred, with no room for the panel beside it either.
    const int width = std::max(460, area.width() - 2 * (SubtitlePanelController::panelSize.width() + 8) + 2);
    // A QQuickWindow, since the coverable area is given as an item and needs a content item to
    // live in.
    QQuickWindow main;
    main.setGeometry(area.x() + (area.width() - width) / 2, area.y(), width, area.height());
    QQuickItem coverable(main.contentItem());
    coverable.setPosition(QPointF(0, 100));
    coverable.setSize(QSizeF(width, 300));
    main.show();
    auto controller = makeController();
    controller->setMainWindow(&main);
    controller->setCoverableArea(&coverable);
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);
    // The coverable item ends 400 px below the window's top, and the panel's bottom is put on that
    // line, so its top is 220 px down. It is centred on the free area as usual.
    EXPECT_EQ(controller->panel()->position(), QPoint(SubtitlePanelController::defaultPosition(area).x(),
                                                      main.mapToGlobal(QPoint(0, 100 + 300)).y() - 180));
}

TEST_F(SubtitlePanelControllerTest, thePanelShowsTheContentItWasMadeWith)
{
    auto controller = makeController();
    // Set before the panel exists: it must pick up what the model already holds, not just later
    // changes.
    overlay.setLines({SubtitleRow{QUuid::createUuid(), QStringLiteral("おはよう"), QStringLiteral("Good morning"),
                                  false, true}});
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);
    testing_support::drainEvents();
    const QStringList texts = textsOf(shownTexts(*controller->panel()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Good morning")));
    EXPECT_TRUE(texts.contains(QStringLiteral("おはよう")));
}

TEST_F(SubtitlePanelControllerTest, aLongLineShowsItsNewestWords)
{
    // A minute of speech that is still one line, untranslated and then translated.
    QString spoken;
    // The numbered sentences make the line far longer than the bubble can show, and the last words
    // differ from all the others, so the end of the text can be recognised.
    for (int i = 1; i <= 120; ++i)
        spoken += QStringLiteral("sentence %1 goes on. ").arg(i);
    spoken += QStringLiteral("and these are the newest words");
    const QString translated = QStringLiteral("Translated ") + spoken;
    const QUuid line = QUuid::createUuid();
    overlay.setLines({SubtitleRow{line, spoken, QString(), false, false}});
    auto controller = makeController();
    controller->setVisible(true);
    ASSERT_NE(controller->panel(), nullptr);

    // The id stays the same in both rounds, so the translation arrives as a change of the shown
    // line and not as a new one.
    for (const auto &translation : {QString(), translated}) {
        SCOPED_TRACE(translation.isEmpty() ? "untranslated" : "translated");
        overlay.setLines({SubtitleRow{line, spoken, translation, false, false}});
        testing_support::drainEvents();
        const auto items = shownTexts(*controller->panel());
        // Untranslated, only the original is shown; translated, the translation and the original
        // are two items. There is no previous line, and its item must not be visible.
        ASSERT_EQ(items.size(), translation.isEmpty() ? 1 : 2);
        for (const auto *item : items) {
            const QString text = item->property("text").toString();
            // U+2026 is the ellipsis: the text is cut at its start, so the newest words remain at
            // the end.
            EXPECT_TRUE(text.startsWith(QChar(0x2026)) && text.endsWith(QStringLiteral("the newest words")))
                << text.toStdString();
            // If the Text item had to elide as well, it would drop the end, which is the very part
            // that must stay readable.
            EXPECT_FALSE(item->property("truncated").toBool()) << "cut again at its end: " << text.toStdString();
        }
    }
}

TEST_F(SubtitlePanelControllerTest, onlyTheBubbleTakesThePointer)
{
    auto controller = makeController();
    controller->setVisible(true);
    QQuickWindow *panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    // No line, no bubble: a mask that leaves nothing of the window (an empty one would mean no mask at all).
    EXPECT_FALSE(panel->mask().isEmpty());
    // The whole mask lies outside the window's area, so no point of the panel takes the pointer.
    EXPECT_FALSE(panel->mask().intersects(QRect(QPoint(), panel->size())));

    overlay.setLines({SubtitleRow{QUuid::createUuid(), QStringLiteral("おはよう"), QString(), false, false}});
    testing_support::drainEvents();
    const QRect bubble = panel->mask().boundingRect();
    EXPECT_TRUE(panel->mask().contains(bubble.center()));
    // The middle of the top edge belongs to the shape while the corner checked next does not,
    // which tells a rounded bubble from a plain rectangle.
    EXPECT_TRUE(panel->mask().contains(QPoint(bubble.center().x(), bubble.top())));
    EXPECT_FALSE(panel->mask().contains(bubble.topLeft())); // the rounded corner lets the desktop through
    EXPECT_GT(bubble.width(), 40);
    EXPECT_LT(bubble.width(), 740);
    // Compares the left margin with the right one. An odd width cannot be centred exactly: 101 px
    // leaves 329 and 330, hence the tolerance of 1.
    EXPECT_NEAR(bubble.left(), 760 - (bubble.x() + bubble.width()), 1); // centred
    // bottom() is the last row inside the rectangle, so 1 is added to get the edge at 170.
    EXPECT_EQ(bubble.bottom() + 1, 180 - 10); // 10 px above the panel's bottom edge
}
