#include "GraphicalSession.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;
// The platform asked for with -platform or QT_QPA_PLATFORM, if any.
QByteArray requestedPlatform;

// What Qt said while its platform started: told once the start succeeds,
// dropped when it fails, since the program's own message says it all.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;

// The platform plugins a Debian package of its own brings, with the names
// the user knows them by.
struct PlatformPackage
{
    const char *plugin;
    const char *platform;
    const char *package;
};
constexpr PlatformPackage platformPackages[] = {
    { "wayland", "the Qt Wayland platform", "qt6-wayland" },
    { "wayland-egl", "the Qt Wayland platform", "qt6-wayland" },
    { "xcb", "the Qt X11 platform", "libqt6gui6" },
    { "eglfs", "the Qt EGLFS platform", "libqt6opengl6" },
    { "vnc", "the Qt VNC platform", "qt6-qpa-plugins" },
};

// The plugins Qt looked for and did not find, in the order it tried them.
QList<QByteArray> missingPlugins()
{
    static const QRegularExpression notFound(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]+)\""));
    QList<QByteArray> missing;
    for (const HeldMessage &held : std::as_const(heldMessages)) {
        if (const QRegularExpressionMatch match = notFound.match(held.text); match.hasMatch())
            missing.append(match.captured(1).toLocal8Bit());
    }
    return missing;
}

QByteArray whyNoneOpened()
{
    for (const QByteArray &plugin : missingPlugins()) {
        for (const PlatformPackage &known : platformPackages) {
            if (plugin == known.plugin)
                return QByteArray(": ") + known.platform + " (Debian package " + known.package
                    + ") is not installed";
        }
    }
    if (!requestedPlatform.isEmpty())
        return " (the platform \"" + requestedPlatform + "\" could not be started)";
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return {};
}

void sayWhatIsMissing(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        heldMessages.append({ type, QByteArray(context.category), message });
        return;
    }
    std::fprintf(stderr,
        "hoverlux: Hoverlux needs a graphical session, and none could be opened%s.\n"
        "Start it from a desktop session (X11 or Wayland).\n",
        whyNoneOpened().constData());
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
    // The start succeeded: what Qt said on the way is worth seeing as usual.
    for (const HeldMessage &held : std::as_const(heldMessages)) {
        const QByteArray category = held.category.isEmpty() ? QByteArray("default") : held.category;
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
}
