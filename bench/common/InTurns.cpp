/*
 * Times two pieces of work against each other in alternating order and keeps one value per run for
 * each side, from which the medians are taken. For short work, the number of calls per run is
 * settled for each side before the measured runs begin, so the search for it does not enter the
 * results.
 */
#include "InTurns.h"

#include "BenchTable.h"

#include <algorithm>
#include <chrono>

namespace InTurns {

double Times::firstMedian() const
{
    return BenchTable::median(first);
}

double Times::secondMedian() const
{
    return BenchTable::median(second);
}

double secondsOf(const std::function<void()> &work)
{
    // The steady clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Times measure(int runs, const std::function<double()> &first, const std::function<double()> &second)
{
    Times times;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            times.first.push_back(first());
            times.second.push_back(second());
        } else {
            times.second.push_back(second());
            times.first.push_back(first());
        }
    }
    return times;
}

namespace {

// How many calls make a run last at least minSeconds, doubling from one.
long callsFor(double minSeconds, const std::function<void()> &work)
{
    long calls = 1;
    for (;;) {
        const double seconds = secondsOf([&] {
            for (long i = 0; i < calls; ++i)
                work();
        });
        if (seconds >= minSeconds)
            return calls;
        // Aim a little past the minimum; at most 16 times more per step.
        const double factor = seconds > 0 ? 1.2 * minSeconds / seconds : 16.0;
        // With 1 ms per call and a 100 ms minimum, the cap gives 16 calls, then a factor of 7.5
        // gives about 120. The "calls + 1" keeps the loop moving: at 95 ms for one call the factor
        // is 1.26, which would truncate back to 1.
        calls = std::max(calls + 1, long(double(calls) * std::min(factor, 16.0)));
    }
}

} // namespace

Times timeCalls(
    int runs, double minSeconds, const std::function<void()> &first, const std::function<void()> &second)
{
    const long firstCalls = callsFor(minSeconds, first);
    const long secondCalls = callsFor(minSeconds, second);
    const auto runOf = [](long calls, const std::function<void()> &work) {
        // work is held by reference, which is enough because measure finishes before timeCalls
        // returns; calls is copied, as it ends with runOf.
        return [calls, &work] {
            return secondsOf([&] {
                for (long i = 0; i < calls; ++i)
                    work();
            }) / double(calls);
        };
    };
    return measure(runs, runOf(firstCalls, first), runOf(secondCalls, second));
}

} // namespace InTurns
