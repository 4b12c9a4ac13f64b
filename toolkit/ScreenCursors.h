#pragma once

#include <QCursor>

class QWidget;

namespace Hoverlux {

// The screen cursor table: cursors installed under numbers, as controls name
// them in their Cursor property. A number with nothing installed shows the
// default arrow.
namespace ScreenCursors {

void install(int number, const QCursor &cursor);
void remove(int number);
bool isInstalled(int number);
QCursor cursor(int number);
// Shows the cursor of that number over the widget; 0 lets the widget take its
// parent's cursor, as a control's default Cursor does.
void apply(QWidget &widget, int number);

} // namespace ScreenCursors

} // namespace Hoverlux
