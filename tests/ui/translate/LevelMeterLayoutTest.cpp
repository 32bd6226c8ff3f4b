/*
 * Pins the arithmetic of the level meter: bar heights, the split of the width into bars and gaps,
 * and the rounding of the level to steps of one pixel. A bar's height is (level × falloff × 0.82 +
 * 0.18) × height with a floor of 3 px, where the falloff is 1 in the middle and smaller towards
 * the edges.
 */
#include "ui/translate/LevelMeterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ui::LevelMeterLayout;

TEST(LevelMeterLayoutTest, FiveBarsRiseMostInTheMiddle)
{
    // With five bars the falloff is 0.55, 0.775, 1, 0.775, 0.55; for the outer bar 0.55 × 0.82 +
    // 0.18 = 0.631.
    const double expected[] = {0.631, 0.8155, 1.0, 0.8155, 0.631};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(LevelMeterLayout::barHeight(i, 5, 1.0, 36), expected[i] * 36, 1e-9) << i;
        // At level 0 the falloff drops out, so all five bars rest at 0.18 × 36 = 6.48 px.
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
        // For three bars the gap is 44 / 9 ≈ 4.89 px and each bar gets (44 − 2 × 4.89) / 3 ≈ 11.41
        // px. A single bar has no gap to give up and takes all 44 px.
        EXPECT_DOUBLE_EQ(spacing, width / (count * 3));
        EXPECT_NEAR(LevelMeterLayout::barWidth(width, count) * count + spacing * (count - 1), width, 1e-9);
    }
}

TEST(LevelMeterLayoutTest, TheDrawnLevelMovesTheMiddleBarByWholePixels)
{
    // 36 px high: the middle bar moves over 0.82 × 36 = 29.52 px; only the full level is not a whole step.
    const double range = 0.82 * 36;
    for (double level : {0.0, 0.013, 0.25, 0.5, 0.77, 0.999}) {
        // Level 0.5 means 14.76 px, which rounds to 15, so 15 / 29.52 ≈ 0.508 is drawn; the error
        // stays within half a pixel.
        const double drawn = LevelMeterLayout::drawnLevel(level, 36);
        EXPECT_NEAR(drawn * range, std::round(drawn * range), 1e-9) << level;
        EXPECT_LE(std::abs(drawn - level) * range, 0.5 + 1e-9) << level;
    }
    EXPECT_EQ(LevelMeterLayout::drawnLevel(0.0, 36), 0.0);
    // Rounding 29.52 up to 30 would give about 1.016, so the full level has to stay at exactly 1.
    EXPECT_EQ(LevelMeterLayout::drawnLevel(1.0, 36), 1.0);
    EXPECT_EQ(LevelMeterLayout::drawnLevel(1e-7, 36), 0.0); // what a fading level leaves
    // Values from outside the range are drawn at its ends.
    EXPECT_EQ(LevelMeterLayout::drawnLevel(1.7, 36), 1.0);
    EXPECT_EQ(LevelMeterLayout::drawnLevel(-0.2, 36), 0.0);
    EXPECT_EQ(LevelMeterLayout::drawnLevel(std::nan(""), 36), 0.0);
}

} // namespace
