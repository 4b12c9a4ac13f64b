#pragma once

#include <QString>

namespace Hoverlux {

// How the desktop's default web browser is packaged. A Snap has a /tmp of its
// own and reads no hidden files in the home folder; a Flatpak is handed a
// single file by the desktop portal, so the page's script and pictures beside
// it do not load. Either way a page in our temporary folder cannot be opened
// as a file.
enum class BrowserSandbox { None, Snap, Flatpak };

struct DefaultBrowser
{
    QString desktopId; // as mimeapps.list names it: "firefox_firefox.desktop"
    QString entryPath; // the desktop entry found for it; empty when none
    BrowserSandbox sandbox = BrowserSandbox::None;

    bool isSandboxed() const { return sandbox != BrowserSandbox::None; }
};

// The handler of x-scheme-handler/http, as the desktop reports its default web
// browser: the first installed entry named under [Default Applications] in the
// mimeapps.list files of the XDG config and data folders (desktop-specific
// lists first, in XDG order; the older defaults.list last), then its desktop
// entry from the applications folders of the XDG data folders. Lists that are
// missing or cannot be read are passed over. Reads the XDG variables of the
// environment at every call; empty desktopId when no browser is set.
DefaultBrowser defaultWebBrowser();

} // namespace Hoverlux
