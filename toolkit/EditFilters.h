#pragma once

class QLineEdit;

namespace Hoverlux {

// Keeps a one-line edit to one line, however text arrives (typed, pasted,
// dropped, composed or set): control characters and line separators are
// dropped, and inserted text that holds a line break ends at it, so a pasted
// paragraph gives its first line.
void keepToOneLine(QLineEdit *edit);

// As keepToOneLine, and every inserted character that cannot stand at its
// place in a script identifier is dropped; a change that would leave a digit
// or a mark first is refused. The edit holds an identifier or nothing.
void keepToScriptName(QLineEdit *edit);

} // namespace Hoverlux
