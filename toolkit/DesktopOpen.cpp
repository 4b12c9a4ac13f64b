#include "DesktopOpen.h"

#include "Application.h"
#include "Dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace Hoverlux {

namespace {

DesktopOpener &installedOpener()
{
    static DesktopOpener opener;
    return opener;
}

QUrl urlOf(const QString &name)
{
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
    const auto fail = [window, address](const QString &reason) { tellOpenFailure(window, address, reason); };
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
    process->start();
}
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
