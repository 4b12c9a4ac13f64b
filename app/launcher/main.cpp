#include "CommandLine.h"
#include "ProjectCommands.h"
#include "WindowProgram.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// Reads the command line without a window system; returns the exit code when
// the program ends here, or -1 when it goes on to start (with the project to
// open, if one was named). Project commands run here, needing no display.
int readCommandLine(int argc, char *argv[], QString &projectPath)
{
    // With nothing to read, start-up pays for no second application object.
    if (argc <= 1)
        return -1;
    int probeArgc = argc;
    QCoreApplication probe(probeArgc, argv);
    const CommandLine::Outcome outcome = CommandLine::read(QCoreApplication::arguments());
    switch (outcome.action) {
    case CommandLine::Action::Run:
        projectPath = outcome.projectPath;
        return -1;
    case CommandLine::Action::Export:
        return Hoverlux::exportProject(outcome.exportFolder, outcome.projectPath, outcome.force, stderr);
    case CommandLine::Action::PrintCode:
        return Hoverlux::printProjectCode(outcome.projectPath, stdout, stderr);
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(outcome.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fputs(outcome.text.toLocal8Bit().constData(), stderr);
        return CommandLine::usageExitCode;
    }
    return -1;
}

// The window module beside the executable's real path, as installed (where
// bin/hoverlux is a link) as in the build tree.
int runWindows(int argc, char *argv[], const QString &projectPath)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "hoverlux: cannot find its own executable: %s\n", std::strerror(errno));
        return 1;
    }
    self[length] = '\0';
    const char *slash = std::strrchr(self, '/');
    const std::string modulePath
        = std::string(self, slash ? slash + 1 - self : 0) + WindowProgram::moduleName;
    void *module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto *entry = module
        ? reinterpret_cast<WindowProgram::Entry *>(::dlsym(module, WindowProgram::entrySymbol))
        : nullptr;
    if (!entry) {
        std::fprintf(stderr, "hoverlux: cannot load its windows: %s\n", ::dlerror());
        return 1;
    }
    // The module stays loaded to the end: its objects' destructors run at exit.
    return entry(argc, argv, projectPath);
}

} // namespace

int main(int argc, char *argv[])
{
    QString projectPath;
    if (const int exitCode = readCommandLine(argc, argv, projectPath); exitCode >= 0)
        return exitCode;
    return runWindows(argc, argv, projectPath);
}
