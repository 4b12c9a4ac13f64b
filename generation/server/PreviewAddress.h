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

// The program's server, loaded and started on first use; null when its
// module cannot be loaded or it cannot listen.
PreviewServing *programPreviewServer();

// The folder the server's module is loaded from; empty (the default) is the
// executable's own folder. For programs that are not the installed executable.
void setPreviewServerFolder(const QString &folder);

} // namespace Hoverlux
