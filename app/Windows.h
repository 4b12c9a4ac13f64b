#pragma once

#include <functional>

// The program's windows, created once and destroyed at the end.
namespace Windows {

// Creates the windows hidden, in the start-up order; the Generate dialog
// reads its settings from the main window.
void createWindows();
// Start-up: creates the main window and shows it. What its first frame does
// not need follows once that frame is drawn: the hand cursors, the other
// windows in the start-up order, the window icon's large sizes. A user's
// action that comes sooner brings them first, so none finds a window missing.
void showMainWindow();
// Runs work from the event loop once every window exists (after the main
// window's first frame, or sooner when a user's action brought them).
void whenStarted(const std::function<void()> &work);
// The end-of-program clean-up: destroys every window and its components.
void destroyWindows();

} // namespace Windows
