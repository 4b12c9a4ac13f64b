#pragma once

#include "RolloverRules.h"

// The program's windows, created once and destroyed at the end.
namespace Windows {

// Creates the windows hidden, in the start-up order, and connects the
// Generate dialog to the settings it reads.
void createWindows();
// The end-of-program clean-up: destroys every window and its components.
void destroyWindows();

// The appearance settings as the image appearance dialog shows them now.
Hoverlux::AppearanceSettings appearanceSettings();

} // namespace Windows
