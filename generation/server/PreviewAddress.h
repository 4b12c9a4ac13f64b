#pragma once

#include "RolloverRules.h"

#include <QString>
#include <QStringList>

namespace Hoverlux {

class PreviewServer;

// The names of the files a preview of these settings consists of: the page,
// the script copy and the pictures' copies (a picture never chosen, "None",
// has none).
QStringList previewFileNames(const RolloverSettings &settings);

// What Preview asks the desktop to open for the page just written at
// pagePath: the page itself, or, when the default web browser is a Snap or a
// Flatpak and cannot read our temporary folder, the page's address on the
// program's loopback server, which from now on serves these files of the
// page's folder. The server starts at the first such preview and ends with
// the program.
QString previewAddress(const QString &pagePath, const QStringList &fileNames);
QString previewAddress(const QString &pagePath, const RolloverSettings &settings);

// The program's server, started on first use; null when it cannot listen.
PreviewServer *programPreviewServer();

} // namespace Hoverlux
