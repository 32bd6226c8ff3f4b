// The floating panel on a real X server: what the window manager is told about it.
#include "ui/panel/SubtitlePanelController.h"
#include "ui/panel/SubtitleOverlayModel.h"

#include "core/MemorySettings.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "ui/support/QmlTestEngine.h"

#include <QGuiApplication>
#include <QScreen>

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

bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

class SubtitlePanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_NE(connection(), nullptr);
        controller.setContent(&overlay);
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
    controller.setVisible(true);
    QQuickWindow *panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testing_support::runUntil([&] { return panel->isExposed(); }));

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
    controller.setVisible(true);
    QQuickWindow *panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testing_support::runUntil([&] { return panel->isExposed(); }));

    auto *reply = xcb_translate_coordinates_reply(
        connection(),
        xcb_translate_coordinates(connection(), static_cast<xcb_window_t>(panel->winId()),
                                  xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root, 0, 0),
        nullptr);
    ASSERT_NE(reply, nullptr);
    const QPoint onScreen(reply->dst_x, reply->dst_y);
    std::free(reply);
    EXPECT_EQ(onScreen,
              SubtitlePanelController::defaultPosition(QGuiApplication::primaryScreen()->availableGeometry()));
}
