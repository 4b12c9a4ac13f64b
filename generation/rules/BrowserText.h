#pragma once

#include <QByteArray>
#include <QStringList>

namespace Hoverlux {

// The lines joined as a text file: UTF-8, every line ending in CR LF.
QByteArray crlfText(const QStringList &lines);

// The bytes of a file that a browser reads, led by a UTF-8 byte order mark
// when they hold anything beyond ASCII. The preview page declares no charset,
// so a browser guesses its encoding (windows-1252 in many locales) and would
// break picture names with letters beyond ASCII; the mark overrides every
// guess, adds no line, and is left out where plain ASCII needs no help.
QByteArray browserText(const QByteArray &utf8);

} // namespace Hoverlux
