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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Times two uses of one executable, each as a whole process, prints the two medians and adds a row
// to a table file when one is named. main prepares a private folder with two pictures and a
// project, then hands two closures to InTurns::measure; both go through runProcess with an
// environment from environmentWith. The folder must be complete before the first run and may go
// only after the last, since the runs read from it and write to it. A run that fails throws, and
// the benchmark ends with exit code 1 instead of a figure.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Takes the first argument of the form --name=value. An absent option and an empty one such as
// --plugins= both give an empty string, which main treats alike as a usage error.
std::string option(int argc, char **argv, const std::string &name)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    }
    return {};
}

// Removal comes before adding because TMPDIR can stand in both sets: two TMPDIR entries in one
// block would leave it to the reader's getenv which of them counts.
std::vector<std::string> environmentWith(const std::vector<std::string> &added)
{
    // The "=" belongs to each name, so the prefix test drops DISPLAY=:0 but would keep
    // DISPLAY_NAME=x.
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
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn::start(arguments, std::move(environment));
    int status = 0;
    // A signal may interrupt the wait while the child still runs; only that case, EINTR, waits
    // again.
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
    if (hoverlux.empty() || plugins.empty()) {
        std::fprintf(stderr, "usage: bench_projectexport --hoverlux=PATH --plugins=DIR [--table=FILE]\n");
        return 2;
    }
    try {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hoverlux-bench-project-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so pattern is the folder's real path
        // from here on.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        const fs::path root = pattern;
        fs::create_directories(root / "tmp");
        fs::create_directory(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        const fs::path samples = fs::path(hoverlux).parent_path() / "samples";
        // The copies take the names that the project's primaryPicture and secondaryPicture give.
        fs::copy_file(samples / "s1down.gif", root / "off.gif");
        fs::copy_file(samples / "s1up.gif", root / "over.gif");
        const fs::path project = root / "button.hoverlux";
        // The stream is a temporary: it closes at the end of this statement, so the project is
        // fully on disk before a process opens it.
        std::ofstream(project) << R"({"format": "hoverlux-project", "version": 1, "imageName": "Button",
 "primaryPicture": "off.gif", "secondaryPicture": "over.gif", "onClickPicture": null,
 "useSecondaryPicture": true, "useOnClickPicture": false, "linkToUrl": true, "url": "https://example.org/",
 "linkTarget": "_self", "horizontalSpace": "0", "verticalSpace": "0", "border": "0", "alignment": "",
 "useAltText": false, "altText": ""})";

        const std::string temp = "TMPDIR=" + (root / "tmp").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + (root / "runtime").string();
        const auto exportRun = [&] {
            // The same out folder serves each export, so from the second run on the target is
            // already there.
            return runProcess({ hoverlux, "--export", (root / "out").string(), "--force", project.string() },
                environmentWith({ temp, runtime }));
        };
        const auto windowRun = [&] {
            return runProcess({ hoverlux },
                environmentWith({ temp, runtime, "QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" + plugins,
                    "QT_QPA_GENERIC_PLUGINS=hoverluxfirstpaint:" + (root / "firstpaint.txt").string() }));
        };
        // Three untimed rounds fill the disk caches first, so that the measured runs don't include
        // cold reads of the program and its libraries.
        for (int i = 0; i < 3; ++i) {
            exportRun();
            windowRun();
        }
        constexpr int runs = 41;
        // The order of the closures decides the columns: exportRun is first, so firstMedian() is
        // Hoverlux's figure and secondMedian() the limit.
        const InTurns::Times times = InTurns::measure(runs, exportRun, windowRun);
        fs::remove_all(root);
        const BenchTable::Row row { "Project export", "--export, no display: whole process", times.firstMedian(),
            times.secondMedian(), BenchTable::Unit::Seconds, "<= 0.50",
            "limit: the window started offscreen to its first frame; median of " + std::to_string(runs) + " runs" };
        if (!table.empty())
            BenchTable::append(table, row);
        std::printf("%s: %s against %s\n", row.subject.c_str(), BenchTable::format(row.hoverlux, row.unit).c_str(),
            BenchTable::format(row.limit, row.unit).c_str());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_projectexport: %s\n", error.what());
        return 1;
    }
    return 0;
}
