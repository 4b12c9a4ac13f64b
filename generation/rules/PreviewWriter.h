#pragma once

#include "RolloverRules.h"

#include <QString>

namespace Hoverlux {

// The text reported when the preview page cannot be created or written, for
// the errno value of the failure: "File access denied", "Disk full", or
// "I/O error <code>".
QString ioErrorText(int errorCode);

// Writes the preview of the settings into tempFolder (which ends in "/"):
// the page previewPageFileName, replaced on every call; then, each only when
// no file of that name exists yet and with failures ignored, a copy of the
// rollover script at scriptPath as previewScriptFileName and copies of the
// up, down and click pictures under their file names, all three whatever the
// mode. Returns the page's path; opening it is the caller's business.
//
// The page is written to a new file beside it and renamed over the old one,
// so a link planted under the page's name is replaced, never followed, and a
// failed write leaves the earlier page whole. On failure to create or write
// the page, throws Hoverlux::Exception(ioErrorText(errno)) and copies nothing.
// Throws Hoverlux::Exception(chooseImagesFirstMessage) when refused, before
// any file is touched.
QString writePreview(const RolloverSettings &settings, const QString &border, const QString &tempFolder,
                     const QString &scriptPath);

} // namespace Hoverlux
