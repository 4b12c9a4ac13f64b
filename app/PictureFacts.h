#pragma once

#include "RolloverRules.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace Hoverlux {

// The longest side of the thumbnail a picture's tooltip shows.
inline constexpr int thumbnailSide = 128;

// True when path names a regular file with one of the extensions the open
// dialog offers (gif, jpg, jpe, jpeg, png) whose content reads as a GIF, JPEG
// or PNG picture: the check every command makes (openPicture), so a link is
// not one; see resolvedPicturePath.
bool isUsablePicture(const QString &path);

// A picture chosen in the open dialog or dropped: a link is taken as the file
// it leads to, so that the window shows the file that will be copied.
QString resolvedPicturePath(const QString &path);

// What a picture's tooltip tells about it.
struct PictureFacts
{
    bool readable = false;
    // Its size is known, but its pixels are more than a picture may take here.
    bool tooLarge = false;
    QString problem; // why it cannot be read, when it cannot and is not too large
    QSize size; // in pixels
    qint64 fileSize = 0;
    // The picture as the tooltip shows it: thumbnailSize, no larger than
    // thumbnailSide on its long side, drawn from the thumbnail's pixels (more
    // of them on a high-density screen).
    QSize thumbnailSize;
    QImage thumbnail;
};

// deviceScale is the device pixel ratio of the screen the tooltip shows on,
// so that the thumbnail stays sharp on a high-density screen.
PictureFacts readPictureFacts(const QString &path, qreal deviceScale = 1.0);

// The size in pixels of a picture, invalid when it cannot be read.
QSize pictureSize(const QString &path);

// A picture that the rollover shows, with the role the author knows it by.
struct ShownPicture
{
    QString role; // "primary", "secondary", "on-click"
    QString path;
};

// The primary picture, and the secondary and on-click pictures while ticked.
QList<ShownPicture> shownPictures(const RolloverSettings &settings);

// A warning, in plain text, when the shown pictures that can be read are not
// all of one size in pixels (the page then jumps as the picture changes);
// empty when they agree.
QString sizeMismatchNote(const QList<ShownPicture> &pictures);

// The facts of a picture in one line of plain text, read from its header
// alone: its path, size in pixels and file size, with "too large to show
// here" where that holds; or its path and why it cannot be read; "None"
// when none is chosen. What a screen reader gives for it.
QString pictureDescription(const QString &path);

// What is said when a picture is chosen: its file name and size in pixels,
// or its file name and why it cannot be read.
QString pictureAnnouncement(const QString &path);

// The rich text of a picture label's tooltip: the whole path, the thumbnail
// (embedded as a data: address), the size in pixels and the file size; for a
// picture too large, its sizes and that it is too large to show; or that it
// cannot be read, and why; then the note, when there is one.
QString pictureToolTip(const QString &path, const PictureFacts &facts, const QString &note);

} // namespace Hoverlux
