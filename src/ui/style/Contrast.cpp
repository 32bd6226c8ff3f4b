/*
 * Measures the WCAG contrast of two colours and shifts a colour just far enough to reach a wanted
 * ratio. Both corrections describe the shift as a share from 0 to 1 and let `least` search for the
 * smallest that suffices: `readable` moves the lightness, `readableAlpha` the opacity. Luminance
 * ignores alpha, so translucent colours are first blended by `over`.
 */
#include "ui/style/Contrast.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The least `t` in [0, 1] for which `reaches(t)` holds, `reaches` growing with `t` (1 when none does).
template <typename Reaches>
double least(Reaches reaches)
{
    // A colour that already suffices is not shifted.
    if (reaches(0.0))
        return 0.0;
    double low = 0.0;
    double high = 1.0;
    // Halving 24 times narrows the share to about 0.00000006; `high` is returned because it is the
    // end that passed, or 1.
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (reaches(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace

double Contrast::ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Contrast::over(const QColor &colour, const QColor &background)
{
    const double a = colour.alphaF();
    const auto mix = [a](double top, double bottom) { return float(top * a + bottom * (1 - a)); };
    return QColor::fromRgbF(mix(colour.redF(), background.redF()), mix(colour.greenF(), background.greenF()),
                            mix(colour.blueF(), background.blueF()));
}

QColor Contrast::readable(const QColor &colour, const QColor &background, double minimum)
{
    const QColor start = over(colour, background);
    // Towards white on a dark background, towards black on a light one: the side with more room.
    const bool lighter = ratio(Qt::white, background) > ratio(Qt::black, background);
    const float hue = start.hslHueF();
    const float saturation = start.hslSaturationF();
    const float from = start.lightnessF();
    const float to = lighter ? 1.0f : 0.0f;
    const auto at = [&](double t) {
        return QColor::fromHslF(hue, saturation, float(from + (to - from) * t));
    };
    // A colour slightly darker than a dark background first loses contrast on its way to white,
    // but it began below the minimum, so the test still flips only once.
    return at(least([&](double t) { return ratio(at(t), background) >= minimum; }));
}

QColor Contrast::readableAlpha(const QColor &colour, const QColor &background, double minimum)
{
    const double from = colour.alphaF();
    const auto at = [&](double t) {
        QColor shade = colour;
        // From an alpha of 0.6, a share of 0.5 gives 0.8. If even the opaque colour falls short,
        // it is returned opaque.
        shade.setAlphaF(float(from + (1 - from) * t));
        return shade;
    };
    return at(least([&](double t) { return ratio(over(at(t), background), background) >= minimum; }));
}

} // namespace ui
