#include "CommandDialogs.h"

#include "Dialogs.h"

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
    // Nothing gives a disabled window the keyboard back when its dialog
    // closes; the window the command came from takes it.
    giveKeyboardBack(m_opener->window(), m_focus);
}

void keepAboveOpener(QWidget &dialog, QWidget *opener)
{
    if (!opener)
        return;
    QWidget *openerWindow = opener->window();
    // winId() creates the native window, without which windowHandle() may be null.
    openerWindow->winId();
    dialog.winId();
    if (dialog.windowHandle() && openerWindow->windowHandle())
        dialog.windowHandle()->setTransientParent(openerWindow->windowHandle());
}

} // namespace Hoverlux
