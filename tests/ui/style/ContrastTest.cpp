#include "ui/style/Contrast.h"

#include <gtest/gtest.h>

namespace {

using ui::Contrast;

TEST(Contrast, measuresAsTheAccessibilityGuidelinesDo)
{
    EXPECT_NEAR(Contrast::ratio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Contrast::ratio(QColor("#777777"), Qt::white), 4.48, 0.01);
    EXPECT_DOUBLE_EQ(Contrast::ratio(QColor("#308cc6"), QColor("#308cc6")), 1.0);
}

// The desktop's colours where they read; else the least change that makes them, lighter on a dark background and
// darker on a light one, with their hue.
TEST(Contrast, aColourThatDoesNotReadIsMadeStrongerByAsLittleAsItMust)
{
    struct Case {
        const char *what;
        QColor colour;
        QColor background;
        double minimum;
    };
    const Case cases[] = {
        {"qt6ct's darker highlight on its window", QColor("#12608a"), QColor("#222020"), 4.6},
        {"the light highlight on the light window", QColor("#308cc6"), QColor("#efefef"), 4.6},
        {"the highlight as a fill under white", QColor("#308cc6"), Qt::white, 4.6},
        {"red on a dark button", QColor("#ff5c55"), QColor("#555558"), 4.6},
    };
    for (const Case &c : cases) {
        const QColor made = Contrast::readable(c.colour, c.background, c.minimum);
        EXPECT_GE(Contrast::ratio(made, c.background), c.minimum) << c.what;
        EXPECT_LT(Contrast::ratio(made, c.background), c.minimum + 0.1) << c.what << ": more than it must";
        EXPECT_NEAR(made.hslHueF(), c.colour.hslHueF(), 0.01) << c.what;
    }
    // A colour that reads stays as it is.
    EXPECT_EQ(Contrast::readable(Qt::white, QColor("#2b2b2e"), 4.6).rgba(), QColor(Qt::white).rgba());
}

TEST(Contrast, aTranslucentTextColourGetsTheLeastAlphaThatReads)
{
    const QColor grey(0, 0, 0, 89); // 35 % black: 2.4:1 on the light window
    const QColor window("#efefef");
    const QColor made = Contrast::readableAlpha(grey, window, 4.6);
    EXPECT_GE(Contrast::ratio(Contrast::over(made, window), window), 4.6);
    EXPECT_LT(Contrast::ratio(Contrast::over(made, window), window), 4.7);
    EXPECT_EQ(made.rgb() & 0xffffff, 0u) << "still black, only less translucent";
    EXPECT_EQ(Contrast::readableAlpha(QColor(0, 0, 0, 200), window, 4.6).alpha(), 200);
}

} // namespace
