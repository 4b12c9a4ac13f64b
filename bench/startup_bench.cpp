// Start-up of the real program against a bare Qt program, whole processes.
//
// Each run starts the program offscreen with the first-paint plugin loaded
// and a fresh temporary folder, and notes from the parent's clock the moment
// before the process is started, the plugin's moments (toolkit up, first
// window shown, first frame done) and the process's end and peak memory. The
// two programs run in turn so that drift on the machine hits both alike.
//
// With --valgrind (and --annotate, callgrind_annotate's path) it then runs
// each program once under callgrind and counts the instructions spent in the
// pieces of start-up named below: a profile of where the difference lies.
//
//   bench_startup --hoverlux=PATH --bare=PATH --plugins=DIR [--runs=N] [--table=FILE]
//                 [--valgrind=PATH --annotate=PATH]

#include "BenchTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

long long monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample
{
    double toolkit = 0; // seconds from the parent's start of the process
    double shown = 0;
    double painted = 0;
    double whole = 0;
    double peakBytes = 0;
    double firstBuilt = 0;
    // Time to build each window, in the order they were built.
    std::vector<std::pair<std::string, double>> windows;
};

struct Report
{
    std::map<std::string, long long> moments;
    std::string windowClass;
    int width = 0;
    int height = 0;
    std::vector<std::string> widgets; // the inventory's widget lines
    std::string text; // the whole report
    std::vector<std::pair<long long, std::string>> built; // moment, window class
};

struct Program
{
    std::string name;
    std::vector<std::string> arguments; // arguments[0] is the executable
};

class Runner
{
public:
    Runner(const std::string &plugins)
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hoverlux-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error(
                "cannot create a folder for the runs: " + std::string(std::strerror(errno)));
        m_root = pattern;
        m_report = m_root / "firstpaint.txt";
        m_log = m_root / "stderr.txt";
        fs::create_directory(m_root / "runtime");
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        m_plugins = plugins;
    }
    ~Runner()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path root() const { return m_root; }

    Sample run(const Program &program, bool inventory, Report &report, unsigned timeoutSeconds = 60)
    {
        // Every run starts with an empty temporary folder, as on a fresh login.
        const fs::path temp = m_root / "tmp";
        fs::remove_all(temp);
        fs::create_directory(temp);
        fs::remove(m_report);

        std::vector<std::string> environment = childEnvironment(temp, inventory);
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = program.arguments;
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        const long long startedAt = monotonicNanoseconds();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + program.arguments[0] + ": " + std::strerror(spawned));

        int status = 0;
        rusage usage {};
        alarm(timeoutSeconds);
        const pid_t waited = wait4(pid, &status, 0, &usage);
        alarm(0);
        const long long endedAt = monotonicNanoseconds();
        if (waited != pid) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            fail(program, "did not end within " + std::to_string(timeoutSeconds) + " s");
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail(program, "ended with status " + std::to_string(status));

        report = readReport(program);
        Sample sample;
        sample.toolkit = double(report.moments["toolkit"] - startedAt) * 1e-9;
        sample.shown = double(report.moments["shown"] - startedAt) * 1e-9;
        sample.painted = double(report.moments["painted"] - startedAt) * 1e-9;
        sample.whole = double(endedAt - startedAt) * 1e-9;
        sample.peakBytes = double(usage.ru_maxrss) * 1024.0;
        sample.firstBuilt = double(report.built.front().first - startedAt) * 1e-9;
        for (size_t i = 0; i < report.built.size(); ++i) {
            const long long end
                = i + 1 < report.built.size() ? report.built[i + 1].first : report.moments["shown"];
            sample.windows.emplace_back(report.built[i].second, double(end - report.built[i].first) * 1e-9);
        }
        return sample;
    }

