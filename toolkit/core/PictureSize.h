#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace Hoverlux {

// A picture's size in CSS pixels, read from its header alone: GIF, PNG, JPEG,
// WebP, AVIF (its boxes, read by libavif) and SVG (its width and height in
// pixels, else its viewBox). Decodes no pixel and needs no window system.
// Invalid when the bytes are no such picture or give it no size. head holds
// the file's first bytes (see pictureHeadLimit); bytes missing at the end
// make the size unknown, never a wrong one.
QSize pictureSizeFromHead(const QByteArray &head);

// The longest head pictureSizeFromHead is given.
inline constexpr qsizetype pictureHeadLimit = 256 * 1024;

// The size of the picture open at fd, read from its start (see
// pictureSizeFromHead); a JPEG's frame header is looked for through the
// whole file. Invalid when it is no picture or cannot be read.
QSize pictureSizeOf(int fd);

// The size of the picture file at path (see pictureSizeOf); invalid when it
// cannot be read.
QSize pictureFileSize(const QString &path);

} // namespace Hoverlux
