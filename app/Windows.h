#pragma once

// The program's windows, created once and destroyed at the end.
namespace Windows {

// Creates the windows hidden, in the start-up order; the Generate dialog
// reads its settings from the main window.
void createWindows();
// The end-of-program clean-up: destroys every window and its components.
void destroyWindows();

} // namespace Windows