private:
    std::vector<std::string> childEnvironment(const fs::path &temp, bool inventory) const
    {
        static const char *const replaced[] = { "QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=",
            "QT_QPA_GENERIC_PLUGINS=", "TMPDIR=", "XDG_RUNTIME_DIR=", "HOVERLUX_FIRSTPAINT_INVENTORY=",
            "QT_DEBUG_PLUGINS=", "QT_LOGGING_RULES=" };
        std::vector<std::string> environment;
        for (char **entry = environ; *entry; ++entry) {
            const bool drop = std::any_of(std::begin(replaced), std::end(replaced),
                [entry](const char *name) { return std::strncmp(*entry, name, std::strlen(name)) == 0; });
            if (!drop)
                environment.emplace_back(*entry);
        }
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("QT_PLUGIN_PATH=" + m_plugins);
        environment.push_back("QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:" + m_report.string());
        environment.push_back("TMPDIR=" + temp.string());
        environment.push_back("XDG_RUNTIME_DIR=" + (m_root / "runtime").string());
        if (inventory)
            environment.push_back("HOVERLUX_FIRSTPAINT_INVENTORY=1");
        return environment;
    }

    Report readReport(const Program &program) const
    {
        std::ifstream in(m_report);
        if (!in)
            fail(program, "painted no window (is the first-paint plugin in " + m_plugins + "?)");
        Report report;
        std::stringstream whole;
        whole << in.rdbuf();
        report.text = whole.str();
        std::istringstream lines(report.text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "menu" || key == "item" || key == "command")
                continue;
            if (key == "window") {
                fields >> report.windowClass >> report.width >> report.height;
            } else if (key == "built") {
                std::string windowClass;
                long long moment = 0;
                fields >> windowClass >> moment;
                report.built.emplace_back(moment, windowClass);
            } else if (key == "widget") {
                report.widgets.push_back(line);
            } else {
                long long moment = 0;
                fields >> moment;
                report.moments[key] = moment;
            }
        }
        if (!report.moments.count("painted") || report.built.empty())
            fail(program, "wrote an incomplete report");
        std::sort(report.built.begin(), report.built.end());
        // The first window built is the main window; anything else painted
        // first (an error box) is no start-up to measure.
        if (report.windowClass != report.built.front().second)
            fail(program,
                "painted " + report.windowClass + " before its main window " + report.built.front().second);
        return report;
    }

    [[noreturn]] void fail(const Program &program, const std::string &what) const
    {
        std::ifstream log(m_log);
        std::stringstream text;
        text << log.rdbuf();
        throw std::runtime_error(program.name + " " + what + "\n" + text.str());
    }

    fs::path m_root;
    fs::path m_report;
    fs::path m_log;
    std::string m_plugins;
};

std::string option(int argc, char **argv, const std::string &name, const std::string &fallback = {})
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    return fallback;
}

void onAlarm(int) { }

// Pieces of start-up, by the function whose inclusive cost stands for them.
struct Piece
{
    const char *label;
    const char *function; // the start of its name in callgrind_annotate's output
};

constexpr Piece profilePieces[] = {
    { "whole process", nullptr },
    { "QApplication", "QApplication::QApplication(" },
    { "font database (fontconfig)", "QFontconfigDatabase::populateFontDatabase(" },
    { "font fallbacks", "QFontconfigDatabase::fallbacksForFamily(" },
    { "cursors", "ProCtrls::installCursors(" },
    { "building the windows", "Windows::createWindows(" },
    { "style sheets: parsing", "QCss::Parser::parse(" },
    { "style sheets: matching rules", "QCss::StyleSelector::styleRulesForNode(" },
    { "pictures (button glyphs)", "Hoverlux::transparentGlyph(" },
    { "stored component data", "Hoverlux::readComponentData(" },
    { "temporary file", "TFileSource::MakeTempName(" },
    { "event loop to first frame", "QApplication::exec(" },
    { "destroying the windows", "Windows::destroyWindows(" },
};

