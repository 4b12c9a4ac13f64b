#include "BlockedWindows.h"

#include "TForm.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace Hoverlux {

namespace {

// The shown window of ours that was opened from window and keeps it disabled.
QWidget *openedFrom(const QWidget *window)
{
    if (window->isEnabled())
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *top : windows) {
        if (auto *form = qobject_cast<TForm *>(top); form && form->isVisible() && form->opener() == window)
            return form;
    }
    return nullptr;
}

// The dialog that should have the activation instead of window, if any.
QWidget *blockerOf(QWidget *window)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window && modal->isVisible())
        return modal;
    QWidget *blocker = openedFrom(window);
    // A chain of openers (Generate, then its Settings) ends at the one in use.
    for (QWidget *next = blocker; next; next = openedFrom(next))
        blocker = next;
    return blocker;
}

// How long a Wayland compositor has to act on the dialog's activation before
// the dialog is mapped afresh: a token's round trip and the focus change take
// a few milliseconds.
constexpr int activationGraceMs = 250;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A compositor may turn an activation request into a mere urgency mark (sway
// does by default), which leaves the dialog under the window it blocks, out
// of sight. A compositor puts a window mapped anew on top and, as it comes
// from the client that has the keyboard, gives it the keyboard: the dialog's
// surface is unmapped and mapped again. The widget stays shown throughout,
// and so does a running exec().
void mapAgainIfStillBehind(QWidget *dialog, QWidget *blocked)
{
    QWindow *blockedWindow = blocked->windowHandle();
    QWindow *dialogWindow = dialog->windowHandle();
    if (!blockedWindow || !dialogWindow || QGuiApplication::focusWindow() != blockedWindow)
        return;
    if (QPlatformWindow *platformWindow = dialogWindow->handle()) {
        platformWindow->setVisible(false);
        platformWindow->setVisible(true);
    }
}

class BlockedWindowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        const Qt::WindowType type = window->windowType();
        if (!window->isWindow() || (type != Qt::Window && type != Qt::Dialog))
            return false;
        if (QWidget *blocker = blockerOf(window)) {
            // After the activation has been delivered, so that ours is the last.
            QTimer::singleShot(0, blocker, [dialog = QPointer<QWidget>(blocker)] {
                if (!dialog || !dialog->isVisible())
                    return;
                dialog->raise();
                dialog->activateWindow();
            });
            if (onWayland()) {
                QTimer::singleShot(activationGraceMs, blocker,
                    [dialog = QPointer<QWidget>(blocker), blocked = QPointer<QWidget>(window)] {
                        if (dialog && blocked && dialog->isVisible() && blockerOf(blocked) == dialog)
                            mapAgainIfStillBehind(dialog, blocked);
                    });
            }
        }
        return false;
    }
};

} // namespace

void keepDialogsAboveBlockedWindows()
{
    static BlockedWindowWatcher *watcher = [] {
        auto *created = new BlockedWindowWatcher(qApp);
        qApp->installEventFilter(created);
        return created;
    }();
    Q_UNUSED(watcher);
}

} // namespace Hoverlux
