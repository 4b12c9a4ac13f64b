#pragma once

#include <string>
#include <vector>

// The rows of the benchmark table. Each benchmark program appends its rows to
// one table file; bench_report prints the whole table at the end.
namespace BenchTable {

enum class Unit { Seconds, Bytes, Instructions };

struct Row
{
    std::string area;
    std::string subject;
    double hoverlux = 0;
    double limit = 0; // the same work done the plainest way, measured in the same run; < 0: none
    Unit unit = Unit::Seconds;
    std::string aim; // e.g. "<= 1.15", empty when there is none
    std::string note; // e.g. the throughput
};

// Removes "--table=FILE" from the arguments and returns FILE (empty when absent).
std::string takeTableArgument(int &argc, char **argv);

void append(const std::string &tableFile, const Row &row);
std::vector<Row> read(const std::string &tableFile);

// "12.3 ms", "45.6 µs", "7.9 MiB", "12.3 M instr.", chosen by the size of the value.
std::string format(double value, Unit unit);

double median(std::vector<double> values);

} // namespace BenchTable
