#pragma once

namespace ProCtrls {

// Installs the five hand cursors under the screen cursor numbers 15000 to
// 15004. Runs before the first window is created.
void installCursors();

} // namespace ProCtrls
