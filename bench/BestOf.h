#pragma once
// The machine the benchmarks run on is shared and noisy: every figure is the best of a few runs.
#include <algorithm>
#include <functional>

namespace lumir::bench {

constexpr int Runs = 3;

inline double Best(const std::function<double()> &Measure)
{
    double best = Measure();
    for (int i = 1; i < Runs; ++i)
        best = std::min(best, Measure());
    return best;
}

} // namespace lumir::bench
