#include "ui/translate/LevelMeterLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The part of the height that follows the level; the rest stays at silence.
constexpr double levelShare = 0.82;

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
    return std::max(minimumBarHeight, (level * (1 - falloff) * levelShare + (1 - levelShare)) * height);
}

double LevelMeterLayout::drawnLevel(double level, double height)
{
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    // The pixels the middle bar moves over from silence to the full level.
    const double range = levelShare * height;
    if (!(range >= 1))
        return clamped;
    return std::min(1.0, std::round(clamped * range) / range);
}

} // namespace ui
