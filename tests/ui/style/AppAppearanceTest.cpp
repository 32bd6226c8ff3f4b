/*
 * Checks which palette the application draws with, the platform's or its own dark one, by handing
 * chosen() made-up palettes with the desktop's dark preference as a flag, and then measures how
 * far the dark palette's texts stand out from their backgrounds.
 */
#include "ui/style/AppAppearance.h"

#include "support/QtPrinters.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

QPalette withWindow(const QColor &window, const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(AppAppearance, ADarkPlatformPaletteStandsAndALightOneGivesWayToTheDesktopsDarkPreference)
{
    const QPalette light = withWindow(QColor(0xef, 0xef, 0xef), Qt::black);
    const QPalette qt6ctDarker = withWindow(QColor(0x22, 0x20, 0x20), Qt::white);
    EXPECT_EQ(ui::AppAppearance::chosen(light, false), light);
    EXPECT_EQ(ui::AppAppearance::chosen(qt6ctDarker, false), qt6ctDarker);
    EXPECT_EQ(ui::AppAppearance::chosen(qt6ctDarker, true), qt6ctDarker);
    EXPECT_EQ(ui::AppAppearance::chosen(light, true), ui::AppAppearance::darkPalette());
}

TEST(AppAppearance, TheDarkPaletteKeepsEveryTextReadableOnWhatItIsDrawnOn)
{
    const QPalette dark = ui::AppAppearance::darkPalette();
    EXPECT_TRUE(ui::AppAppearance::isDark(dark));
    const auto lightness = [&](QPalette::ColorGroup group, QPalette::ColorRole role) {
        return dark.color(group, role).lightnessF();
    };
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto &[text, back] : {std::pair{QPalette::WindowText, QPalette::Window},
                                         {QPalette::Text, QPalette::Base}, {QPalette::ButtonText, QPalette::Button},
                                         {QPalette::ToolTipText, QPalette::ToolTipBase},
                                         {QPalette::HighlightedText, QPalette::Highlight}}) {
            // The difference is signed, so the text has to be the lighter of the two, by more than
            // 0.3 on a scale from 0 to 1: 0.9 on 0.2 passes with 0.7, while dark text on a light
            // highlight fails, as would a plain swap of the two.
            EXPECT_GT(lightness(group, text) - lightness(group, back), 0.3) << group << ' ' << text;
        }
    }
}

} // namespace
