#pragma once

#include <QPointer>
#include <QWidget>

namespace Hoverlux {

// Keeps the opener disabled for as long as a command's dialogs are open, and
// enables it again however the command ends: its window is active again and
// the control that had the focus has it.
class OpenerDisabled
{
    Q_DISABLE_COPY_MOVE(OpenerDisabled)

public:
    explicit OpenerDisabled(QWidget *opener);
    ~OpenerDisabled();

private:
    QPointer<QWidget> m_opener;
    QPointer<QWidget> m_focus;
};

// Keeps a parentless dialog above the opener's window. As a child of the
// opener the dialog would be disabled with it.
void keepAboveOpener(QWidget &dialog, QWidget *opener);

} // namespace Hoverlux
