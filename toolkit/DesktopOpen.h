#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Hoverlux {

// Hands a name to the desktop's "open": a web address as a URL, anything else
// as a local file, through the desktop portal's OpenURI when a portal runs,
// else through xdg-open. When the desktop has no opener, or its opener fails
// to start a program for the page, a box
// owned by owner's window (the current window when there is none) says that
// the page could not be opened and gives its address as selectable text, so
// that the user can open it by hand. The opener may still be running when
// this returns; its failure is told when it comes, and an xdg-open that ends
// after the first seconds, with the browser it ran, is not asked.
void desktopOpen(const QString &name, QWidget *owner = nullptr);

// Tests replace the desktop with a recorder; an empty function restores it.
using DesktopOpener = std::function<void(const QString &name)>;
void setDesktopOpener(DesktopOpener opener);

// True when the name is a web address rather than a file (it has a scheme).
bool isWebAddress(const QString &name);

// The address a browser takes for the name: the URL itself, or a file's
// file:// address.
QString browserAddress(const QString &name);

} // namespace Hoverlux
