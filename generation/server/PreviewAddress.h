#pragma once

#include <QString>
#include <QStringList>

namespace Hoverlux {

class PreviewServer;

// What Preview asks the desktop to open for the page just written at
// pagePath, whose preview is fileNames in the page's folder (the page, the
// script copy, the picture copies): the page itself, or, when the default web
// browser is a Snap or a Flatpak and cannot read our temporary folder, the
// page's address on the program's loopback server, which from now on serves
// those files and no others. The server starts at the first such preview and
// ends with the program.
QString previewAddress(const QString &pagePath, const QStringList &fileNames);

// The program's server, started on first use; null when it cannot listen.
PreviewServer *programPreviewServer();

} // namespace Hoverlux
