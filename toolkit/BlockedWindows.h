#pragma once

namespace Hoverlux {

// A window that a dialog blocks (a modal box, or a window of ours disabled
// while the one it opened is shown) hands its activation on to that dialog,
// raised: activating the blocked window never leaves the dialog behind it.
// X window managers do this from the transient hint; Wayland compositors do
// not. Installed once, for the application.
void keepDialogsAboveBlockedWindows();

} // namespace Hoverlux
