#include "TempFolder.h"

#include "Exception.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString privateTempFolder()
{
    const QString base = QDir::tempPath();
    const QString path = base + QStringLiteral("/hoverlux-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw Exception(QStringLiteral("Cannot create the temporary folder %1: %2")
                            .arg(path, systemError(errno)));
    }

    // lstat, not stat: a symbolic link planted under our name must be refused,
    // not followed.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        throw Exception(QStringLiteral("Cannot read the temporary folder %1: %2")
                            .arg(path, systemError(errno)));
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        throw Exception(
            QStringLiteral("The temporary folder %1 is not a folder of its own; remove it and try again")
                .arg(path));
    }
    if (info.st_uid != ::getuid()) {
        throw Exception(QStringLiteral("The temporary folder %1 belongs to another user").arg(path));
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw Exception(
            QStringLiteral("The temporary folder %1 is open to other users; it must be accessible to its owner only")
                .arg(path));
    }
    return path + QLatin1Char('/');
}

} // namespace Hoverlux
