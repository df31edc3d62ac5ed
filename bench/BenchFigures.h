#pragma once
// Median, 99th percentile and maximum of a set of samples, as the
// benchmarks print them.
#include <algorithm>
#include <vector>

struct Figures
{
    double median, p99, max;
};

inline Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0, 0};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}
