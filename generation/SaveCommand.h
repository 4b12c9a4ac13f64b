#pragma once

#include "RolloverRules.h"

#include <QString>

class QWidget;

namespace Hoverlux {

// The save command, run by the Generate dialog's Save and by File > Save:
// refuses with "Choose images first" when neither picture switch is on,
// otherwise asks for a JavaScript file name, proposing "yourscript.js", and
// saves the rollover script read from scriptPath with the settings' image
// objects there. The opener is disabled while the save dialog is open and
// enabled again however it ends; replacing a file is confirmed first.
// A failed write leaves an earlier file untouched and throws
// Hoverlux::Exception naming the file and the system's reason, so run it from
// a guarded handler, which shows the error box.
void runSaveCommand(QWidget *opener, const RolloverSettings &settings, const QString &scriptPath);

} // namespace Hoverlux
