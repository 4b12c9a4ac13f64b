#pragma once

#include <functional>
#include <vector>

// The two sides of a comparison, measured run for run in turn: the first
// side first in even runs, the second first in odd ones, so that drift on a
// busy machine (other programs, clock speed, the page cache) hits both alike.
namespace InTurns {

struct Times
{
    std::vector<double> first; // seconds, one value per run
    std::vector<double> second;
    double firstMedian() const;
    double secondMedian() const;
};

// Each function does one run of its side and returns the seconds it measured.
Times measure(int runs, const std::function<double()> &first, const std::function<double()> &second);

// Each run calls its side as often as makes it last at least minSeconds (the
// count found once per side beforehand) and gives the seconds per call.
Times timeCalls(
    int runs, double minSeconds, const std::function<void()> &first, const std::function<void()> &second);

// Seconds that the call takes on the steady clock.
double secondsOf(const std::function<void()> &work);

} // namespace InTurns
