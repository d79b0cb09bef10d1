// A console reporter that also keeps each benchmark's best time per iteration, for the
// tables of ratios that some benchmarks print at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korva::bench {

class BestTimes : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double t = run.real_accumulated_time / double(run.iterations);
            const auto [at, added] = times.emplace(run.benchmark_name(), t);
            if (!added) at->second = std::min(at->second, t);
        }
    }
    // Seconds an iteration of `name`, its arguments and options after it ("name/..."
    // too), or 0 when it did not run.
    double Best(const std::string& name) const {
        double best = 0;
        for (const auto& [run, t] : times)
            if (run == name || run.starts_with(name + "/")) best = best > 0 ? std::min(best, t) : t;
        return best;
    }
    std::map<std::string, double> times; // seconds
};

} // namespace korva::bench
