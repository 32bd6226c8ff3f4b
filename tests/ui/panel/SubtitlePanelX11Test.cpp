// The floating panel on a real X server: what the window manager is told about it.
#include "ui/panel/SubtitlePanelController.h"
#include "ui/panel/SubtitleOverlayModel.h"

#include "core/MemorySettings.h"
#include "ui/panel/FrameAutosave.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "ui/support/DarkPalette.h"
#include "ui/support/QmlTestEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStyleHints>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The 32-bit items of a window property (empty when it is not set).
std::vector<uint32_t> property(QWindow &window, const char *name)
{
    auto *reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, static_cast<xcb_window_t>(window.winId()), atom(name),
                         XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Where the X server has the window's top left corner on the screen.
QPoint placeOnScreen(QWindow &window)
{
    auto *reply = xcb_translate_coordinates_reply(
        connection(),
        xcb_translate_coordinates(connection(), static_cast<xcb_window_t>(window.winId()),
                                  xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root, 0, 0),
        nullptr);
    const QPoint place = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return place;
}

bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Another application's window: plain red, counting the clicks it gets.
class RedWindow : public QRasterWindow {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::red); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QStringList moveTo(const QPoint &point)
{
    return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

void clickAt(const QPoint &point)
{
    xdotool(moveTo(point) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

class SubtitlePanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_NE(connection(), nullptr);
        controller.setContent(&overlay);
    }

    // Shows the panel and waits until the X server shows it; null (with a failure) when it does not.
    QQuickWindow *showPanel()
    {
        controller.setVisible(true);
        QQuickWindow *panel = controller.panel();
        EXPECT_NE(panel, nullptr);
        if (!panel || !testing_support::runUntil([&] { return panel->isExposed(); })) {
            ADD_FAILURE() << "the panel is not on screen";
            return nullptr;
        }
        testing_support::drainEvents();
        return panel;
    }

    // Shows `window` over the whole screen, below the panel, and waits until the X server shows it.
    static void coverTheScreen(QWindow &window)
    {
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        ASSERT_TRUE(testing_support::runUntil([&] { return window.isExposed(); }));
    }

    void showALine()
    {
        overlay.setLines({SubtitleRow{QUuid::createUuid(), QStringLiteral("Hello"), QString(), false, false}});
    }

    std::unique_ptr<QQmlEngine> engine = testing_support::makeQmlEngine();
    core::MemorySettings settings;
    testing_support::ManualClock clock;
    SubtitleOverlayModel overlay;
    SubtitlePanelController controller{*engine, settings, clock};
};

} // namespace

TEST_F(SubtitlePanelX11Test, thePanelIsOnEveryWorkspaceAboveOtherWindowsAndRefusesTheFocus)
{
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);

    EXPECT_EQ(property(*panel, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_TRUE(contains(property(*panel, "_NET_WM_STATE"), atom("_NET_WM_STATE_ABOVE")));
    EXPECT_TRUE(contains(property(*panel, "_NET_WM_WINDOW_TYPE"), atom("_NET_WM_WINDOW_TYPE_UTILITY")));
    // WM_HINTS: flags, then the input field; the window asks never to be given the keyboard focus.
    const auto hints = property(*panel, "WM_HINTS");
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1u);
    EXPECT_EQ(hints[1], 0u);

    // Hidden (withdrawn) and shown again, it is still on every workspace.
    controller.setVisible(false);
    ASSERT_TRUE(testing_support::runUntil([&] { return !panel->isExposed(); }));
    controller.setVisible(true);
    ASSERT_TRUE(testing_support::runUntil([&] { return panel->isExposed(); }));
    EXPECT_EQ(property(*panel, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xFFFFFFFF});
}

TEST_F(SubtitlePanelX11Test, thePanelStandsAtItsDefaultPlaceOnThePrimaryScreen)
{
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);

    EXPECT_EQ(placeOnScreen(*panel),
              SubtitlePanelController::defaultPosition(QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST_F(SubtitlePanelX11Test, thePanelsDefaultPlaceKeepsClearOfTheMainWindow)
{
    // The main window low on the screen, where the panel would stand: the panel goes above it, clear of its
    // buttons, on the X server's own coordinates.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect partPlace(SubtitlePanelController::defaultPosition(area), SubtitlePanelController::panelSize);
    RedWindow main;
    main.setGeometry(QRect(area.center().x() - 230, partPlace.top() - 40, 460, 200));
    main.show();
    ASSERT_TRUE(testing_support::runUntil([&] { return main.isExposed(); }));
    controller.setMainWindow(&main);

    showALine();
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);
    const QRect onScreen(placeOnScreen(*panel), panel->size());
    EXPECT_FALSE(onScreen.intersects(main.frameGeometry()))
        << "the panel at " << onScreen.y() << " covers the window from " << main.frameGeometry().y();
    EXPECT_EQ(onScreen.bottom() + 1 + SubtitlePanelController::windowGap, main.frameGeometry().top());
    // For a person to look at: the panel's bubble above the red window, once the X server shows it.
    const QPoint bubble = onScreen.topLeft() + panel->mask().boundingRect().center();
    testing_support::runUntil([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(bubble) != QColor(Qt::black);
    }, std::chrono::seconds(5));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("panel-clear-of-window.png"));
}

TEST_F(SubtitlePanelX11Test, onlyTheBubbleIsDrawnAndTakesClicks)
{
    RedWindow below;
    ASSERT_NO_FATAL_FAILURE(coverTheScreen(below));

    showALine();
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);

    const QRect bubble = panel->mask().boundingRect().translated(panel->position());
    const QPoint besideBubble = panel->position() + QPoint(20, 20);
    ASSERT_FALSE(bubble.contains(besideBubble));
    // Windows of tests that run meanwhile on the same display may be mapped over these two: they are raised
    // again before each look and each click.
    const auto bringToFront = [&] {
        below.raise();
        panel->raise();
        testing_support::drainEvents();
    };
    ASSERT_TRUE(testing_support::runUntil([&] {
        bringToFront();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(bubble.center()) != QColor(Qt::red) &&
               screen.pixelColor(besideBubble) == QColor(Qt::red);
    }, std::chrono::seconds(5))) << "the panel draws outside its bubble, or not at all";
    // For a person to look at: the panel over another window, as the X server shows it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("panel-on-x11.png"));

    bringToFront();
    clickAt(besideBubble);
    EXPECT_TRUE(testing_support::runUntil([&] { return below.presses == 1; }, std::chrono::seconds(5)));
    bringToFront();
    clickAt(bubble.center());
    testing_support::drainEvents();
    bringToFront();
    clickAt(besideBubble); // a second click below, so the one on the bubble has surely been delivered
    ASSERT_TRUE(testing_support::runUntil([&] { return below.presses >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(below.presses, 2) << "a click on the bubble reached the window below";
}

namespace {

bool desktopHasACompositor()
{
    auto *reply = xcb_get_selection_owner_reply(
        connection(), xcb_get_selection_owner(connection(), atom("_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

QImage screenImage()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

} // namespace

// Without a compositing manager (as on this X server) a transparent pixel shows black.
TEST_F(SubtitlePanelX11Test, withoutACompositorAnEmptyPanelLeavesTheScreenAsItWas)
{
    ASSERT_FALSE(desktopHasACompositor());
    RedWindow below;
    ASSERT_NO_FATAL_FAILURE(coverTheScreen(below));
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->property("composited").toBool());

    const QRect onScreen(placeOnScreen(*panel), panel->size());
    EXPECT_TRUE(testing_support::runUntil([&] {
        below.raise();
        panel->raise();
        testing_support::drainEvents();
        const QImage shown = screenImage();
        for (const QPoint &point : {onScreen.topLeft(), onScreen.bottomRight(), onScreen.center()}) {
            if (shown.pixelColor(point) != QColor(Qt::red))
                return false;
        }
        return true;
    }, std::chrono::seconds(5))) << "the empty panel draws on the screen";
}

namespace {

// In the light and in the dark palette.
class SubtitlePanelCornersX11Test : public SubtitlePanelX11Test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        m_palette = QGuiApplication::palette();
        if (GetParam())
            QGuiApplication::setPalette(testing_support::darkPalette());
        SubtitlePanelX11Test::SetUp();
    }
    void TearDown() override { QGuiApplication::setPalette(m_palette); }

private:
    QPalette m_palette;
};

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST_P(SubtitlePanelCornersX11Test, withoutACompositorTheBubblesCornersAreClean)
{
    ASSERT_FALSE(desktopHasACompositor());
    RedWindow below;
    ASSERT_NO_FATAL_FAILURE(coverTheScreen(below));
    showALine(); // before the panel is made: the bubble is drawn at once, not grown
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);

    // Every pixel of the bubble's shape, its rounded corners included, has the bubble's colour (or its faint
    // outline's): no black, no dark fringe.
    const QColor bubbleColour = QGuiApplication::palette().color(QPalette::Window);
    const QRegion shape = panel->mask().translated(placeOnScreen(*panel));
    const QRect bubble = shape.boundingRect();
    const QPoint inside(bubble.center().x(), bubble.top() + 4);
    QImage shown;
    ASSERT_TRUE(testing_support::runUntil([&] {
        below.raise();
        panel->raise();
        testing_support::drainEvents();
        shown = screenImage();
        return distance(shown.pixelColor(inside), bubbleColour) <= 60;
    }, std::chrono::seconds(5))) << "the bubble is not drawn in its colour";
    shown.copy(bubble.adjusted(-20, -20, 20, 20))
        .save(QStringLiteral("panel-corners-without-compositor%1.png").arg(GetParam() ? "-dark" : ""));
    const int radius = qRound(panel->property("bubbleRadius").toReal());
    const QSize cornerSize(radius, radius);
    int stray = 0;
    for (const QPoint &corner : {bubble.topLeft(), bubble.topRight() - QPoint(radius - 1, 0),
                                 bubble.bottomLeft() - QPoint(0, radius - 1),
                                 bubble.bottomRight() - QPoint(radius - 1, radius - 1)}) {
        const QRect square(corner, cornerSize);
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x) {
                if (shape.contains(QPoint(x, y)) && distance(shown.pixelColor(x, y), bubbleColour) > 80)
                    ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "pixels of another colour in the bubble's corners";
}

INSTANTIATE_TEST_SUITE_P(Palettes, SubtitlePanelCornersX11Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

TEST_F(SubtitlePanelX11Test, theUserDragsThePanelByItsBubbleAndThePlaceIsKept)
{
    showALine();
    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);

    const QPoint start = panel->position();
    const QPoint grip = start + panel->mask().boundingRect().center();
    xdotool(moveTo(grip) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step) {
        xdotool(moveTo(grip + QPoint(-10 * step, -5 * step)));
        testing_support::drainEvents();
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // It follows the pointer; a window manager takes over after the first few pixels of the drag.
    const int slack = QGuiApplication::styleHints()->startDragDistance() + 2;
    EXPECT_TRUE(testing_support::runUntil(
        [&] {
            const QPoint moved = panel->position() - start;
            return moved.x() <= -100 + slack && moved.x() >= -100 && moved.y() <= -50 + slack && moved.y() >= -50;
        },
        std::chrono::seconds(5)))
        << "the panel is at " << panel->x() << "," << panel->y();

    clock.advance(FrameAutosave::saveDelay);
    const auto saved = FrameAutosave::decode(settings.value(SubtitlePanelController::frameKey));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->topLeft(), panel->position());
}

TEST_F(SubtitlePanelX11Test, showingThePanelLeavesTheFocusWhereItWas)
{
    RedWindow active;
    active.resize(300, 200);
    active.show();
    active.requestActivate();
    ASSERT_TRUE(testing_support::runUntil([&] { return QGuiApplication::focusWindow() == &active; }));

    QQuickWindow *panel = showPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QGuiApplication::focusWindow(), &active);
}

