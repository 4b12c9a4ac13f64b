#pragma once

#include <QString>

namespace Hoverlux {

// The private temporary folder: "hoverlux-<user id>" inside the platform's
// temporary folder (TMPDIR honoured), owner-only. Every fixed name the program
// uses (the preview page, the script copy, the "~fs" files) lives here, out of
// reach of other users of a shared /tmp.
//
// Returns the folder with a trailing "/". Creates it on first use. Throws
// Hoverlux::Exception when it exists as a link, belongs to someone else, is
// open to others, or cannot be created.
QString privateTempFolder();

// The folder privateTempFolder() goes into: TMPDIR when it names an existing
// folder by a full path that this user may create files in, else /tmp. Never
// an empty or relative path, so the private folder never lands at the root
// or in the working folder. When TMPDIR is set but cannot be used, *problem
// (if given) says why, naming TMPDIR; it is empty otherwise.
QString systemTempFolder(QString *problem = nullptr);

} // namespace Hoverlux
