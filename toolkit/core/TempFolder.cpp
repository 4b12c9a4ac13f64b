#include "TempFolder.h"

#include "Exception.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

const QString &fallbackFolder()
{
    static const QString folder = QStringLiteral("/tmp");
    return folder;
}

// Why TMPDIR cannot hold the private folder, or an empty string when it can.
QString unusableBecause(const QString &folder)
{
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("it is not a full path");
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return systemErrorText(errno);
    if (!S_ISDIR(info.st_mode))
        return systemErrorText(ENOTDIR);
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return systemErrorText(errno);
    return {};
}

} // namespace

QString systemTempFolder(QString *problem)
{
    if (problem)
        problem->clear();
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    if (tmpdir.isEmpty())
        return fallbackFolder();
    const QString reason = unusableBecause(tmpdir);
    if (reason.isEmpty()) {
        // Folded the way Qt folds it (links resolved), so that the path
        // names the same folder however TMPDIR was written.
        const QString canonical = QDir(tmpdir).canonicalPath();
        return canonical.isEmpty() ? QDir::cleanPath(tmpdir) : canonical;
    }
    if (problem)
        *problem = QStringLiteral("TMPDIR %1 cannot be used: %2").arg(tmpdir, reason);
    return fallbackFolder();
}

QString privateTempFolder()
{
    QString problem;
    const QString base = systemTempFolder(&problem);
    if (!problem.isEmpty()) {
        // Said once; the program goes on in /tmp.
        static bool told = false;
        if (!told)
            qWarning("%s; using %s instead", qPrintable(problem), qPrintable(base));
        told = true;
    }
    const QString path = base + QStringLiteral("/hoverlux-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw Exception(QStringLiteral("Cannot create the temporary folder %1: %2")
                            .arg(path, systemErrorText(errno)));
    }

    // lstat, not stat: a symbolic link planted under our name must be refused,
    // not followed.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        throw Exception(QStringLiteral("Cannot read the temporary folder %1: %2")
                            .arg(path, systemErrorText(errno)));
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
