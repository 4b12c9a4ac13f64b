/*
 * Builds the bytes of text files: crlfText encodes and ends the lines, and browserText looks for a
 * byte from 0x80 up to decide on the mark.
 */
#include "rules/BrowserText.h"

#include <algorithm>

namespace Hoverlux {

QByteArray crlfText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines) {
        text += line.toUtf8();
        text += "\r\n";
    }
    return text;
}

QByteArray browserText(const QByteArray &utf8)
{
    const bool ascii = std::all_of(
        utf8.cbegin(), utf8.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? utf8 : QByteArrayLiteral("\xEF\xBB\xBF") + utf8;
}

} // namespace Hoverlux
