#include "ui/translate/LevelMeterLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

int atLeastOne(int barCount)
{
    return std::max(barCount, 1);
}

} // namespace

double LevelMeterLayout::spacing(double width, int barCount)
{
    return width / (atLeastOne(barCount) * 3.0);
}

double LevelMeterLayout::barWidth(double width, int barCount)
{
    const int count = atLeastOne(barCount);
    return std::max(0.0, (width - spacing(width, count) * (count - 1)) / count);
}

double LevelMeterLayout::barHeight(int index, int barCount, double level, double height)
{
    const double centre = (atLeastOne(barCount) - 1) * 0.5;
    const double falloff = centre == 0 ? 0 : std::abs(index - centre) / centre * 0.45;
    return std::max(minimumBarHeight, (level * (1 - falloff) * 0.82 + 0.18) * height);
}

} // namespace ui
