#pragma once

#include <string>
#include <vector>

// The middle and the spread of a set of repeated measurements.
struct SampleSummary {
    int count = 0;
    double median = 0;
    double minimum = 0;
    double maximum = 0;
    double p10 = 0; // the 10th and 90th percentiles (nearest rank)
    double p90 = 0;
    double mean = 0;
    double deviation = 0; // the sample standard deviation

    static SampleSummary of(std::vector<double> samples);

    // "n=… median=… min=… p10=… p90=… max=… mean=… sd=…", each value with `unit`.
    std::string describe(const std::string &unit) const;
};
