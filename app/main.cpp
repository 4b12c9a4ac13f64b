#include "Application.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "ExportWriter.h"
#include "FileSrc.h"
#include "GraphicalSession.h"
#include "ProjectCommands.h"
#include "Unit1.h"
#include "WaylandBuffers.h"
#include "Windows.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <optional>
#include <sys/resource.h>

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

} // namespace

int main(int argc, char *argv[])
{
    QString projectPath;
    if (const int exitCode = readCommandLine(argc, argv, projectPath); exitCode >= 0)
        return exitCode;

    // Every descriptor the system allows: a flood of connections to the
    // preview server must not leave the window without one.
    if (rlimit files {}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::optional<GraphicalSessionGuard> sessionGuard(std::in_place, argc, argv);
    QApplication app(argc, argv);
    sessionGuard.reset();

    Hoverlux::Application::initialize();
    Hoverlux::Application::quitOnTerminationSignals();

    int exitCode = 0;
    try {
        std::optional<RasterOnlyWayland> rasterOnly(std::in_place);
        Windows::showMainWindow();
        rasterOnly.reset();
        // Once every window exists, after the first frame: the project named
        // on the command line, and what crashed runs left behind.
        Windows::whenStarted([projectPath] {
            if (!projectPath.isEmpty())
                Form1->openProjectFromOutside(projectPath);
            TFileSource::removeStaleTempFiles();
            if (const QString found = Hoverlux::recoverInterruptedExports(); !found.isEmpty())
                Hoverlux::showMessage(Form1, found);
        });
        exitCode = app.exec();
    } catch (const Hoverlux::Exception &error) {
        // Nothing can work without the windows; say why before ending.
        QMessageBox::critical(nullptr, Hoverlux::Application::title(), error.message());
        exitCode = 1;
    }

    // Every window goes, and with it the stored script's temporary file.
    Windows::destroyWindows();
    return exitCode;
}
