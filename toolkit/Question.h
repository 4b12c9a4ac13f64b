#pragma once

#include <QString>

class QWidget;

namespace Hoverlux {

// Asks the question in a modal box owned by the owner's window, with
// "Continue" and "Cancel" (the default, also taken by Escape). True when the
// user chooses to continue.
bool askToContinue(QWidget *owner, const QString &question);

} // namespace Hoverlux
