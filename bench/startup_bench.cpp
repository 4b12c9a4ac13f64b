// Start-up of the real program against a bare Qt program, whole processes.
//
// Each run starts the program with the first-paint plugin loaded and a fresh
// temporary folder, and notes from the parent's clock the moment before the
// process is started, the plugin's moments (toolkit up, first window shown,
// first frame done) and the process's end and peak memory. The two programs
// run in turn so that drift on the machine hits both alike. The runs are
// made offscreen and, with --xvfb and --wm, once more on an X server of the
// benchmark's own (Xvfb, the display number the first free one from
// --display) with a window manager, where the first frame comes only once
// the window manager has mapped the window. There, with --probe, the shared
// start-up probe (an observer of the X server, run with its own bare program)
// also measures its alternating pairs.
//
// With --valgrind (and --annotate, callgrind_annotate's path) it then runs
// each program once under callgrind and counts the instructions spent in the
// pieces of start-up named below: a profile of where the difference lies.
//
//   bench_startup --hoverlux=PATH --bare=PATH --plugins=DIR [--runs=N] [--table=FILE]
//                 [--xvfb=PATH --wm=PATH [--xprop=PATH] [--display=N]
//                  [--probe=PATH --probe-bare=PATH [--probe-pairs=N]]]
//                 [--valgrind=PATH --annotate=PATH]

#include "BenchTable.h"
#include "Spawn.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Compares the start of two programs by running both through one Runner. The first run of the real
// program yields an inventory of its main window, and that report is the input of the bare
// program, so the order of the two cannot change. runInTurns gathers a Sample per run, rowsOf
// turns samples into medians and table rows, and main adds rows from an X server, a probe and a
// Wayland compositor when it has their paths. The platform set on the Runner is shared state: main
// puts it back to offscreen before those servers go away.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Reads the monotonic clock, which a change of the wall time does not move. Runner::run subtracts
// this value from the moments in the plugin's report, so both sides have to read the same clock. 2
// s and 5 ns give 2000000005.
long long monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// What one run gives, in seconds and bytes. toolkit, shown, painted and firstBuilt count from the
// same start, so the length of a phase is the difference of two of them, as rowsOf works it out.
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

// The first-paint plugin's report as readReport parses it. The moments are raw clock values in
// nanoseconds, not yet relative to the start of the run.
struct Report
{
    std::map<std::string, long long> moments;
    std::string windowClass;
    int width = 0;
    int height = 0;
    std::vector<std::string> widgets; // the inventory's widget lines
    std::string text; // the whole report
    // The moment comes first in the pair, so a plain sort puts the windows in the order they were
    // built.
    std::vector<std::pair<long long, std::string>> built; // moment, window class
};

struct Program
{
    std::string name;
    std::vector<std::string> arguments; // arguments[0] is the executable
};

// The environment without the entries whose names (with "=") are listed.
std::vector<std::string> environmentWithout(std::initializer_list<const char *> names)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const bool drop = std::any_of(names.begin(), names.end(),
            [entry](const char *name) { return std::strncmp(*entry, name, std::strlen(name)) == 0; });
        if (!drop)
            environment.emplace_back(*entry);
    }
    return environment;
}

