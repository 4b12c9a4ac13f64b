/*
 * Puts a Qt message handler in place while a guard object lives: a fatal message becomes a short
 * explanation on standard error and exit code 1, and others go on to the handler that was there
 * before. Guard and handler share file-level variables, so one guard may live at a time; a nested
 * one would store sayWhatIsMissing as its own predecessor and call it endlessly.
 */
#include "GraphicalSession.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;
// The platform asked for with -platform or QT_QPA_PLATFORM, if any.
QByteArray requestedPlatform;

void sayWhatIsMissing(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    QByteArray why;
    if (!requestedPlatform.isEmpty())
        why = " (the platform \"" + requestedPlatform + "\" could not be started)";
    else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        why = " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::fprintf(stderr,
        "hoverlux: Hoverlux needs a graphical session, and none could be opened%s.\n"
        "Start it from a desktop session (X11 or Wayland).\n",
        why.constData());
    std::fflush(stderr);
    // Qt is half started: nothing else may run.
    ::_exit(1);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard(int argc, char *argv[])
{
    requestedPlatform = qgetenv("QT_QPA_PLATFORM");
    // The command line overrides the environment, and the last platform option wins. A trailing
    // -platform without a value is passed over, so argv is not read past its end.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc)
            requestedPlatform = argv[i + 1];
        else if (argument.startsWith("-platform=") || argument.startsWith("--platform="))
            requestedPlatform = argument.mid(argument.indexOf('=') + 1);
    }
    previousHandler = qInstallMessageHandler(sayWhatIsMissing);
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(previousHandler);
}
