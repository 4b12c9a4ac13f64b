#pragma once

#include "RolloverRules.h"

class QWidget;

namespace Hoverlux {

// What Preview, Get code and Save do before they write anything: refuse with
// the plain message box when the settings cannot give a working rollover
// (see generationRefusal), and ask, in a box owned by the owner's window,
// whether to go on when two pictures share one file name. True when the
// command may run.
bool confirmGeneration(QWidget *owner, const RolloverSettings &settings);

} // namespace Hoverlux