// Owns a temporary folder and runs programs in it, one at a time, since the report, the log and
// the tmp folder keep the same paths from run to run. The folder goes with the object, so files
// under root() must be used while the Runner lives.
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
        // With an error code remove_all does not throw on a file system error, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path root() const { return m_root; }

    // Later runs use this Qt platform; an X display goes with "xcb".
    void usePlatform(const std::string &platform, const std::string &display = {})
    {
        // Leaving out the display clears the one set before, so switching back to offscreen also
        // takes DISPLAY out of the child's environment.
        m_platform = platform;
        m_display = display;
    }

    // Starts the program, waits for it under an alarm and turns the plugin's report into a Sample.
    // The parsed report also goes back through the reference, since main needs the inventory. A
    // timeout, a failed exit or an incomplete report throws with the text of the program's log.
    Sample run(const Program &program, bool inventory, Report &report, unsigned timeoutSeconds = 60)
    {
        // Every run starts with an empty temporary folder, as on a fresh login.
        const fs::path temp = m_root / "tmp";
        fs::remove_all(temp);
        fs::create_directory(temp);
        // Without this, a program that paints nothing would be credited with the moments of the
        // run before; now readReport finds no file and fails.
        fs::remove(m_report);

        const long long startedAt = monotonicNanoseconds();
        const pid_t pid = Spawn::start(program.arguments, childEnvironment(temp, inventory), m_log.string());

        int status = 0;
        rusage usage {};
        // SIGALRM interrupts wait4, which then returns -1 and not the pid; that is how a hanging
        // program is told from one that ended. alarm(0) calls off the timer once the wait is over.
        alarm(timeoutSeconds);
        const pid_t waited = wait4(pid, &status, 0, &usage);
        alarm(0);
        const long long endedAt = monotonicNanoseconds();
        if (waited != pid) {
            kill(pid, SIGKILL);
            // The killed child still has to be waited for, or it would stay as a zombie.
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
        // Linux gives ru_maxrss in KiB: 51200 becomes 52428800 bytes.
        sample.peakBytes = double(usage.ru_maxrss) * 1024.0;
        sample.firstBuilt = double(report.built.front().first - startedAt) * 1e-9;
        // A window's time runs until the next one's moment, and the last one's until the first
        // window is shown. With windows at 100 ms and 140 ms and shown at 150 ms, they get 40 ms
        // and 10 ms.
        for (size_t i = 0; i < report.built.size(); ++i) {
            const long long end
                = i + 1 < report.built.size() ? report.built[i + 1].first : report.moments["shown"];
            sample.windows.emplace_back(report.built[i].second, double(end - report.built[i].first) * 1e-9);
        }
        return sample;
    }

private:
    // Drops the inherited values of what is set here before adding its own, since with two entries
    // of one name getenv commonly finds the earlier. The Qt debugging variables go too, as extra
    // logging would add to the measured time.
    std::vector<std::string> childEnvironment(const fs::path &temp, bool inventory) const
    {
        std::vector<std::string> environment = environmentWithout({ "QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=",
            "QT_QPA_GENERIC_PLUGINS=", "TMPDIR=", "XDG_RUNTIME_DIR=", "HOVERLUX_FIRSTPAINT_INVENTORY=",
            "QT_DEBUG_PLUGINS=", "QT_LOGGING_RULES=", "DISPLAY=", "WAYLAND_DISPLAY=" });
        environment.push_back("QT_QPA_PLATFORM=" + m_platform);
        if (!m_display.empty())
            environment.push_back("DISPLAY=" + m_display);
        environment.push_back("QT_PLUGIN_PATH=" + m_plugins);
        environment.push_back("QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:" + m_report.string());
        environment.push_back("TMPDIR=" + temp.string());
        environment.push_back("XDG_RUNTIME_DIR=" + (m_root / "runtime").string());
        if (inventory)
            environment.push_back("HOVERLUX_FIRSTPAINT_INVENTORY=1");
        return environment;
    }

    // Reads the report line by line, a key followed by its fields. The keys window, built and
    // widget go to members of their own; another key names a moment, so a line "painted 12345"
    // sets that moment to 12345.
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
            // These keys carry no moment of start-up and would otherwise be stored as one by the
            // last branch.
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
        // After these checks run can take the front of built without looking, and painted is a
        // moment that was really in the report.
        if (!report.moments.count("painted") || report.built.empty())
            fail(program, "wrote an incomplete report");
        // Sorted by moment, as run measures from one entry to the next and the first entry is
        // taken for the main window.
        std::sort(report.built.begin(), report.built.end());
        // The first window built is the main window; anything else painted
        // first (an error box) is no start-up to measure.
        if (report.windowClass != report.built.front().second)
            fail(program,
                "painted " + report.windowClass + " before its main window " + report.built.front().second);
        return report;
    }

    // Appends the child's log to the message, so that the program's own words come with the
    // reason. It has to be called before the next run, which uses the same log path.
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
    std::string m_platform = "offscreen";
    std::string m_display;
};

