#pragma once

#include <QString>

#include <functional>

namespace Hoverlux {

// Hands a name to the desktop's "open": a web address as a URL, anything else
// as a local file. The result is not reported; the desktop either opens it or
// does not.
void desktopOpen(const QString &name);

// Tests replace the desktop with a recorder; an empty function restores it.
using DesktopOpener = std::function<void(const QString &name)>;
void setDesktopOpener(DesktopOpener opener);

// True when the name is a web address rather than a file (it has a scheme).
bool isWebAddress(const QString &name);

} // namespace Hoverlux
