// Runs a benchmark program's benchmarks and keeps each one's processor time per run (or its real time, for work
// done on other threads), for programs whose own main prints ratios after the table: five repetitions, interleaved,
// unless asked otherwise, so that a shared machine's noise moves every figure alike and the ratios come from
// medians.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class MedianTimes : public benchmark::ConsoleReporter {
public:
    explicit MedianTimes(bool realTime = false) : realTime_(realTime) {}

    // Runs the benchmarks the arguments choose; false when an argument is unknown.
    bool run(int argc, char** argv) {
        std::vector<char*> arguments(argv, argv + argc);
        std::string repetitions = "--benchmark_repetitions=5";
        std::string interleaving = "--benchmark_enable_random_interleaving=true";
        std::string aggregates = "--benchmark_report_aggregates_only=true";
        const bool chosen = std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
            return std::string(a).starts_with("--benchmark_repetitions");
        });
        if (!chosen) {
            arguments.push_back(repetitions.data());
            arguments.push_back(interleaving.data());
            arguments.push_back(aggregates.data());
        }
        int count = static_cast<int>(arguments.size());
        benchmark::Initialize(&count, arguments.data());
        if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return false;
        benchmark::RunSpecifiedBenchmarks(this);
        return true;
    }

    // The processor (or real) time of one run of the benchmark so named ("BM_X/arg"): the median of its
    // repetitions, or its one run; 0 when it did not run.
    double seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0.0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            std::string name = run.benchmark_name();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            if (median) name = name.substr(0, name.size() - std::string("_median").size());
            if (run.iterations == 0) continue;
            if (median || !medianSeen_[name]) {
                seconds_[name] = realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            }
            if (median) medianSeen_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    bool realTime_;
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> medianSeen_;
};

// The end of such a program's main, once its benchmarks are registered: runs them and prints its figures from their
// times; the program's exit status.
inline int runThenPrint(int argc, char** argv, void (*printFigures)(const MedianTimes&)) {
    MedianTimes times;
    if (!times.run(argc, argv)) return 1;
    printFigures(times);
    benchmark::Shutdown();
    return 0;
}
