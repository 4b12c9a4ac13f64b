#pragma once

#include <QString>

namespace Hoverlux {

// The private temporary folder: "hoverlux-<user id>" inside the platform's
// temporary folder (TMPDIR honoured), owner-only. Every fixed name the program
// uses (the preview page, the script copy, the "~fs" files) lives here, out of
// reach of other users of a shared /tmp.
//
// Returns the folder with a trailing "/". Creates it on first use. When the
// name is taken (a link, another user's folder, one open to others), says so
// on stderr and uses a private folder of its own instead, for the rest of the
// run: "hoverlux" in $XDG_RUNTIME_DIR, else a new "hoverlux-<user id>-XXXXXX"
// beside the taken name, removed with what it holds when the program ends.
// Throws Hoverlux::Exception when no folder can be made.
QString privateTempFolder();

// The folder privateTempFolder() goes into: TMPDIR when it names an existing
// folder by a full path that this user may create files in, else /tmp. Never
// an empty or relative path, so the private folder never lands at the root
// or in the working folder. When TMPDIR is set but cannot be used, *problem
// (if given) says why, naming TMPDIR; it is empty otherwise.
QString systemTempFolder(QString *problem = nullptr);

} // namespace Hoverlux
