#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints what Google Benchmark prints and keeps, for each benchmark by its
// registered name, the real time per iteration in seconds and the counters:
// the median over the repetitions when there are several.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    struct Result
    {
        double seconds = 0;
        std::map<std::string, double> counters;
        bool fromMedian = false;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median")
                continue;
            Result &result = m_results[run.run_name.function_name];
            if (result.fromMedian && !aggregate)
                continue;
            result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            result.counters.clear();
            for (const auto &[name, counter] : run.counters)
                result.counters[name] = counter.value;
            result.fromMedian = aggregate;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool has(const std::string &name) const { return m_results.count(name) != 0; }
    const Result &result(const std::string &name) const { return m_results.at(name); }

private:
    std::map<std::string, Result> m_results;
};
