/*
 * Runs WindowFit::fitted over a table of content rectangles, free areas and expected results, with
 * one least size and one frame throughout. Sizes are of the content, so the frame's margins come
 * off the area first.
 */
#include "ui/app/WindowFit.h"

#include <gtest/gtest.h>

namespace {

using ui::WindowFit;

// A laptop's screen at 125 %: 1366 × 768 pixels are 1093 × 614 of the window's own.
const QRect laptop(0, 0, 1093, 614);
const QSize least(400, 544);
// Left, top, right, bottom: on the laptop the content can be at most 614 - 24 - 1 = 589 high, and
// its top left corner no nearer than (1, 24).
const QMargins frame(1, 24, 1, 1);

TEST(WindowFit, aWindowTooTallForTheScreenIsAsTallAsItAllowsAndNeverBelowItsLeastSize)
{
    struct Case {
        const char *what;
        QRect content;
        QRect area;
        bool keepsPlace;
        QRect expected;
    };
    // Third case: 1093 - 1 - 520 puts x at 572. Last case: y is 32 + 24 = 56 and the height 582 -
    // 25 = 557.
    const Case cases[] = {
        {"the default size fits: unchanged", QRect(50, 40, 460, 560), laptop, true, QRect(50, 40, 460, 560)},
        {"too tall: the transcript gives way, the place left to the window manager", QRect(0, 0, 460, 684),
         laptop, false, QRect(0, 0, 460, 589)},
        {"a saved frame below the screen's end comes up onto it", QRect(600, 400, 520, 720), laptop, true,
         QRect(572, 24, 520, 589)},
        {"a saved frame beyond the left and top edges comes onto the area", QRect(-300, -50, 460, 560), laptop, true,
         QRect(1, 24, 460, 560)},
        {"lower than the least size: the least size", QRect(50, 40, 460, 500), laptop, true, QRect(50, 40, 460, 544)},
        {"not even the least size fits: the least size, its title bar at the top", QRect(10, 10, 460, 684),
         QRect(0, 0, 960, 540), true, QRect(10, 24, 460, 544)},
        {"a panel takes the top of the screen: the free area starts below it", QRect(0, 0, 460, 684),
         QRect(0, 32, 1093, 582), true, QRect(1, 56, 460, 557)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowFit::fitted(c.content, least, c.area, frame, c.keepsPlace), c.expected) << c.what;
}

} // namespace
