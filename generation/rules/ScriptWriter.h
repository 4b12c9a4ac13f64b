#pragma once

#include "rules/RolloverRules.h"

#include <QByteArray>
#include <QString>

namespace Hoverlux {

// The rollover script's bytes from its temporary file at scriptPath. Throws
// Hoverlux::Exception when the file cannot be read, and when it is missing
// with "The rollover script cannot be <action>: …", action saying what the
// caller was doing ("saved", "exported").
QByteArray readRolloverScript(const QString &scriptPath, const QString &action);

// The file that saving onto fileName replaces: where a link there leads, so
// that a link the user saves onto keeps pointing at the file it named.
QString linkedFile(const QString &fileName);

// What the saved script file holds: the rollover script's bytes, CR LF, then
// the image-object block as the preview page writes it, every line ending in
// CR LF; led by a UTF-8 byte order mark only when a value goes beyond ASCII
// (see browserText).
QByteArray savedScriptContent(
    const QByteArray &script, const RolloverSettings &settings, const QString &picturePrefix = QString());

// Saves content (see savedScriptContent) as fileName. The file is replaced
// atomically: after any failure an earlier file of that name is whole and
// untouched and no partial file is left. Throws Hoverlux::Exception naming
// the file and the system's reason on failure.
void writeScriptFile(const QByteArray &content, const QString &fileName);

} // namespace Hoverlux
