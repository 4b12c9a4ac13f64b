#include "DesktopOpen.h"

#include "Application.h"
#include "Dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

DesktopOpener &installedOpener()
{
    // The one shared slot, returned by reference so that setDesktopOpener can assign to it; it
    // starts empty, which tests as false in desktopOpen.
    static DesktopOpener opener;
    return opener;
}

QUrl urlOf(const QString &name)
{
    // fromLocalFile takes the name as a plain path, so a "#" or "?" in a file name does not start
    // a fragment or a query.
    return isWebAddress(name) ? QUrl(name) : QUrl::fromLocalFile(name);
}

// Tab reaches the box's text and selects the address in it, for Ctrl+C. Qt
// gives text selectable by keyboard only the focus a click gives.
class AddressSelection : public QObject
{
public:
    AddressSelection(QLabel *label, qsizetype addressAt)
        : QObject(label)
        , m_label(label)
        , m_addressAt(int(addressAt))
    {
        label->setFocusPolicy(Qt::StrongFocus);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                m_label->setSelection(m_addressAt, int(m_label->text().size()) - m_addressAt);
        }
        return false;
    }

private:
    QLabel *m_label;
    int m_addressAt;
};

void tellOpenFailure(QWidget *window, const QString &address, const QString &reason)
{
    const QString text
        = QStringLiteral("The page could not be opened: %1.\n\nOpen it in a web browser yourself:\n\n%2")
              .arg(reason, address);
    QMessageBox box(QMessageBox::Warning, Application::title(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setObjectName(QStringLiteral("openFailure"));
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        new AddressSelection(label, text.size() - address.size());
    // OK keeps the first focus; the text comes after it.
    box.button(QMessageBox::Ok)->setFocus();
    fitTitle(box);
    runOwnedBy(box, window);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// How long an opener has to say that it could not start the browser. Without
// a full desktop, xdg-open runs the browser itself and ends only with it: what
// it says after this is the browser's ending, not whether the page opened.
constexpr int launchMilliseconds = 5000;

// Qt starts xdg-open detached and calls that success; run here, its exit
// status says whether the desktop found a program for the page.
void runXdgOpen(const QString &program, const QUrl &url, QWidget *owner)
{
    const QPointer<QWidget> window = owner ? owner->window() : nullptr;
    const QString address = url.toString();
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({ url.toString(QUrl::FullyEncoded) });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto *launch = new QTimer(process);
    launch->setSingleShot(true);
    const auto fail = [window, address, launch](const QString &reason) {
        if (launch->isActive())
            tellOpenFailure(window, address, reason);
    };
    QObject::connect(
        process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status != QProcess::NormalExit)
                fail(QStringLiteral("the desktop's opener (xdg-open) stopped unexpectedly"));
            else if (code != 0)
                fail(QStringLiteral("the desktop's opener (xdg-open) ended with status %1").arg(code));
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            fail(QStringLiteral("the desktop's opener (xdg-open) could not be started: %1")
                     .arg(process->errorString()));
        });
    launch->start(launchMilliseconds);
    process->start();
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

bool portalRunning()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(portalService).value();
}

// One request to the portal's OpenURI: its Response says whether the page was
// handed to a program. The portal answers once that program is started, never
// when it ends, so its verdict counts whenever it comes.
class PortalRequest : public QObject
{
    Q_OBJECT

public:
    PortalRequest(QWidget *window, const QString &address)
        : QObject(QCoreApplication::instance())
        , m_window(window)
        , m_address(address)
    { }

    void send(const QUrl &url)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The request's path is known before the call, so that its answer
        // cannot come before we listen for it.
        const QString token = QStringLiteral("hoverlux%1").arg(QRandomGenerator::global()->generate());
        QString sender = bus.baseService().mid(1);
        sender.replace(u'.', u'_');
        listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

        QDBusMessage call;
        const QVariantMap options { { QStringLiteral("handle_token"), token } };
        if (url.isLocalFile()) {
            const int fd = ::open(QFile::encodeName(url.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                finish(QStringLiteral("it cannot be read (%1)").arg(qt_error_string(errno)));
                return;
            }
            call = QDBusMessage::createMethodCall(portalService,
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
            call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
            ::close(fd);
        } else {
            call = QDBusMessage::createMethodCall(portalService,
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
            call << QString() << url.toString(QUrl::FullyEncoded) << options;
        }
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answered) {
            answered->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *answered;
            if (reply.isError()) {
                finish(QStringLiteral("the desktop portal refused it (%1)").arg(reply.error().message()));
                return;
            }
            // An older portal names a path of its own.
            if (const QString path = reply.value().path(); path != m_path) {
                QDBusConnection::sessionBus().disconnect(portalService, m_path,
                    QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                    SLOT(respond(uint, QVariantMap)));
                listen(path);
            }
        });
    }

private Q_SLOTS:
    void respond(uint response, const QVariantMap &)
    {
        // 1: the user closed the portal's choice of program.
        if (response == 0 || response == 1)
            finish({});
        else
            finish(QStringLiteral("the desktop portal found no program that could open it"));
    }

private:
    void listen(const QString &path)
    {
        m_path = path;
        QDBusConnection::sessionBus().connect(portalService, path,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
            SLOT(respond(uint, QVariantMap)));
    }

    void finish(const QString &failure)
    {
        QDBusConnection::sessionBus().disconnect(portalService, m_path,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
            SLOT(respond(uint, QVariantMap)));
        deleteLater();
        if (!failure.isEmpty())
            tellOpenFailure(m_window, m_address, failure);
    }

    QPointer<QWidget> m_window;
    QString m_address;
    QString m_path;
};
#endif

} // namespace

bool isWebAddress(const QString &name)
{
    // A scheme of two or more letters followed by a colon: "https:", "mailto:".
    // One letter would be a drive, which this platform does not have, but is
    // still better read as a file.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

QString browserAddress(const QString &name)
{
    return urlOf(name).toString();
}

void desktopOpen(const QString &name, QWidget *owner)
{
    if (const DesktopOpener &opener = installedOpener()) {
        opener(name);
        return;
    }
    const QUrl url = urlOf(name);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (portalRunning()) {
        (new PortalRequest(owner ? owner->window() : nullptr, url.toString()))->send(url);
        return;
    }
    if (const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        !xdgOpen.isEmpty()) {
        runXdgOpen(xdgOpen, url, owner);
        return;
    }
#endif
    // Without xdg-open Qt tries the desktop's other openers.
    if (!QDesktopServices::openUrl(url)) {
        tellOpenFailure(owner ? owner->window() : nullptr, browserAddress(name),
            QStringLiteral("the desktop has no program to open it (xdg-open is not installed)"));
    }
}

void setDesktopOpener(DesktopOpener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace Hoverlux

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "DesktopOpen.moc"
#endif
