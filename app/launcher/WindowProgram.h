#pragma once

#include <QString>

// The windows live in a module of their own beside the executable, so that
// the command line's work loads Qt Core alone; the executable loads the
// module only when a window is wanted.
namespace WindowProgram {

inline constexpr char moduleName[] = "hoverlux-window.so";
inline constexpr char entrySymbol[] = "hoverluxRunWindows";

// Starts the window system and the windows, opens projectPath when one is
// named, and returns the exit code once the windows are gone.
using Entry = int(int argc, char *argv[], const QString &projectPath);

} // namespace WindowProgram
