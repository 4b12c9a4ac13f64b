#include "Application.h"
#include "ProCtrls.h"
#include "Unit1.h"
#include "Windows.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
