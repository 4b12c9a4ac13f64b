#include "Application.h"
#include "Dialogs.h"
#include "ExportWriter.h"
#include "FileSrc.h"
#include "GraphicalSession.h"
#include "Unit1.h"
#include "WaylandBuffers.h"
#include "WindowProgram.h"
#include "Windows.h"

#include <QApplication>
#include <QMessageBox>

#include <optional>
#include <sys/resource.h>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) int hoverluxRunWindows(
    int argc, char *argv[], const QString &projectPath)
{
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

static_assert(std::is_same_v<decltype(hoverluxRunWindows), WindowProgram::Entry>);
