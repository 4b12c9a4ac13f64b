#include "Application.h"
#include "CommandLine.h"
#include "GraphicalSession.h"
#include "ProCtrls.h"
#include "Unit1.h"
#include "Windows.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <optional>

namespace {

// Reads the command line without a window system; returns the exit code when
// the program ends here, or -1 when it goes on to start.
int readCommandLine(int argc, char *argv[])
{
    // With nothing to read, start-up pays for no second application object.
    if (argc <= 1)
        return -1;
    int probeArgc = argc;
    QCoreApplication probe(probeArgc, argv);
    const CommandLine::Outcome outcome = CommandLine::read(QCoreApplication::arguments());
    switch (outcome.action) {
    case CommandLine::Action::Run:
        return -1;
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
    if (const int exitCode = readCommandLine(argc, argv); exitCode >= 0)
        return exitCode;

    std::optional<GraphicalSessionGuard> sessionGuard(std::in_place, argc, argv);
    QApplication app(argc, argv);
    sessionGuard.reset();
    // The caption label's unit installs its cursors before any window exists.
    ProCtrls::installCursors();

    Hoverlux::Application::initialize();
    Hoverlux::Application::quitOnTerminationSignals();

    int exitCode = 0;
    try {
        Windows::createWindows();
        Form1->show();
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
