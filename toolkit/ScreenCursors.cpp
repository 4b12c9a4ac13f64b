#include "ScreenCursors.h"

#include <QHash>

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

} // namespace Hoverlux::ScreenCursors