// Inclusive instruction counts of the pieces, from one callgrind run.
std::map<std::string, double> profileOf(
    Runner &runner, const Program &program, const std::string &valgrind, const std::string &annotate)
{
    const fs::path output = runner.root() / ("callgrind." + program.name);
    Program profiled { program.name + " under callgrind",
        { valgrind, "--tool=callgrind", "--callgrind-out-file=" + output.string() } };
    profiled.arguments.insert(profiled.arguments.end(), program.arguments.begin(), program.arguments.end());
    Report ignored;
    runner.run(profiled, false, ignored, 600);

    const std::string command = annotate + " --inclusive=yes --threshold=100 '" + output.string() + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + annotate);
    std::map<std::string, double> costs;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        const size_t digits = line.find_first_not_of(' ');
        const size_t end = line.find(' ', digits);
        if (digits == std::string::npos || end == std::string::npos
            || !std::isdigit(static_cast<unsigned char>(line[digits])))
            continue;
        std::string number = line.substr(digits, end - digits);
        number.erase(std::remove(number.begin(), number.end(), ','), number.end());
        const double cost = std::strtod(number.c_str(), nullptr);
        for (const Piece &piece : profilePieces) {
            const bool matches = piece.function
                ? line.find(std::string(":") + piece.function) != std::string::npos
                : line.find("PROGRAM TOTALS") != std::string::npos;
            // Lines come by falling cost: the first is the outermost call.
            if (matches && !costs.count(piece.label))
                costs[piece.label] = cost;
        }
    }
    pclose(pipe);
    return costs;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    const std::string hoverlux = option(argc, argv, "hoverlux");
    const std::string bare = option(argc, argv, "bare");
    const std::string plugins = option(argc, argv, "plugins");
    const int runs = std::max(1, std::atoi(option(argc, argv, "runs", "41").c_str()));
    const std::string valgrind = option(argc, argv, "valgrind");
    const std::string annotate = option(argc, argv, "annotate");
    if (hoverlux.empty() || bare.empty() || plugins.empty()) {
        std::fprintf(stderr,
            "usage: bench_startup --hoverlux=PATH --bare=PATH --plugins=DIR [--runs=N] "
            "[--table=FILE]\n");
        return 2;
    }
    // An alarm interrupts the wait for a program that hangs.
    struct sigaction action
    {
    };
    action.sa_handler = onAlarm;
    sigaction(SIGALRM, &action, nullptr);

    try {
        Runner runner(plugins);
        const Program real { "hoverlux", { hoverlux } };

        // What the main window holds decides what the bare window holds.
        Report inventory;
        runner.run(real, true, inventory);
        const fs::path layout = runner.root() / "layout.txt";
        std::ofstream(layout) << inventory.text;
        const Program limit { "bare_startup", { bare, layout.string() } };
        std::map<std::string, int> counts;
        for (const std::string &line : inventory.widgets) {
            std::istringstream fields(line);
            std::string key;
            std::string stock;
            std::getline(fields, key, '\t');
            std::getline(fields, stock, '\t');
            ++counts[stock];
        }
        std::string held;
        for (const auto &[stock, count] : counts)
            held += (held.empty() ? "" : ", ") + std::to_string(count) + " " + stock;
        const int widgetCount = int(inventory.widgets.size());
        std::printf("Main window %s, %d x %d, holds %s\n", inventory.windowClass.c_str(), inventory.width,
            inventory.height, held.c_str());

        Report ignored;
        for (int i = 0; i < 3; ++i) {
            runner.run(real, false, ignored);
            runner.run(limit, false, ignored);
        }
        std::vector<Sample> realSamples;
        std::vector<Sample> limitSamples;
        for (int i = 0; i < runs; ++i) {
            if (i % 2 == 0) {
                realSamples.push_back(runner.run(real, false, ignored));
                limitSamples.push_back(runner.run(limit, false, ignored));
            } else {
                limitSamples.push_back(runner.run(limit, false, ignored));
                realSamples.push_back(runner.run(real, false, ignored));
            }
        }

        const auto medianOf = [](const std::vector<Sample> &samples, double Sample::*field) {
            std::vector<double> values;
            for (const Sample &sample : samples)
                values.push_back(sample.*field);
            return BenchTable::median(values);
        };
        const std::string runsNote = "median of " + std::to_string(runs) + " runs";
        const std::string windowNote = std::to_string(widgetCount) + " widgets in the main window";
        const auto windowMedian = [&medianOf](const std::vector<Sample> &samples, size_t index) {
            std::vector<double> values;
            for (const Sample &sample : samples)
                values.push_back(index < sample.windows.size() ? sample.windows[index].second : 0.0);
            return BenchTable::median(values);
        };
        std::vector<double> realFrame;
        std::vector<double> limitFrame;
        std::vector<double> realSetUp;
        std::vector<double> limitSetUp;
        for (const Sample &sample : realSamples) {
            realFrame.push_back(sample.painted - sample.shown);
            realSetUp.push_back(sample.firstBuilt - sample.toolkit);
        }
        for (const Sample &sample : limitSamples) {
            limitFrame.push_back(sample.painted - sample.shown);
            limitSetUp.push_back(sample.firstBuilt - sample.toolkit);
        }

        std::vector<BenchTable::Row> rows = {
            { "Start-up", "process start to first frame", medianOf(realSamples, &Sample::painted),
                medianOf(limitSamples, &Sample::painted), BenchTable::Unit::Seconds, "<= 1.15",
                runsNote + ", " + windowNote },
            { "Start-up", "… exec, linking, QApplication", medianOf(realSamples, &Sample::toolkit),
                medianOf(limitSamples, &Sample::toolkit), BenchTable::Unit::Seconds, "", "" },
            { "Start-up", "… QApplication to the first window", BenchTable::median(realSetUp),
                BenchTable::median(limitSetUp), BenchTable::Unit::Seconds, "", "cursors, application title" },
        };
        const Sample &shape = realSamples.front();
        for (size_t i = 0; i < shape.windows.size(); ++i) {
            // The bare program builds one window: the counterpart of the main window.
            rows.push_back(
                { "Start-up", "… building " + shape.windows[i].first + (i == 0 ? " (shown)" : " (hidden)"),
                    windowMedian(realSamples, i), i == 0 ? windowMedian(limitSamples, 0) : -1.0,
                    BenchTable::Unit::Seconds, "", "" });
        }
        rows.push_back({ "Start-up", "… shown to first frame", BenchTable::median(realFrame),
            BenchTable::median(limitFrame), BenchTable::Unit::Seconds, "", "" });
        rows.push_back(
            { "Start-up", "whole process (start, first frame, exit)", medianOf(realSamples, &Sample::whole),
                medianOf(limitSamples, &Sample::whole), BenchTable::Unit::Seconds, "", runsNote });
        rows.push_back({ "Start-up", "peak memory (max RSS)", medianOf(realSamples, &Sample::peakBytes),
            medianOf(limitSamples, &Sample::peakBytes), BenchTable::Unit::Bytes, "", runsNote });
        for (const BenchTable::Row &row : rows) {
            std::printf("%s: hoverlux %s, bare %s\n", row.subject.c_str(),
                BenchTable::format(row.hoverlux, row.unit).c_str(),
                row.limit >= 0 ? BenchTable::format(row.limit, row.unit).c_str() : "-");
            BenchTable::append(table, row);
        }

        if (!valgrind.empty() && !annotate.empty()) {
            std::printf("Profiling one start-up of each under callgrind...\n");
            const auto realCosts = profileOf(runner, real, valgrind, annotate);
            const auto limitCosts = profileOf(runner, limit, valgrind, annotate);
            for (const Piece &piece : profilePieces) {
                const auto ours = realCosts.find(piece.label);
                const auto theirs = limitCosts.find(piece.label);
                const double realCost = ours == realCosts.end() ? 0 : ours->second;
                const double limitCost = theirs == limitCosts.end() ? -1 : theirs->second;
                std::string note;
                if (piece.function == nullptr)
                    note = "callgrind, one run each";
                else if (ours == realCosts.end())
                    note = std::string(piece.function) + "...) not called";
                BenchTable::append(table,
                    { "Start-up profile", piece.label, realCost, limitCost, BenchTable::Unit::Instructions,
                        "", note });
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
    return 0;
}