// Starts a server or window manager with its log sent to /dev/null. The inherited DISPLAY is
// dropped, so a helper has one only when the caller adds it, as XServer does for the window
// manager.
pid_t spawnQuiet(
    const std::vector<std::string> &command, const std::vector<std::string> &extraEnvironment = {})
{
    std::vector<std::string> environment = environmentWithout({ "DISPLAY=" });
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return Spawn::start(command, environment, "/dev/null");
}

// Asks without blocking. A true answer also reaps the child, so it is given once: a second call
// for the same pid finds no such child and returns false.
bool hasEnded(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void sleepMilliseconds(long milliseconds)
{
    const timespec pause { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    nanosleep(&pause, nullptr);
}

// An X server (Xvfb) with a window manager, for as long as the object lives.
class XServer
{
public:
    // Tries up to twenty display numbers from firstDisplay, 90 to 109 by default, then starts the
    // window manager on the one that worked and waits for it, so a caller can open windows as soon
    // as the object exists.
    XServer(const std::string &xvfb, const std::string &wm, const std::string &xprop, int firstDisplay)
    {
        for (int number = firstDisplay; number < firstDisplay + 20 && m_display.empty(); ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // A lock file or a socket marks the number as taken, even if the server that left it
            // is gone; the next number is tried.
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") || fs::exists(socket))
                continue;
            const pid_t server = spawnQuiet(
                { xvfb, ":" + std::to_string(number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
            // Up once its socket is there; a display taken meanwhile ends it.
            for (int wait = 0; wait < 200 && !hasEnded(server); ++wait) {
                if (fs::exists(socket)) {
                    m_server = server;
                    m_display = ":" + std::to_string(number);
                    break;
                }
                // 200 turns of 25 ms give the server about 5 s to appear.
                sleepMilliseconds(25);
            }
            if (m_display.empty())
                stop(server);
        }
        if (m_display.empty())
            throw std::runtime_error(
                "cannot start Xvfb on any display from :" + std::to_string(firstDisplay));
        m_wm = spawnQuiet({ wm }, { "DISPLAY=" + m_display });
        // The window manager is up once it names itself on the root window.
        bool managed = false;
        for (int wait = 0; wait < 200 && !managed && !hasEnded(m_wm); ++wait) {
            // Without xprop the root window cannot be asked, so a wait of one second stands in for
            // the answer.
            if (xprop.empty()) {
                sleepMilliseconds(1000);
                managed = true;
                break;
            }
            // A window manager that follows the common desktop hints sets this property, and xprop
            // then prints a window id; until then its output holds none and the loop asks again.
            const std::string command
                = "DISPLAY=" + m_display + " '" + xprop + "' -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
            if (FILE *pipe = popen(command.c_str(), "r")) {
                char line[256] = {};
                managed = std::fgets(line, sizeof line, pipe) && std::strstr(line, "window id") != nullptr;
                pclose(pipe);
            }
            if (!managed)
                sleepMilliseconds(25);
        }
        // No destructor runs for an object whose constructor throws, so both processes are stopped
        // by hand.
        if (!managed) {
            stop(m_wm);
            stop(m_server);
            throw std::runtime_error(wm + " did not come up on " + m_display);
        }
    }
    ~XServer()
    {
        // The window manager goes first, while its server is still there.
        stop(m_wm);
        stop(m_server);
    }

    const std::string &display() const { return m_display; }

private:
    // A pid of -1 means that nothing was started and is skipped, because kill would take it for
    // every process it may signal. The wait reaps the process, so it is gone when stop returns.
    static void stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::string m_display;
    pid_t m_server = -1;
    pid_t m_wm = -1;
};

// A headless sway in a runtime folder of its own, for as long as the object
// lives. sway refuses to run as root; root runs it in a user namespace of its
// own (unshare), where it is nobody.
class WaylandServer
{
public:
    // Prepares the runtime folder and a one-line configuration, starts sway on them and then
    // watches the folder for the socket, since the number in its name is chosen by sway and not
    // here.
    WaylandServer(const std::string &sway, const std::string &unshare, const fs::path &runtime)
    {
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const fs::path config = runtime / "sway.conf";
        std::ofstream(config) << "output HEADLESS-1 resolution 1280x1024\n";
        std::vector<std::string> command { sway, "-c", config.string() };
        if (geteuid() == 0)
            command.insert(command.begin(), { unshare, "--user" });
        // With these settings sway needs no screen, input device or GPU: pixman draws in software.
        m_server = spawnQuiet(command,
            { "XDG_RUNTIME_DIR=" + runtime.string(), "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                "WLR_RENDERER=pixman" });
        for (int wait = 0; wait < 200 && !hasEnded(m_server) && m_socket.empty(); ++wait) {
            for (const auto &entry : fs::directory_iterator(runtime)) {
                const std::string name = entry.path().filename().string();
                // A lock file beside the socket has a name that begins the same way, hence the
                // test for a socket.
                if (name.rfind("wayland-", 0) == 0 && entry.is_socket())
                    m_socket = entry.path().string();
            }
            sleepMilliseconds(25);
        }
        if (m_socket.empty()) {
            // The destructor does not run after a throw from here, so sway is stopped by hand.
            stop();
            throw std::runtime_error("sway did not start");
        }
        // The socket comes a little before sway answers on it.
        sleepMilliseconds(500);
    }
    ~WaylandServer() { stop(); }
    // A copy would stop the same process a second time when destroyed.
    WaylandServer(const WaylandServer &) = delete;
    WaylandServer &operator=(const WaylandServer &) = delete;

    // An absolute WAYLAND_DISPLAY, good from any runtime folder.
    const std::string &socket() const { return m_socket; }

private:
    void stop()
    {
        if (m_server <= 0)
            return;
        kill(m_server, SIGTERM);
        int status = 0;
        waitpid(m_server, &status, 0);
        m_server = -1;
    }

    std::string m_socket;
    pid_t m_server = -1;
};

// Returns the text after --name= in the first argument that has it, or the fallback when none
// does. An option with nothing after the sign gives an empty string and not the fallback, so
// --runs= does not mean 41.
std::string option(int argc, char **argv, const std::string &name, const std::string &fallback = {})
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    return fallback;
}

// Empty, but it must be installed: the default action of SIGALRM would end the benchmark itself
// instead of interrupting the wait.
void onAlarm(int) { }

// Pieces of start-up, by the function whose inclusive cost stands for them.
struct Piece
{
    // Also the key under which profileOf stores the cost, so two pieces must not share one.
    const char *label;
    const char *function; // the start of its name in callgrind_annotate's output
};

// The costs are inclusive, so pieces overlap where one function is called from another, and they
// need not add up to the whole. Each name ends at its opening bracket, so that a longer function
// name does not match.
constexpr Piece profilePieces[] = {
    { "whole process", nullptr },
    { "QApplication", "QApplication::QApplication(" },
    { "font database (fontconfig)", "QFontconfigDatabase::populateFontDatabase(" },
    { "font fallbacks", "QFontconfigDatabase::fallbacksForFamily(" },
    { "cursors", "ProCtrls::installCursors(" },
    { "building the main window", "TForm1::TForm1(" },
    { "the other windows, after the first frame", "Windows::(anonymous namespace)::createSecondaryWindows(" },
    { "style sheets: parsing", "QCss::Parser::parse(" },
    { "style sheets: matching rules", "QCss::StyleSelector::styleRulesForNode(" },
    { "pictures (button glyphs)", "Hoverlux::transparentGlyph(" },
    { "reading pictures (cursors, glyphs, about box)", "Hoverlux::readPicture(" },
    { "stored component data", "Hoverlux::readComponentData(" },
    { "temporary file", "TFileSource::MakeTempName(" },
    { "event loop: first frame, then the work queued behind it", "QApplication::exec(" },
    { "destroying the windows", "Windows::destroyWindows(" },
};

// Inclusive instruction counts of the pieces, from one callgrind run.
std::map<std::string, double> profileOf(
    Runner &runner, const Program &program, const std::string &valgrind, const std::string &annotate)
{
    // Outside the tmp folder, which run empties; the program's name keeps the two profiles apart.
    const fs::path output = runner.root() / ("callgrind." + program.name);
    // Valgrind becomes the executable and the program follows with its arguments, so that
    // Runner::run can start, watch and check it like the others.
    Program profiled { program.name + " under callgrind",
        { valgrind, "--tool=callgrind", "--callgrind-out-file=" + output.string() } };
    profiled.arguments.insert(profiled.arguments.end(), program.arguments.begin(), program.arguments.end());
    Report ignored;
    // The times are dropped, as a program under callgrind runs many times slower; for the same
    // reason the limit is 600 s and not 60.
    runner.run(profiled, false, ignored, 600);

    // A threshold of 100 keeps the cheap functions in the listing too, where the default would cut
    // it short.
    const std::string command = annotate + " --inclusive=yes --threshold=100 '" + output.string() + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + annotate);
    std::map<std::string, double> costs;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        // Table lines begin with a count after optional spaces; others are passed over. In a line
        // of two spaces, 1,234,567 and a percentage, digits is 2, the cut at the next space leaves
        // 1,234,567, and without its commas that reads as 1234567.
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

// The shared probe's figures, from its own alternating pairs of the program
// and its own bare program on the X server: exec to the main window created,
// mapped and drawn over its whole area, as the server sees it, with peak
// memory and CPU time at that moment.
std::vector<BenchTable::Row> probeRows(const std::string &probe, const std::string &hoverlux,
    const std::string &bare, const std::string &display, const fs::path &runtime, int pairs)
{
    // env clears the variables that would load the first-paint plugin into the probe's programs.
    // The paths stand in single quotes because popen hands the line to a shell.
    const std::string command = "env -u QT_QPA_GENERIC_PLUGINS -u QT_PLUGIN_PATH -u WAYLAND_DISPLAY DISPLAY='"
        + display + "' QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR='" + runtime.string() + "' '" + probe + "' -n "
        + std::to_string(pairs) + " -w 3 -a '" + hoverlux + "' -b '" + bare + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + probe);
    struct Figure
    {
        const char *name; // the start of the probe's line
        const char *subject;
        BenchTable::Unit unit;
        const char *aim;
        // -1 marks a figure not yet seen. A time or a size is not negative, so the check after the
        // reading can tell.
        double hoverlux = -1;
        double bare = -1;
    };
    Figure figures[] = {
        { "painted (whole window drawn)", ": exec to the whole window drawn", BenchTable::Unit::Seconds,
            "<= 1.05" },
        { "main window created", " … main window created", BenchTable::Unit::Seconds, "" },
        { "mapped", " … mapped", BenchTable::Unit::Seconds, "" },
        { "VmHWM at paint (KiB)", ": peak memory at paint (VmHWM)", BenchTable::Unit::Bytes, "<= 1.05" },
        { "CPU time to paint, all threads", ": CPU time to paint, all threads", BenchTable::Unit::Seconds,
            "<= 1.10" },
    };
    int counted = 0;
    int failed = 0;
    double pairwise = 0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        // sscanf leaves both counts alone on a line that does not begin this way, so it can be
        // tried on each line.
        std::sscanf(buffer, "pairs counted %d, failed %d", &counted, &failed);
        if (line.rfind("median of pairwise paint A/B", 0) == 0)
            pairwise = std::strtod(line.c_str() + std::strlen("median of pairwise paint A/B"), nullptr);
        for (Figure &figure : figures) {
            // rfind with position 0 matches at the start of the line alone, which keeps a short
            // name such as mapped from matching inside another line.
            if (line.rfind(figure.name, 0) != 0)
                continue;
            const char *rest = buffer + std::strlen(figure.name);
            double a = 0;
            double b = 0;
            // A line that has the name but not both numbers changes nothing. Times of 80 ms and 64
            // ms are stored as 0.08 s and 0.064 s; sizes in KiB are multiplied by 1024 to give
            // bytes.
            if (figure.unit == BenchTable::Unit::Seconds && std::sscanf(rest, "%lf ms %lf ms", &a, &b) == 2) {
                figure.hoverlux = a * 1e-3;
                figure.bare = b * 1e-3;
            } else if (figure.unit == BenchTable::Unit::Bytes && std::sscanf(rest, "%lf %lf", &a, &b) == 2) {
                figure.hoverlux = a * 1024.0;
                figure.bare = b * 1024.0;
            }
        }
    }
    const int status = pclose(pipe);
    if (status != 0 || counted == 0)
        throw std::runtime_error(probe + " measured no pair (status " + std::to_string(status) + ")");
    std::vector<BenchTable::Row> rows;
    for (const Figure &figure : figures) {
        if (figure.hoverlux < 0)
            throw std::runtime_error(probe + " printed no figure \"" + figure.name + "\"");
        char note[160] = "";
        // The address tells the first figure from the rest, which works because the loop takes
        // references; just the painted row gets the note.
        if (&figure == &figures[0])
            std::snprintf(note, sizeof note,
                "median of %d alternating pairs (%d failed), pairwise ratio %.3f", counted, failed, pairwise);
        rows.push_back({ "Start-up", std::string("X (Xvfb, openbox), shared probe") + figure.subject,
            figure.hoverlux, figure.bare, figure.unit, figure.aim, note });
    }
    return rows;
}

// Both programs, run in turn (the order swapped every other run), after
// three runs of each to warm the caches.
void runInTurns(Runner &runner, const Program &real, const Program &limit, int runs,
    std::vector<Sample> &realSamples, std::vector<Sample> &limitSamples)
{
    Report ignored;
    for (int i = 0; i < 3; ++i) {
        runner.run(real, false, ignored);
        runner.run(limit, false, ignored);
    }
    for (int i = 0; i < runs; ++i) {
        // Even runs start with the real program, odd ones with the limit: of 41 runs, 21 begin
        // with the real one and 20 with the limit.
        if (i % 2 == 0) {
            realSamples.push_back(runner.run(real, false, ignored));
            limitSamples.push_back(runner.run(limit, false, ignored));
        } else {
            limitSamples.push_back(runner.run(limit, false, ignored));
            realSamples.push_back(runner.run(real, false, ignored));
        }
    }
}

// For a plain member of Sample. A member pointer such as &Sample::whole selects this overload over
// the template below, whose part(sample) could not call it.
double medianOf(const std::vector<Sample> &samples, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample &sample : samples)
        values.push_back(sample.*field);
    return BenchTable::median(values);
}

// For a value worked out from a sample. The difference is taken within each run and the median
// after that, which is not the same as the difference of two medians.
template <typename Part> double medianOf(const std::vector<Sample> &samples, Part part)
{
    std::vector<double> values;
    for (const Sample &sample : samples)
        values.push_back(part(sample));
    return BenchTable::median(values);
}

// The rows of one platform's runs.
std::vector<BenchTable::Row> rowsOf(const std::vector<Sample> &realSamples,
    const std::vector<Sample> &limitSamples, const std::string &where, const std::string &aim,
    const std::string &firstNote)
{
    const std::string runsNote = "median of " + std::to_string(realSamples.size()) + " runs";
    // The first row has to stay the time to the first frame, since main takes the front of the X
    // rows to place it near the top.
    std::vector<BenchTable::Row> rows = {
        { "Start-up", where + ": process start to first frame", medianOf(realSamples, &Sample::painted),
            medianOf(limitSamples, &Sample::painted), BenchTable::Unit::Seconds, aim,
            runsNote + (firstNote.empty() ? "" : ", " + firstNote) },
    };
    {
        const auto setUp = [](const Sample &sample) { return sample.firstBuilt - sample.toolkit; };
        const auto frame = [](const Sample &sample) { return sample.painted - sample.shown; };
        rows.push_back(
            { "Start-up", where + " … exec, linking, QApplication", medianOf(realSamples, &Sample::toolkit),
                medianOf(limitSamples, &Sample::toolkit), BenchTable::Unit::Seconds, "", "" });
        rows.push_back(
            { "Start-up", where + " … QApplication to the first window", medianOf(realSamples, setUp),
                medianOf(limitSamples, setUp), BenchTable::Unit::Seconds, "", "application title, window icon" });
        // The first real sample decides which windows get rows, so realSamples must not be empty;
        // main asks for at least one run.
        const Sample &shape = realSamples.front();
        for (size_t i = 0; i < shape.windows.size(); ++i) {
            // A sample with fewer windows counts as 0 instead of being read past its end.
            const auto window = [i](const Sample &sample) {
                return i < sample.windows.size() ? sample.windows[i].second : 0.0;
            };
            // The bare program builds one window: the counterpart of the main window.
            rows.push_back({ "Start-up",
                where + " … building " + shape.windows[i].first + (i == 0 ? " (shown)" : " (hidden)"),
                medianOf(realSamples, window), i == 0 ? medianOf(limitSamples, window) : -1.0,
                BenchTable::Unit::Seconds, "", "" });
        }
        rows.push_back({ "Start-up", where + " … shown to first frame", medianOf(realSamples, frame),
            medianOf(limitSamples, frame), BenchTable::Unit::Seconds, "", "" });
    }
    rows.push_back({ "Start-up", where + ": whole process (start, first frame, exit)",
        medianOf(realSamples, &Sample::whole), medianOf(limitSamples, &Sample::whole),
        BenchTable::Unit::Seconds, "", runsNote });
    rows.push_back({ "Start-up", where + ": peak memory (max RSS)", medianOf(realSamples, &Sample::peakBytes),
        medianOf(limitSamples, &Sample::peakBytes), BenchTable::Unit::Bytes, "", runsNote });
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    const std::string hoverlux = option(argc, argv, "hoverlux");
    const std::string bare = option(argc, argv, "bare");
    const std::string plugins = option(argc, argv, "plugins");
    // atoi gives 0 for text that is no number, and max raises that to one run, which rowsOf needs.
    const int runs = std::max(1, std::atoi(option(argc, argv, "runs", "41").c_str()));
    const std::string valgrind = option(argc, argv, "valgrind");
    const std::string annotate = option(argc, argv, "annotate");
    const std::string xvfb = option(argc, argv, "xvfb");
    const std::string wm = option(argc, argv, "wm");
    const std::string xprop = option(argc, argv, "xprop");
    const std::string sway = option(argc, argv, "sway");
    const std::string unshare = option(argc, argv, "unshare", "/usr/bin/unshare");
    const std::string envProgram = option(argc, argv, "env", "/usr/bin/env");
    const int firstDisplay = std::atoi(option(argc, argv, "display", "90").c_str());
    const std::string probe = option(argc, argv, "probe");
    const std::string probeBare = option(argc, argv, "probe-bare");
    const int probePairs = std::max(1, std::atoi(option(argc, argv, "probe-pairs", "61").c_str()));
    if (hoverlux.empty() || bare.empty() || plugins.empty()) {
        std::fprintf(stderr,
            "usage: bench_startup --hoverlux=PATH --bare=PATH --plugins=DIR [--runs=N] "
            "[--table=FILE] [--xvfb=PATH --wm=PATH [--xprop=PATH] [--display=N] [--sway=PATH] "
            "[--probe=PATH --probe-bare=PATH [--probe-pairs=N]]] "
            "[--valgrind=PATH --annotate=PATH]\n");
        return 2;
    }
    // An alarm interrupts the wait for a program that hangs.
    struct sigaction action
    {
    };
    // The empty braces zero the flags, so SA_RESTART is not set and the wait returns with EINTR
    // instead of being started again.
    action.sa_handler = onAlarm;
    sigaction(SIGALRM, &action, nullptr);

    try {
        Runner runner(plugins);
        const Program real { "hoverlux", { hoverlux } };

        // What the main window holds decides what the bare window holds.
        Report inventory;
        runner.run(real, true, inventory);
        const fs::path layout = runner.root() / "layout.txt";
        // Written beside tmp and not in it, so that it outlives the emptying before each run. The
        // unnamed stream closes at the end of the statement, before the bare program reads the
        // file.
        std::ofstream(layout) << inventory.text;
        const Program limit { "bare_startup", { bare, layout.string() } };
        std::map<std::string, int> counts;
        for (const std::string &line : inventory.widgets) {
            std::istringstream fields(line);
            std::string key;
            std::string stock;
            // The second field between tabs is what gets counted: two lines that share it give a 2
            // before it in the printed list, which the map keeps in order of name.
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
        const std::string windowNote = std::to_string(widgetCount) + " widgets in the main window";

        std::vector<BenchTable::Row> rows;
        {
            std::vector<Sample> realSamples;
            std::vector<Sample> limitSamples;
            runInTurns(runner, real, limit, runs, realSamples, limitSamples);
            rows = rowsOf(realSamples, limitSamples, "offscreen", "<= 1.10", windowNote);
        }
        if (!xvfb.empty() && !wm.empty()) {
            // Lives to the end of this block, so the runs that use its display have to be made
            // inside it.
            const XServer server(xvfb, wm, xprop, firstDisplay);
            std::printf("X server %s with %s\n", server.display().c_str(), fs::path(wm).filename().c_str());
            runner.usePlatform("xcb", server.display());
            std::vector<Sample> realSamples;
            std::vector<Sample> limitSamples;
            runInTurns(runner, real, limit, runs, realSamples, limitSamples);
            runner.usePlatform("offscreen");
            std::vector<BenchTable::Row> sharedRows;
            if (!probe.empty() && !probeBare.empty()) {
                std::printf("Shared probe: %d pairs...\n", probePairs);
                sharedRows = probeRows(
                    probe, hoverlux, probeBare, server.display(), runner.root() / "runtime", probePairs);
            } else {
                std::printf("No shared probe: the start-up probe's folder was not found when configuring\n");
            }
            const std::vector<BenchTable::Row> xRows = rowsOf(realSamples, limitSamples,
                "X (Xvfb, " + fs::path(wm).filename().string() + ")", "<= 1.05", "mapped and painted");
            // The first frame on X beside the offscreen one; the rest at the end.
            rows.insert(rows.begin() + 1, xRows.front());
            rows.insert(rows.begin() + 2, sharedRows.begin(), sharedRows.end());
            rows.insert(rows.end(), xRows.begin() + 1, xRows.end());
            if (!sway.empty()) {
                // The same program on Wayland and on X in turns, X the limit.
                const WaylandServer compositor(sway, unshare, runner.root() / "sway-runtime");
                std::printf("Wayland: headless sway at %s\n", compositor.socket().c_str());
                runner.usePlatform("xcb", server.display());
                // env sets its two variables over the Runner's xcb and then becomes hoverlux under
                // the same pid, so the process waited for is hoverlux itself, with env's own short
                // start included in the time.
                const Program onWayland { "hoverlux on Wayland",
                    { envProgram, "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + compositor.socket(), hoverlux } };
                std::vector<Sample> waylandSamples;
                std::vector<Sample> xSamples;
                runInTurns(runner, onWayland, real, runs, waylandSamples, xSamples);
                runner.usePlatform("offscreen");
                const std::string note = "median of " + std::to_string(runs) + " runs; limit: the same on X";
                rows.push_back({ "Start-up", "Wayland (headless sway) against X: peak memory (max RSS)",
                    medianOf(waylandSamples, &Sample::peakBytes), medianOf(xSamples, &Sample::peakBytes),
                    BenchTable::Unit::Bytes, "<= 1.05", note });
                rows.push_back({ "Start-up", "Wayland (headless sway) against X: process start to first frame",
                    medianOf(waylandSamples, &Sample::painted), medianOf(xSamples, &Sample::painted),
                    BenchTable::Unit::Seconds, "", note });
            } else {
                std::printf("No Wayland: sway is missing\n");
            }
        } else {
            std::printf("No X server: Xvfb or the window manager is missing\n");
        }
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
                // A piece the real program did not reach costs 0 and gets a note. One missing from
                // the bare program becomes -1, the mark for work the limit does not do, which the
                // report prints as a dash.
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
