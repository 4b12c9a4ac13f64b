#include "CommandDialogs.h"

#include <QWindow>

namespace Hoverlux {

OpenerDisabled::OpenerDisabled(QWidget *opener)
    : m_opener(opener)
    , m_focus(opener ? opener->window()->focusWidget() : nullptr)
{
    if (m_opener)
        m_opener->setEnabled(false);
}

OpenerDisabled::~OpenerDisabled()
{
    if (!m_opener)
        return;
    m_opener->setEnabled(true);
    // The window manager gives the keyboard to no window when a dialog of a
    // disabled window closes; the window the command came from takes it back.
    QWidget *window = m_opener->window();
    if (!window->isVisible() || !window->isEnabled())
        return;
    window->activateWindow();
    if (m_focus && m_focus->window() == window && m_focus->isEnabled() && m_focus->isVisible())
        m_focus->setFocus(Qt::OtherFocusReason);
}

void keepAboveOpener(QWidget &dialog, QWidget *opener)
{
    if (!opener)
        return;
    QWidget *openerWindow = opener->window();
    openerWindow->winId();
    dialog.winId();
    if (dialog.windowHandle() && openerWindow->windowHandle())
        dialog.windowHandle()->setTransientParent(openerWindow->windowHandle());
}

} // namespace Hoverlux
