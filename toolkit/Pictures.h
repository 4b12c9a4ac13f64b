#pragma once

#include <QImage>
#include <QString>

namespace Hoverlux {

// Reads one of the program's own pictures (a resource or a file) in the
// format that its suffix names. Only the reader of that format looks at it:
// Qt would otherwise load every image plugin and ask each whether it can read
// the file. A null image when the file is missing or not of its format.
QImage readPicture(const QString &path);

} // namespace Hoverlux
