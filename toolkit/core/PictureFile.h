#pragma once

#include "core/SafeFile.h"

#include <QString>

namespace Hoverlux {

// Why the regular file open at fd cannot be a GIF, JPEG, PNG, WebP, SVG or
// AVIF picture: its content does not begin as one of them does, or gives it
// no size. Empty when
// it can. Reads with pread, so the file's position stays where it was.
QString pictureContentProblem(int fd);

// Opens path as a picture that the program takes: without following a link
// at its last step, a regular file (a pipe or device is never waited on or
// read) whose content passes pictureContentProblem. Throws FileError(path,
// ...) with the reason: a link and where it leads, the system's reason, or
// that it is not a picture. The handle is at the file's start.
FileHandle openPicture(const QString &path);

} // namespace Hoverlux
