#include "ui/translate/LevelMeterLayout.h"

#include <gtest/gtest.h>

namespace {

using ui::LevelMeterLayout;

TEST(LevelMeterLayoutTest, FiveBarsRiseMostInTheMiddle)
{
    const double expected[] = {0.631, 0.8155, 1.0, 0.8155, 0.631};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(LevelMeterLayout::barHeight(i, 5, 1.0, 36), expected[i] * 36, 1e-9) << i;
        EXPECT_NEAR(LevelMeterLayout::barHeight(i, 5, 0.0, 36), 6.48, 1e-9) << i;
    }
    EXPECT_NEAR(LevelMeterLayout::barHeight(1, 5, 0.5, 36), (0.5 * 0.775 * 0.82 + 0.18) * 36, 1e-9);
}

TEST(LevelMeterLayoutTest, BarsNeverFallBelowThreePixels)
{
    // The control bar's 3-bar meter is 14 px high: 0.18 × 14 = 2.52.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(LevelMeterLayout::barHeight(i, 3, 0.0, 14), 3.0);
    EXPECT_NEAR(LevelMeterLayout::barHeight(1, 3, 1.0, 14), 14, 1e-9);
}

TEST(LevelMeterLayoutTest, OneBarHasNoFalloff)
{
    for (double level : {0.0, 0.3, 1.0})
        EXPECT_NEAR(LevelMeterLayout::barHeight(0, 1, level, 40), (0.82 * level + 0.18) * 40, 1e-9);
}

TEST(LevelMeterLayoutTest, BarsAndSpacingShareTheWidth)
{
    for (int count : {1, 3, 5}) {
        const double width = 44;
        const double spacing = LevelMeterLayout::spacing(width, count);
        EXPECT_DOUBLE_EQ(spacing, width / (count * 3));
        EXPECT_NEAR(LevelMeterLayout::barWidth(width, count) * count + spacing * (count - 1), width, 1e-9);
    }
}

} // namespace
