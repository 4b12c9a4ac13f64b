#pragma once

#include "rules/RolloverRules.h"

#include <QLatin1StringView>
#include <QString>

namespace Hoverlux {

// Shown in a plain message box by the callers when the image has no name.
inline constexpr QLatin1StringView nameTheImageFirstMessage { "Name the image first" };

// Why Preview, Get code, Save and Export must not run with these settings, as
// the plain message box says it, or the empty string when they may: no
// picture switched on ("Choose images first"), a picture switched on but never
// chosen ("Choose the on-click picture first"), no image name ("Name the image
// first"), a name that cannot name a script variable, or a name the page has
// taken already: one of the rollover script's functions, which the image
// element would hide from the page's event attributes, or a name the browser
// resolves to something else where the script looks for the image or its
// image objects ("location", the document's address; "button", whose image
// objects would replace the script's functions).
QString generationRefusal(const RolloverSettings &settings);

// The scheme of a link address that runs script in the page or makes a page
// of its own instead of leading to one ("javascript", "vbscript", "data"),
// read as a browser reads it (blanks and control characters around it, tabs
// and line breaks within it, any case); empty for any other address.
QString scriptAddressScheme(const QString &url);

// The refusal of such a link address, naming it; empty for any other.
QString linkAddressRefusal(const QString &url);

// Why a picture in use (the primary, and the secondary and on-click pictures
// while ticked) cannot be taken as a picture, naming it and the reason (see
// openPicture): a link, or a file that is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture.
// Empty when every one can; what does not exist, is no regular file or cannot
// be read, each command reports as it reads the pictures.
QString pictureRefusal(const RolloverSettings &settings);

// When two of the chosen pictures come from different paths but have one
// file name, so that the page would show one file for both: the question to
// ask before going on, naming the pictures and their paths. Empty otherwise.
// A picture never chosen ("None") takes no part; one path chosen twice is fine.
QString sharedFileNameQuestion(const RolloverSettings &settings);

} // namespace Hoverlux
