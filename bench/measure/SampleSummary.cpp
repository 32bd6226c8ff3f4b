/*
 * Sorts its own copy of the samples and reads the order statistics by position, then takes the
 * mean and deviation; no samples leave every field zero.
 */
#include "SampleSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

SampleSummary SampleSummary::of(std::vector<double> samples)
{
    SampleSummary summary;
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    const auto n = samples.size();
    // Ranks count from 1: with 5 samples, 0.9 gives ceil(4.5) = 5, the last, and 0.1 gives
    // ceil(0.5) = 1, the first. The clamp keeps the index inside the array.
    const auto rank = [&](double fraction) {
        const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(n)));
        return samples[std::clamp<std::size_t>(index, 1, n) - 1];
    };
    summary.count = static_cast<int>(n);
    // An even count has no middle sample: with 4, the values at indexes 1 and 2 are averaged.
    summary.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    summary.minimum = samples.front();
    summary.maximum = samples.back();
    summary.p10 = rank(0.1);
    summary.p90 = rank(0.9);
    summary.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n);
    double squares = 0;
    for (double sample : samples)
        squares += (sample - summary.mean) * (sample - summary.mean);
    // A single sample would divide by zero, so its deviation is 0.
    summary.deviation = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0;
    return summary;
}

std::string SampleSummary::describe(const std::string &unit) const
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "n=%d median=%.1f%s min=%.1f%s p10=%.1f%s p90=%.1f%s max=%.1f%s mean=%.1f%s sd=%.1f%s", count,
                  median, unit.c_str(), minimum, unit.c_str(), p10, unit.c_str(), p90, unit.c_str(), maximum,
                  unit.c_str(), mean, unit.c_str(), deviation, unit.c_str());
    return text;
}
