// Rebuilding a rollover from a project on the command line, as a build rule
// runs it, against the time the window takes to start. Hoverlux's side is the
// whole process of `hoverlux --export FOLDER --force PROJECT` with no display
// of any kind; the limit is the whole process of the same program started
// offscreen up to its first frame (the first-paint plugin ends it there).
// The two take turns, run for run.

#include "BenchTable.h"
#include "InTurns.h"
#include "Spawn.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Times pairs of child processes and turns each pair into a table row of two medians. main lays
// out a temporary folder with two sample pictures and a project file, wraps runProcess in small
// callables and hands these in pairs to InTurns::measure. The first comparison is made on every
// run; the other two need the paths of their limit programs. The rows are collected and written at
// the end, so a failure in a late comparison leaves no row of an earlier one in the table.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Finds the first argument that begins with --name= and returns what follows, so --cp=/bin/cp
// gives /bin/cp. An absent option and one with nothing after the sign both give an empty string,
// which main treats as not given.
std::string option(int argc, char **argv, const std::string &name)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    }
    return {};
}

// Copies this process's environment without the display, Qt plugin and folder entries, then
// appends what the caller adds. The old entries go first because a name that stood there twice
// would leave open which value counts.
std::vector<std::string> environmentWith(const std::vector<std::string> &added)
{
    // The equals sign belongs to each name: the comparison covers just the name's length, so
    // without it an entry whose name merely begins the same way would go too.
    static const char *const dropped[] = { "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=",
        "QT_QPA_GENERIC_PLUGINS=", "TMPDIR=", "XDG_RUNTIME_DIR=" };
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        bool drop = false;
        for (const char *name : dropped)
            drop = drop || std::strncmp(*entry, name, std::strlen(name)) == 0;
        if (!drop)
            environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

// The seconds from the process's start to its end; throws when it fails.
double runProcess(const std::vector<std::string> &arguments, std::vector<std::string> environment)
{
    // The clock is read before the spawn, so creating the process and loading the program count;
    // building the environment is done by the caller and does not.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn::start(arguments, std::move(environment));
    int status = 0;
    // A signal can interrupt waitpid before the child has ended. The wait is repeated for that
    // case alone; another error is thrown.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed");
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string table = BenchTable::takeTableArgument(argc, argv);
    const std::string hoverlux = option(argc, argv, "hoverlux");
    const std::string plugins = option(argc, argv, "plugins");
    const std::string qtpaths = option(argc, argv, "qtpaths");
    const std::string cp = option(argc, argv, "cp");
    const std::string sync = option(argc, argv, "sync");
    if (hoverlux.empty() || plugins.empty()) {
        std::fprintf(stderr,
            "usage: bench_projectexport --hoverlux=PATH --plugins=DIR [--qtpaths=PATH] [--cp=PATH "
            "--sync=PATH] "
            "[--table=FILE]\n");
        return 2;
    }
    try {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hoverlux-bench-project-XXXXXX";
        // mkdtemp replaces the six X characters in the string itself, so pattern holds the real
        // path afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        const fs::path root = pattern;
        fs::create_directories(root / "tmp");
        fs::create_directory(root / "runtime");
        // XDG_RUNTIME_DIR is meant to be open to its owner alone, and Qt checks the permissions of
        // the folder it is given.
        fs::permissions(root / "runtime", fs::perms::owner_all);
        const fs::path samples = fs::path(hoverlux).parent_path() / "samples";
        fs::copy_file(samples / "s1down.gif", root / "off.gif");
        fs::copy_file(samples / "s1up.gif", root / "over.gif");
        const fs::path project = root / "button.hoverlux";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a process reads it. The pictures are named without a folder and lie
        // beside the project in root.
        std::ofstream(project) << R"({"format": "hoverlux-project", "version": 1, "imageName": "Button",
 "primaryPicture": "off.gif", "secondaryPicture": "over.gif", "onClickPicture": null,
 "useSecondaryPicture": true, "useOnClickPicture": false, "linkToUrl": true, "url": "https://example.org/",
 "linkTarget": "_self", "horizontalSpace": "0", "verticalSpace": "0", "border": "0", "alignment": "",
 "useAltText": false, "altText": ""})";

        const std::string temp = "TMPDIR=" + (root / "tmp").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + (root / "runtime").string();
        // Each call exports into the same out folder. The warm-up turns have filled it before the
        // measured runs begin, so those find an earlier export there.
        const auto exportRun = [&] {
            return runProcess({ hoverlux, "--export", (root / "out").string(), "--force", project.string() },
                environmentWith({ temp, runtime }));
        };
        // The part after the colon hands the plugin the path of its report, which is kept inside
        // root and goes with it.
        const auto windowRun = [&] {
            return runProcess({ hoverlux },
                environmentWith({ temp, runtime, "QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" + plugins,
                    "QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:" + (root / "firstpaint.txt").string() }));
        };
        for (int i = 0; i < 3; ++i) {
            exportRun();
            windowRun();
        }
        // With an odd number of runs one value lies in the middle: the 21st of 41 once sorted.
        constexpr int runs = 41;
        const InTurns::Times times = InTurns::measure(runs, exportRun, windowRun);
        // The aim is text about the ratio of the first median to the second: 0.06 s against 0.20 s
        // is 0.30 and meets <= 0.50. Nothing here enforces it.
        std::vector<BenchTable::Row> rows { { "Project export", "--export, no display: whole process",
            times.firstMedian(), times.secondMedian(), BenchTable::Unit::Seconds, "<= 0.50",
            "limit: the window started offscreen to its first frame; median of " + std::to_string(runs)
                + " runs" } };

        // --print-code against a program that links Qt Core alone and binds at start too.
        if (!qtpaths.empty()) {
            const auto printRun = [&] {
                return runProcess(
                    { hoverlux, "--print-code", project.string() }, environmentWith({ temp, runtime }));
            };
            const auto qtpathsRun = [&] { return runProcess({ qtpaths, "--version" }, environmentWith({})); };
            for (int i = 0; i < 3; ++i) {
                printRun();
                qtpathsRun();
            }
            const InTurns::Times printTimes = InTurns::measure(runs, printRun, qtpathsRun);
            rows.push_back({ "Project export", "--print-code, no display: whole process",
                printTimes.firstMedian(), printTimes.secondMedian(), BenchTable::Unit::Seconds, "<= 1.3",
                "limit: qtpaths6 --version; median of " + std::to_string(runs) + " runs" });
        }

        // A build rule run again over an export that is up to date: three pictures of 50 MB,
        // against cp of the same files and a sync of the copies.
        if (!cp.empty() && !sync.empty()) {
            const fs::path big = root / "big";
            fs::create_directories(big / "copies");
            std::vector<std::string> files;
            for (const char *name : { "off.gif", "over.gif", "down.gif" }) {
                // 50 * 1024 * 1024 is 52,428,800 bytes, a multiple of 8, so the loop below fills
                // the string to its last byte in 6,553,600 steps.
                std::string bytes(50 * 1024 * 1024, '\0');
                std::uint64_t state = std::hash<std::string> {}(name);
                for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
                    // The unsigned product and sum wrap modulo 2 to the 64th, which is well
                    // defined; each value is derived from the one before.
                    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                    std::memcpy(bytes.data() + i, &state, 8);
                }
                // A GIF's header, so that the export takes it for a picture.
                std::memcpy(bytes.data(), "GIF89a\x10\0\x10\0", 10);
                std::ofstream(big / name, std::ios::binary)
                    .write(bytes.data(), std::streamsize(bytes.size()));
                files.push_back((big / name).string());
            }
            const fs::path bigProject = big / "big.hoverlux";
            std::ofstream(bigProject) << R"({"format": "hoverlux-project", "version": 1, "imageName": "Big",
 "primaryPicture": "off.gif", "secondaryPicture": "over.gif", "onClickPicture": "down.gif",
 "useSecondaryPicture": true, "useOnClickPicture": true, "linkToUrl": true, "url": "https://example.org/",
 "linkTarget": "_self", "horizontalSpace": "0", "verticalSpace": "0", "border": "0", "alignment": "",
 "useAltText": false, "altText": ""})";
            const std::string site = (big / "site").string();
            const auto upToDateRun = [&] {
                return runProcess({ hoverlux, "--export", site, "--force", bigProject.string() },
                    environmentWith({ temp, runtime }));
            };
            // This run creates the export, so that the runs after it find everything in place and
            // cp has its source files.
            upToDateRun();
            // The same bytes as the export holds: the script, the pictures and the page.
            std::vector<std::string> exported;
            for (const char *name : { "yourscript.js", "off.gif", "over.gif", "down.gif", "rollover.html" })
                exported.push_back(site + "/" + name);
            // The paths the copies will have. sync is given them by name and then writes out those
            // files instead of the whole system's buffers.
            std::vector<std::string> copies;
            for (const std::string &file : exported)
                copies.push_back((big / "copies" / fs::path(file).filename()).string());
            const auto cpRun = [&] {
                // Without this option cp may share the blocks of the source on file systems that
                // allow it, and the data itself would not be copied.
                std::vector<std::string> copy { cp, "--reflink=never" };
                copy.insert(copy.end(), exported.begin(), exported.end());
                copy.push_back((big / "copies").string());
                std::vector<std::string> synced { sync };
                synced.insert(synced.end(), copies.begin(), copies.end());
                return runProcess(copy, environmentWith({})) + runProcess(synced, environmentWith({}));
            };
            for (int i = 0; i < 2; ++i) {
                upToDateRun();
                cpRun();
            }
            constexpr int bigRuns = 11;
            const InTurns::Times bigTimes = InTurns::measure(bigRuns, upToDateRun, cpRun);
            rows.push_back({ "Project export", "--export --force, up to date, 3 pictures of 50 MB",
                bigTimes.firstMedian(), bigTimes.secondMedian(), BenchTable::Unit::Seconds, "<= 0.3",
                "limit: cp of the same files, then sync of the copies; median of " + std::to_string(bigRuns)
                    + " runs" });
        }
        fs::remove_all(root);
        // Without --table the figures are still printed, and nothing is appended.
        for (const BenchTable::Row &row : rows) {
            if (!table.empty())
                BenchTable::append(table, row);
            std::printf("%s: %s against %s\n", row.subject.c_str(),
                BenchTable::format(row.hoverlux, row.unit).c_str(),
                BenchTable::format(row.limit, row.unit).c_str());
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_projectexport: %s\n", error.what());
        return 1;
    }
    return 0;
}
