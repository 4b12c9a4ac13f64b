#include "core/PictureFile.h"

#include "core/PictureSize.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

QString pictureContentProblem(int fd)
{
    if (pictureSizeOf(fd).isValid())
        return {};
    return QStringLiteral("it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture");
}

FileHandle openPicture(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    // Looked at first: opening a device may already act on it.
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        throw SafeFile::notRegular(path, info.st_mode);
    // O_NONBLOCK: a named pipe under the name is not waited on; O_NOFOLLOW:
    // a link is shown for what it is, so a picture is always the file it names.
    FileHandle file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!file.isOpen()) {
        const int failure = errno;
        if (failure == ELOOP && ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            const QString target = QFile::symLinkTarget(path);
            throw FileError(path, 0,
                target.isEmpty()
                    ? QStringLiteral("it is a link; choose the picture it leads to")
                    : QStringLiteral("it is a link to %1; choose that picture itself").arg(target));
        }
        throw FileError(path, failure);
    }
    if (::fstat(file.fd(), &info) != 0)
        throw FileError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw SafeFile::notRegular(path, info.st_mode);
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError(path, errno);
    if (const QString problem = pictureContentProblem(file.fd()); !problem.isEmpty())
        throw FileError(path, 0, problem);
    return file;
}

} // namespace Hoverlux
