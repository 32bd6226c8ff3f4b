/*
 * Fits the line from deviations around the two means; unequal or empty inputs give slope and
 * intercept 0.
 */
#include "measure/LinearTrend.h"

#include <cstddef>
#include <numeric>

LinearTrend LinearTrend::of(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = static_cast<double>(x.size());
    if (x.size() != y.size() || x.empty())
        return {};
    const double meanX = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double meanY = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        covariance += (x[i] - meanX) * (y[i] - meanY);
        variance += (x[i] - meanX) * (x[i] - meanX);
    }
    if (variance == 0)
        return {0, meanY};
    // For x = {0, 1, 2} and y = {1, 3, 5}, covariance 4 over variance 2 gives slope 2 and
    // intercept 1.
    const double slope = covariance / variance;
    return {slope, meanY - slope * meanX};
}
