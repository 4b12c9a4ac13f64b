#pragma once

#include <QString>

namespace Hoverlux {

// Characters that may begin a script identifier: letters of any script
// (Unicode ID_Start), "$" and "_".
bool isScriptNameStart(char32_t c);

// Characters that may follow the first: the above, digits and the marks and
// connectors that continue a word (Unicode ID_Continue), ZWNJ and ZWJ.
bool isScriptNamePart(char32_t c);

// True when the text can stand as a script identifier.
bool isScriptName(const QString &text);

// Control characters and the Unicode line and paragraph separators: what a
// line of output must never hold.
bool breaksLine(char32_t c);

} // namespace Hoverlux
