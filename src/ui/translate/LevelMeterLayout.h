#pragma once

#include <QObject>
#include <qqmlintegration.h>

namespace ui {

// The geometry of the level meter: a row of bars, the middle one rising most with the level and the outer ones
// up to 45 % less of the level-dependent part, every bar keeping 18 % of the height (and at least 3 px) at
// silence. The view reads its width and height and asks for the spacing, the bar width and each bar's height.
class LevelMeterLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr double minimumBarHeight = 3;

    // The space between two bars of a meter `width` wide.
    static double spacing(double width, int barCount);
    // The width of each bar: the bars share what the spacing leaves.
    static double barWidth(double width, int barCount);
    // The height of bar `index` at `level` (0 to 1) in a meter `height` high.
    static double barHeight(int index, int barCount, double level, double height);
    // The level as a meter `height` high draws it: `level` (limited to 0...1) rounded to the nearest step that
    // moves the middle bar by one whole pixel. A change too small to be seen then changes nothing on screen, so it
    // draws no frame, and a level that fades out in silence comes to rest at 0.
    static double drawnLevel(double level, double height);

    Q_INVOKABLE double spacingFor(double width, int barCount) const { return spacing(width, barCount); }
    Q_INVOKABLE double barWidthFor(double width, int barCount) const { return barWidth(width, barCount); }
    Q_INVOKABLE double barHeightFor(int index, int barCount, double level, double height) const
    {
        return barHeight(index, barCount, level, height);
    }
    Q_INVOKABLE double drawnLevelFor(double level, double height) const { return drawnLevel(level, height); }
};

} // namespace ui
