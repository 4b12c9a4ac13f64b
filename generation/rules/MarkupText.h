#pragma once

#include <QString>

namespace Hoverlux {

// The text without control characters and line or paragraph separators, so
// that it stays on its line of output.
QString singleLineText(const QString &text);

// The text as the value of a double-quoted attribute that a browser reads back
// exactly: on one line, with `"` as `&quot;` and every `&` that could begin a
// character reference (followed by a letter, a digit or `#`) as `&amp;`.
QString attributeValue(const QString &text);

// The text inside a script string literal delimited by quote: on one line,
// with the quote and the backslash escaped.
QString scriptStringText(const QString &text, QChar quote);

// The text as a relative URL that names exactly the file of that name: `"`,
// `#`, `%`, `?`, control characters and line separators percent-encoded as
// UTF-8, everything else (blanks and letters of any script included) as it is.
QString fileReference(const QString &fileName);

} // namespace Hoverlux
