#pragma once

#include <QString>
#include <QStringList>

// The program's own command line, read before any window system is needed so
// that --help and --version work without a display.
namespace CommandLine {

// Export and PrintCode work on a project file without a window system.
enum class Action { Run, Help, Version, Refuse, Export, PrintCode };

struct Outcome
{
    Action action = Action::Run;
    // What to print: the help or version on standard output, the reason for
    // refusing on standard error.
    QString text;
    // The project to open (Run, which may have none) or to work on.
    QString projectPath;
    // Export's folder, and whether files already there are replaced.
    QString exportFolder;
    bool force = false;
};

// Exit code for a command line the program refuses, as usual for a usage error.
constexpr int usageExitCode = 2;

// Reads the arguments (the first is the program's name). Qt's own options,
// such as -platform or -style, are let through for QApplication to take.
// Needs a QCoreApplication for the help text.
Outcome read(const QStringList &arguments);

} // namespace CommandLine
