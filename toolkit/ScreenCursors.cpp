/*
 * Keeps one number-to-cursor map for the whole process, which install and remove edit and the
 * lookups read.
 */
#include "ScreenCursors.h"

#include <QHash>
#include <QWidget>

namespace Hoverlux::ScreenCursors {

namespace {

QHash<int, QCursor> &table()
{
    static QHash<int, QCursor> cursors;
    return cursors;
}

} // namespace

void install(int number, const QCursor &cursor)
{
    // A second install under the same number replaces the earlier cursor; widgets already showing
    // that one keep it.
    table().insert(number, cursor);
}

void remove(int number)
{
    table().remove(number);
}

bool isInstalled(int number)
{
    return table().contains(number);
}

QCursor cursor(int number)
{
    return table().value(number, QCursor(Qt::ArrowCursor));
}

void apply(QWidget &widget, int number)
{
    if (number == 0)
        widget.unsetCursor();
    else
        widget.setCursor(cursor(number));
}

} // namespace Hoverlux::ScreenCursors
