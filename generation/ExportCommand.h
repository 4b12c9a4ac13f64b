#pragma once

#include "RolloverRules.h"

#include <QString>

class QWidget;

namespace Hoverlux {

// File > Export…: refuses like Get code (see generationRefusal); otherwise
// asks for a folder and writes into it the saved script as "yourscript.js",
// copies of the switched-on pictures and the page "rollover.html" around the
// code window's lines, then opens the page through the desktop's "open".
// Files already in the folder are listed in one question and replaced only
// when the user agrees. The opener is disabled while the dialogs are open.
// A failure leaves the folder as it was and throws Hoverlux::Exception naming
// the file and the system's reason, so run it from a guarded handler.
void runExportCommand(QWidget *opener, const RolloverSettings &settings, const AppearanceSettings &appearance,
                      const QString &scriptPath);

} // namespace Hoverlux
