#pragma once
// Single-shot repetitions of a manually timed benchmark, reported as their
// median and mean with the spread (min and max) beside them:
//   BENCHMARK(CallSetup)->Apply(withSpread<30, benchmark::kMillisecond>);

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

template <int Repetitions, benchmark::TimeUnit Unit>
void withSpread(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(Unit);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}
