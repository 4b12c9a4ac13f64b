#pragma once

#include <QCursor>

namespace Hoverlux {

// The screen cursor table: cursors installed under numbers, as controls name
// them in their Cursor property. A number with nothing installed shows the
// default arrow.
namespace ScreenCursors {

void install(int number, const QCursor &cursor);
void remove(int number);
bool isInstalled(int number);
QCursor cursor(int number);

} // namespace ScreenCursors

} // namespace Hoverlux
