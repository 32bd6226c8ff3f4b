#pragma once

#include <vector>

// The straight line that fits a series of (x, y) points best (least squares): how fast a figure grows.
struct LinearTrend {
    double slope = 0;     // y per unit of x
    double intercept = 0; // y at x = 0

    // Needs at least two distinct x; a flat line at the mean otherwise.
    static LinearTrend of(const std::vector<double> &x, const std::vector<double> &y);
};
