#include "core/TempFolder.h"

#include "core/Exception.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Hoverlux {

namespace {

const QString &defaultTempFolder()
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
    struct stat info
    {
    };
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
        return defaultTempFolder();
    const QString reason = unusableBecause(tmpdir);
    if (reason.isEmpty()) {
        // Folded the way Qt folds it (links resolved), so that the path
        // names the same folder however TMPDIR was written.
        const QString canonical = QDir(tmpdir).canonicalPath();
        return canonical.isEmpty() ? QDir::cleanPath(tmpdir) : canonical;
    }
    if (problem)
        *problem = QStringLiteral("TMPDIR %1 cannot be used: %2").arg(tmpdir, reason);
    return defaultTempFolder();
}

namespace {

// Why path cannot be a private folder, or an empty string when it can. It is
// made when missing.
QString unfitBecause(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("it cannot be created: %1").arg(systemErrorText(errno));
    // lstat, not stat: a symbolic link planted under our name must be refused,
    // not followed.
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0)
        return QStringLiteral("it cannot be read: %1").arg(systemErrorText(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("it is open to other users");
    return {};
}

// The folders made under new names for this run: no later run finds them
// again, so they go when it ends, with the copies in them.
struct MadeFolders
{
    std::vector<std::string> paths;
    pid_t owner = ::getpid();
};

MadeFolders &madeFolders()
{
    static MadeFolders *const folders = new MadeFolders;
    return *folders;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    std::remove(path);
    return 0;
}

void removeMadeFolders()
{
    MadeFolders &made = madeFolders();
    // A child that runs the exit handlers leaves its parent's folders alone.
    if (made.owner != ::getpid())
        return;
    for (const std::string &path : made.paths)
        ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    made.paths.clear();
}

void removeAtExit(const QByteArray &path)
{
    MadeFolders &made = madeFolders();
    if (made.paths.empty())
        std::atexit(removeMadeFolders);
    made.paths.emplace_back(path.constData());
}

// A private folder in place of one whose name another user took: in the
// session's own runtime folder when there is one, else a new one beside it.
QString fallbackFolder(const QString &base, QString &failure)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info
    {
    };
    if (QDir::isAbsolutePath(runtime) && ::lstat(QFile::encodeName(runtime).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        const QString path = QDir::cleanPath(runtime) + QStringLiteral("/hoverlux");
        const QString reason = unfitBecause(path);
        if (reason.isEmpty())
            return path;
        failure = QStringLiteral("%1: %2").arg(path, reason);
    }
    QByteArray pattern
        = QFile::encodeName(base + QStringLiteral("/hoverlux-") + QString::number(::getuid())) + "-XXXXXX";
    // mkdtemp makes a new folder, owner-only, under a name nobody had.
    if (::mkdtemp(pattern.data())) {
        removeAtExit(pattern);
        return QFile::decodeName(pattern);
    }
    failure = QStringLiteral("%1: %2").arg(QFile::decodeName(pattern), systemErrorText(errno));
    return {};
}

} // namespace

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
    const QString reason = unfitBecause(path);
    if (reason.isEmpty())
        return path + QLatin1Char('/');

    // The folder put in its place, kept for the run while it stays private.
    static QString takenPath;
    static QString fallback;
    if (takenPath == path && !fallback.isEmpty() && unfitBecause(fallback).isEmpty())
        return fallback + QLatin1Char('/');
    QString failure;
    fallback = fallbackFolder(base, failure);
    takenPath = path;
    if (fallback.isEmpty()) {
        throw Exception(QStringLiteral("The temporary folder %1 cannot be used (%2), nor can %3")
                            .arg(path, reason, failure));
    }
    qWarning("The temporary folder %s cannot be used (%s); using %s instead", qPrintable(path),
        qPrintable(reason), qPrintable(fallback));
    return fallback + QLatin1Char('/');
}

} // namespace Hoverlux
