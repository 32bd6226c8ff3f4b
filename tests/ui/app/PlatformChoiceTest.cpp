#include "ui/app/PlatformChoice.h"

#include <gtest/gtest.h>

TEST(PlatformChoice, prefersX11WhereAnXServerIsReachableAndLeavesTheUsersChoice)
{
    struct Case {
        const char *requested;
        const char *display;
        const char *expected;
    };
    const Case cases[] = {
        {"", ":0", "xcb"},              // X11, or XWayland beside a Wayland display
        {"", "", ""},                   // Wayland only (or no display at all): Qt's own choice
        {"wayland", ":0", ""},          // the user's choice stands
        {"offscreen", ":0", ""},
        {"xcb", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::preferredPlatform(c.requested, c.display), QByteArray(c.expected))
            << "QT_QPA_PLATFORM=" << c.requested << " DISPLAY=" << c.display;
}
