/*
 * Creates a folder path one mkdir at a time and records just the folders it made, so that a
 * failure midway undoes only those.
 */
#include "MadeFolders.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace Hoverlux {

MadeFolders makeFolders(const QString &folder)
{
    MadeFolders result;
    QStringList missing;
    // Collects missing folders with parents first, stopping at the root, which is its own parent,
    // or at a dangling link, which exists() reports as absent.
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());;
         path = QFileInfo(path).path()) {
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink() || path == QFileInfo(path).path())
            break;
        missing.prepend(path);
    }
    for (const QString &path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            // A folder that appeared meanwhile gives EEXIST; it is left unrecorded and so is not
            // removed later.
            result.made << path;
        } else if (errno != EEXIST) {
            result.failure = systemErrorText(errno);
            removeMadeFolders(result);
            result.made.clear();
            return result;
        }
    }
    if (!QFileInfo(folder).isDir())
        result.failure = systemErrorText(ENOTDIR);
    return result;
}

void removeMadeFolders(const MadeFolders &folders)
{
    for (auto path = folders.made.crbegin(); path != folders.made.crend(); ++path)
        ::rmdir(QFile::encodeName(*path).constData());
}

} // namespace Hoverlux
