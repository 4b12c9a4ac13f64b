// Prints the benchmark table that the benchmark programs wrote, as Markdown.
// The ratio is Hoverlux's cost over the limit's: below 1 is better than the limit.

#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Width in characters on a terminal: "µ" is two bytes but one column.
size_t columns(const std::string &text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

void printRow(const std::vector<std::string> &cells, const std::vector<size_t> &widths)
{
    std::string line = "|";
    for (size_t i = 0; i < cells.size(); ++i)
        line += " " + cells[i] + std::string(widths[i] - columns(cells[i]), ' ') + " |";
    std::puts(line.c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_report TABLE_FILE\n");
        return 2;
    }
    try {
        std::vector<std::vector<std::string>> table
            = { { "Area", "Case", "Hoverlux", "Limit", "Ratio", "Aim", "Note" } };
        for (const BenchTable::Row &row : BenchTable::read(argv[1])) {
            char ratio[32] = "-";
            if (row.limit > 0 && row.hoverlux >= 0)
                std::snprintf(ratio, sizeof ratio, "%.2f", row.hoverlux / row.limit);
            // A negative limit marks work that the plainest program does not do at all.
            table.push_back({ row.area, row.subject, BenchTable::format(row.hoverlux, row.unit),
                row.limit >= 0 ? BenchTable::format(row.limit, row.unit) : "-", ratio, row.aim, row.note });
        }
        std::vector<size_t> widths(table.front().size(), 3);
        for (const auto &cells : table)
            for (size_t i = 0; i < cells.size(); ++i)
                widths[i] = std::max(widths[i], columns(cells[i]));

        std::puts("");
        printRow(table.front(), widths);
        std::vector<std::string> rule;
        for (size_t width : widths)
            rule.push_back(std::string(width, '-'));
        printRow(rule, widths);
        for (size_t r = 1; r < table.size(); ++r)
            printRow(table[r], widths);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_report: %s\n", error.what());
        return 1;
    }
    return 0;
}
