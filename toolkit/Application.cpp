#include "Application.h"

#include "TForm.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Hoverlux::Application {

namespace {

QPointer<TForm> &mainFormPointer()
{
    static QPointer<TForm> form;
    return form;
}

ErrorSink &errorSink()
{
    static ErrorSink sink;
    return sink;
}

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void initialize()
{
    QApplication::setApplicationName(title());
    QApplication::setApplicationDisplayName(title());
    QApplication::setApplicationVersion(version());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hoverlux.Hoverlux"));

    // The icon theme's pictures, one per size, built into the program.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), { QStringLiteral("org.hoverlux.Hoverlux.png") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

void setMainForm(TForm *form)
{
    if (!mainFormPointer())
        mainFormPointer() = form;
}

TForm *mainForm()
{
    return mainFormPointer();
}

void enableMainForm()
{
    if (TForm *form = mainFormPointer())
        form->setEnabled(true);
}

void showException(const QString &message)
{
    QTimer::singleShot(0, qApp, [message] {
        if (const ErrorSink &sink = errorSink()) {
            sink(message);
            return;
        }
        QMessageBox::critical(QApplication::activeWindow(), title(), message);
    });
}

void setErrorSink(ErrorSink sink)
{
    errorSink() = std::move(sink);
}

void terminate()
{
    QCoreApplication::exit(0);
}

void quitOnTerminationSignals()
{
    if (signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace Hoverlux::Application
