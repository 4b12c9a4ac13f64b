#pragma once

#include <QString>
#include <QStringList>

namespace Hoverlux {

class PreviewServing;

// What Preview asks the desktop to open for the page just written at
// pagePath, whose preview is fileNames in the page's folder (the page, the
// script copy, the picture copies): the page itself, or, when the default web
// browser is a Snap or a Flatpak and cannot read our temporary folder, the
// page's address on the program's loopback server, which from now on serves
// those files and no others. The server starts at the first such preview and
// ends with the program; when it cannot be loaded or cannot listen, the page
// itself is opened.
QString previewAddress(const QString &pagePath, const QStringList &fileNames);

// The pages the desktop's default browser may be handed: each kind is served,
// when it must be, by a loopback server of its own, so that opening one does
// not end the serving of another.
enum class ServedPage { Preview, Help, Export };

struct PageAddress
{
    QString address; // what to hand the desktop's "open"
    // When a sandboxed browser needs the page served and the server cannot
    // start: the message that tells the user so. The address is then the page.
    QString problem;
};

// What to open for the page at pagePath, which fileNames (the page's own name
// among them) in the page's folder make: the page itself; or, when the
// default web browser is a Snap or a Flatpak that cannot read that folder,
// the page's address on the kind's loopback server, which from now on serves
// those files and no others. A preview and the help (which lies under
// /usr/lib) are always served to such a browser; an exported page only when
// its folder is out of the browser's reach: any folder for a Flatpak, which
// is handed the page alone, and for a Snap a folder outside the home folder
// or a hidden one.
PageAddress browserPageAddress(ServedPage kind, const QString &pagePath, const QStringList &fileNames);

// The program's preview server, loaded and started on first use; null when
// its module cannot be loaded or it cannot listen.
PreviewServing *programPreviewServer();

// The folder the server's module is loaded from; empty (the default) is the
// executable's own folder. For programs that are not the installed executable.
void setPreviewServerFolder(const QString &folder);

} // namespace Hoverlux
