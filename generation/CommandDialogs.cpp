/*
 * Disables a command's opener for a scope and ties parentless dialogs to its window.
 */
#include "CommandDialogs.h"

#include <QWindow>

namespace Hoverlux {

OpenerDisabled::OpenerDisabled(QWidget *opener)
    : m_opener(opener)
{
    if (m_opener)
        m_opener->setEnabled(false);
}

OpenerDisabled::~OpenerDisabled()
{
    // The QPointer is null if the opener was destroyed meanwhile.
    if (m_opener)
        m_opener->setEnabled(true);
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
