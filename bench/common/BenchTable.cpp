/*
 * Keeps benchmark rows in a text file, one line of seven tab-separated fields per row, and turns
 * the lines back into rows for a report. The writer and the reader rely on the same field order
 * and unit marks, so a change to one needs the same change in the other. Numbers are stored
 * unscaled; only the formatting step picks a readable unit.
 */
#include "BenchTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace BenchTable {

namespace {

// Fields are separated by tabs, so a tab in a text would break its row.
std::string clean(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    // A line break would split the row in two, since read takes one line as one row.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const char *unitName(Unit unit)
{
    switch (unit) {
    case Unit::Bytes:
        return "B";
    case Unit::Instructions:
        return "Ir";
    // Seconds shares the return after the switch; read likewise takes any mark but "B" and "Ir" as
    // seconds.
    case Unit::Seconds:
        break;
    }
    return "s";
}

} // namespace

std::string takeTableArgument(int &argc, char **argv)
{
    // sizeof counts the closing zero, hence the "- 1" below: 8 characters are compared and
    // skipped.
    static const char prefix[] = "--table=";
    std::string file;
    // Arguments move down in place, and kept never passes i, so none is overwritten unread. "prog
    // --table=t x" becomes "prog x" with argc 2. If the option is repeated, the last one wins.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0)
            file = argv[i] + sizeof prefix - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return file;
}

void append(const std::string &tableFile, const Row &row)
{
    // Without a table file the row is dropped, so a benchmark can run on its own.
    if (tableFile.empty())
        return;
    std::ofstream out(tableFile, std::ios::app);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.9g\t%.9g", row.hoverlux, row.limit);
    out << clean(row.area) << '\t' << clean(row.subject) << '\t' << numbers << '\t' << unitName(row.unit)
        << '\t' << clean(row.aim) << '\t' << clean(row.note) << '\n';
    // A file that could not be opened is caught here too, as the stream stays failed through the
    // writes.
    if (!out)
        throw std::runtime_error("cannot write the table file " + tableFile);
}

std::vector<Row> read(const std::string &tableFile)
{
    std::ifstream in(tableFile);
    if (!in)
        throw std::runtime_error("cannot read the table file " + tableFile);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        // getline yields no field after a final tab, so a row with an empty note gives six fields.
        // Padding to seven keeps the indexes below valid.
        fields.resize(7);
        Row row;
        row.area = fields[0];
        row.subject = fields[1];
        row.hoverlux = std::strtod(fields[2].c_str(), nullptr);
        row.limit = std::strtod(fields[3].c_str(), nullptr);
        row.unit = fields[4] == "B" ? Unit::Bytes : fields[4] == "Ir" ? Unit::Instructions : Unit::Seconds;
        row.aim = fields[5];
        row.note = fields[6];
        rows.push_back(row);
    }
    return rows;
}

std::string format(double value, Unit unit)
{
    char text[64];
    // The size without its sign picks the scale, so negative values scale alike: 2500000 gives
    // "2.5 M instr.", 40000 gives "40 k instr.".
    if (unit == Unit::Instructions) {
        if (std::fabs(value) >= 1e6)
            std::snprintf(text, sizeof text, "%.1f M instr.", value / 1e6);
        else
            std::snprintf(text, sizeof text, "%.0f k instr.", value / 1e3);
        return text;
    }
    if (unit == Unit::Bytes) {
        const double magnitude = std::fabs(value);
        if (magnitude >= 1024.0 * 1024.0)
            std::snprintf(text, sizeof text, "%.1f MiB", value / (1024.0 * 1024.0));
        else
            std::snprintf(text, sizeof text, "%.0f KiB", value / 1024.0);
        return text;
    }
    const double magnitude = std::fabs(value);
    // For example, 0.0123 falls in the middle range and gives "12.30 ms".
    if (magnitude >= 1.0)
        std::snprintf(text, sizeof text, "%.2f s", value);
    else if (magnitude >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", value * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f µs", value * 1e6);
    return text;
}

// Takes a copy because it sorts. An even count averages the middle two: 3, 1, 10, 2 gives 2.5. No
// values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace BenchTable
