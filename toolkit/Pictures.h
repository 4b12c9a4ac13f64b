#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

#include <climits>

namespace Hoverlux {

// Reads one of the program's own pictures (a resource or a file) in the
// format that its suffix names. Only the reader of that format looks at it:
// Qt would otherwise load every image plugin and ask each whether it can read
// the file. A null image when the file is missing or not of its format.
QImage readPicture(const QString &path);

// An icon of one drawing per size, the pictures at those paths. Only their
// sizes are read at once; a drawing is read the first time something asks for
// the icon at a size it serves (as the window system does for a window's
// icon), so a program that never shows the icon never reads them. Drawings
// wider or taller than largestSide are left out.
QIcon iconOfPictures(const QStringList &paths, int largestSide = INT_MAX);

} // namespace Hoverlux
