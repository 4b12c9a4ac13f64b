#pragma once

#include <QString>
#include <QStringList>

namespace Hoverlux {

// The folders made for an export that names one not there yet, deepest last,
// so that a failed export can take away exactly what it made.
struct MadeFolders
{
    QStringList made;
    // Empty when the folder is there; otherwise the system's reason.
    QString failure;
};

// Makes folder and every missing folder above it.
MadeFolders makeFolders(const QString &folder);

// Removes the folders made, deepest first, each only while it is empty.
void removeMadeFolders(const MadeFolders &folders);

} // namespace Hoverlux
