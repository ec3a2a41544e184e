#pragma once
// What the benchmark programs share: a console reporter that also keeps each benchmark's time
// per iteration (and of each repetition, for a repeated benchmark), from which a program works
// out the figures of its last line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FigureReporter : public benchmark::ConsoleReporter {
public:
    explicit FigureReporter(OutputOptions options = OO_Defaults)
        : benchmark::ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                repetitions[run.run_name.function_name].push_back(
                    run.real_accumulated_time / static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration by benchmark name.
    std::map<std::string, double> seconds;

    // Seconds per iteration of each repetition, by the benchmark's function name (without the
    // "/repeats:N" that a repeated benchmark's name carries).
    std::map<std::string, std::vector<double>> repetitions;

    // The median of a benchmark's repetitions (the mean of the middle two for an even count);
    // 0 when it did not run.
    double median(const std::string& function) const {
        auto found = repetitions.find(function);
        if (found == repetitions.end() || found->second.empty()) return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
};
