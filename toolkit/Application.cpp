#include "Application.h"

#include "Dialogs.h"
#include "Pictures.h"
#include "TForm.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>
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

QList<QPointer<TForm>> &formsInUse()
{
    static QList<QPointer<TForm>> forms;
    return forms;
}

bool canOwnBoxes(const QWidget *window)
{
    return window && window->isVisible() && window->isEnabled();
}

ErrorSink &errorSink()
{
    static ErrorSink sink;
    return sink;
}

int signalPipe[2] = { -1, -1 };

// Title bars and task bars draw the icon at 16 and 32 pixels; the larger
// sizes come once the first window is drawn.
constexpr int firstIconSide = 32;

// The icon theme's pictures, one per size in a folder named by the size,
// built into the program; each is read only when the window system asks for
// that size.
void setWindowIconUpTo(int largestSide)
{
    QStringList pictures;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString &size : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A folder not named by a number is left to the drawing's own size.
        if (size.toInt() <= largestSide)
            pictures << folder.filePath(size + QStringLiteral("/org.hoverlux.Hoverlux.png"));
    }
    const QIcon icon = iconOfPictures(pictures, largestSide);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void initialize()
{
    // No display name: Qt would append it to every window title.
    QApplication::setApplicationName(title());
    QApplication::setApplicationVersion(version());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hoverlux.Hoverlux"));

    setWindowIconUpTo(firstIconSide);

    // The windows hide rather than close, so a box would be the "last window".
    QApplication::setQuitOnLastWindowClosed(false);
}

void completeWindowIcon()
{
    setWindowIconUpTo(INT_MAX);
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

void noteFormInUse(TForm *form)
{
    QList<QPointer<TForm>> &forms = formsInUse();
    forms.removeIf([form](const QPointer<TForm> &known) { return !known || known == form; });
    forms.prepend(form);
}

QWidget *currentWindow()
{
    QWidget *active = QApplication::activeWindow();
    if (canOwnBoxes(active) && active->windowType() != Qt::Popup)
        return active;
    for (const QPointer<TForm> &form : std::as_const(formsInUse())) {
        if (canOwnBoxes(form))
            return form;
    }
    return mainForm();
}

void showException(const QString &message)
{
    const QPointer<QWidget> raisedFrom = currentWindow();
    QTimer::singleShot(0, qApp, [message, raisedFrom] {
        if (const ErrorSink &sink = errorSink()) {
            sink(message);
            return;
        }
        // The window may have gone or been disabled since; then the one in
        // use now takes the box.
        QWidget *owner = canOwnBoxes(raisedFrom) ? raisedFrom.data() : currentWindow();
        QMessageBox box(QMessageBox::Critical, title(), message, QMessageBox::Ok);
        fitTitle(box);
        runOwnedBy(box, owner);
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

    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace Hoverlux::Application
