/*
 * Gathers a script, pictures and a page into a list of files and puts them into a folder through
 * one FolderTransaction. exportFolderFiles builds and checks the list, existingExportFiles tells
 * which names would be replaced, and writeExport commits. The folder is given either as a path or
 * as an ExportFolder, which keeps a descriptor together with the device and inode found when it
 * was opened. Work on an ExportFolder looks entries up through that descriptor, and writeExport
 * first has checkUnchanged compare the name with the stored identity. The page stays last in the
 * list, because writeExport returns the last file's path.
 */
#include "rules/ExportWriter.h"

#include "core/Exception.h"
#include "core/FolderTransaction.h"
#include "core/PictureFile.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every picture is opened as one (see openPicture): a link, a device or a
// file of another kind is refused, never copied.
FileHandle openExportPicture(const QString &path)
{
    try {
        return openPicture(path);
    } catch (const FileError &error) {
        // A nonzero code comes from the system, so reading failed; with 0 the picture itself was
        // turned down, and the wording differs accordingly.
        if (error.errorCode() != 0)
            throw Exception(
                QStringLiteral("Cannot read the picture %1: %2").arg(shown(path), error.reason()));
        throw Exception(QStringLiteral("The picture %1 cannot be used: %2").arg(shown(path), error.reason()));
    }
}

bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // The canonical path is empty for a file that does not exist. Without the test for that, two
    // different missing files would count as the same one.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// A picture exported into its own folder is already where it belongs.
bool alreadyInPlace(const ExportFile &file, const QDir &folder)
{
    return !file.sourcePath.isEmpty() && sameFile(file.sourcePath, folder.filePath(file.name));
}

// Whether the export would leave the folder's file under file's name as it
// is: a regular file holding exactly its bytes and, for a picture, open to
// no more users than a new copy. A picture that cannot be read counts as
// different: the export says why.
bool leavesAlone(const ExportFile &file, int folder, const QString &path)
{
    try {
        const FileHandle existing = SafeFile::openExistingRegular(folder, QFile::encodeName(file.name));
        if (!existing.isOpen())
            return false;
        // A file without a source path is generated, so its bytes are compared with the content in
        // memory and no permissions are looked at.
        if (file.sourcePath.isEmpty())
            return SafeFile::holdsBytes(existing, path, file.content);
        const FileHandle source = SafeFile::openRegular(file.sourcePath);
        struct stat sourceInfo
        {
        };
        struct stat held
        {
        };
        // The last test finds permission bits that the source lacks. A held file of mode 0644 with
        // a source of 0600 leaves 0044, so it counts as different; 0600 with a source of 0644
        // leaves 0. Execute and set-id bits on the held file always count, because the source is
        // masked with 0666.
        return SafeFile::sameBytes(source, file.sourcePath, existing, path)
            && ::fstat(source.fd(), &sourceInfo) == 0 && ::fstat(existing.fd(), &held) == 0
            && (held.st_mode & 07777 & ~(sourceInfo.st_mode & 0666)) == 0;
    } catch (const FileError &) {
        return false;
    }
}

// The same question asked through a descriptor, answered by device and inode. The source is
// followed through links but the folder's entry is not, so a hard link to the source counts as in
// place and a symbolic link to it does not.
bool alreadyInPlace(const ExportFile &file, int folder)
{
    struct stat source
    {
    };
    struct stat there
    {
    };
    return !file.sourcePath.isEmpty() && ::stat(QFile::encodeName(file.sourcePath).constData(), &source) == 0
        && ::fstatat(folder, QFile::encodeName(file.name).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && source.st_dev == there.st_dev && source.st_ino == there.st_ino;
}

[[noreturn]] void refuseFolder(const QString &folder, const QString &reason)
{
    throw Exception(QStringLiteral("Cannot export into %1: %2").arg(shown(folder), reason));
}

} // namespace

QList<ExportFile> exportFolderFiles(
    const ExportFile &script, const RolloverSettings &settings, const ExportFile &page)
{
    // The script goes in first so that each picture's name is compared with it as well.
    QList<ExportFile> files { script };
    QStringList pictures { settings.upPath };
    if (settings.secondImage)
        pictures << settings.downPath;
    if (settings.onClickImage)
        pictures << settings.clickPath;

    for (const QString &picture : std::as_const(pictures)) {
        const QString name = pictureFileName(picture);
        if (name.isEmpty() || name == u"." || name == u"..")
            throw Exception(QStringLiteral("The picture path %1 names no file").arg(shown(picture)));
        const auto clash = std::find_if(
            files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == name; });
        if (clash != files.cend()) {
            // The same picture chosen twice is listed once; only a different file under the same
            // name is an error.
            if (!clash->sourcePath.isEmpty() && sameFile(clash->sourcePath, picture))
                continue;
            const QString other = clash->sourcePath.isEmpty() ? clash->name : shown(clash->sourcePath);
            throw Exception(
                QStringLiteral("%1 and %2 would both be exported as %3, but the page can show only one "
                               "of them: give one of the pictures another file name")
                    .arg(other, shown(picture), name));
        }
        // Opened only to find out now whether it can be read; the handle is dropped, and
        // commitExport opens the picture again for the copy.
        openExportPicture(picture);
        files.append({ name, {}, picture });
    }

    const QString &pageName = page.name;
    const auto clash = std::find_if(
        files.cbegin(), files.cend(), [&](const ExportFile &file) { return file.name == pageName; });
    if (clash != files.cend()) {
        throw Exception(
            QStringLiteral("The picture %1 would be exported under the name of the page, %2: give it "
                           "another file name")
                .arg(shown(clash->sourcePath), pageName));
    }
    // Must stay last, because commitExport returns the path of the last file as the page's.
    files.append(page);
    return files;
}

QStringList existingExportFiles(const QList<ExportFile> &files, const QString &folder)
{
    QStringList existing;
    const QDir dir(folder);
    // If the folder cannot be opened, the comparison of contents below is skipped and each entry
    // found is reported as existing.
    const FileHandle folderHandle(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const ExportFile &file : files) {
        struct stat info
        {
        };
        // lstat looks at the entry itself, so a link whose target is gone is still found.
        if (alreadyInPlace(file, dir)
            || ::lstat(QFile::encodeName(dir.filePath(file.name)).constData(), &info) != 0)
            continue;
        // A file that already holds what the export would write is not replaced, so nobody is asked.
        if (folderHandle.isOpen() && S_ISREG(info.st_mode)
            && leavesAlone(file, folderHandle.fd(), dir.filePath(file.name)))
            continue;
        existing << file.name;
    }
    return existing;
}

// Looks at the name first, resolves it if it is a link, then opens the result and remembers its
// identity for checkUnchanged.
ExportFolder::ExportFolder(const QString &path)
    : m_path(path)
    , m_resolved(path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry
    {
    };
    if (::lstat(name.constData(), &entry) != 0)
        refuseFolder(path, systemErrorText(errno));
    if (S_ISLNK(entry.st_mode)) {
        struct stat target
        {
        };
        const QString leadsTo = QFileInfo(path).canonicalFilePath();
        if (::stat(name.constData(), &target) != 0 || leadsTo.isEmpty())
            refuseFolder(path, QStringLiteral("it is a link that leads nowhere"));
        // Ownership is asked about only for links: a plain folder of another user is not refused
        // here.
        if (entry.st_uid != ::geteuid() || target.st_uid != ::geteuid())
            refuseFolder(path,
                QStringLiteral("it is a link to %1, and another user owns the link or that folder; "
                               "name the folder itself")
                    .arg(shown(leadsTo)));
        m_resolved = leadsTo;
    }
    // O_NOFOLLOW makes the open fail if the last part of the resolved name has become a link since
    // the look above.
    m_dir = FileHandle(
        ::open(QFile::encodeName(m_resolved).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat held
    {
    };
    // ELOOP here means that a link was met, so it is reported as "not a directory" instead of the
    // system's text about too many links.
    if (!m_dir.isOpen() || ::fstat(m_dir.fd(), &held) != 0)
        refuseFolder(path, systemErrorText(errno == ELOOP ? ENOTDIR : errno));
    m_device = held.st_dev;
    m_inode = held.st_ino;
}

// Used by below(), which has already opened the folder step by step and hands the descriptor over.
ExportFolder::ExportFolder(QString path, FileHandle dir)
    : m_path(std::move(path))
    , m_dir(std::move(dir))
{
    struct stat held
    {
    };
    if (::fstat(m_dir.fd(), &held) != 0)
        refuseFolder(m_path, systemErrorText(errno));
    m_device = held.st_dev;
    m_inode = held.st_ino;
    // What the descriptor holds, links along the way resolved.
    const QString procEntry = QStringLiteral("/proc/self/fd/%1").arg(m_dir.fd());
    const QString resolved = QFileInfo(procEntry).symLinkTarget();
    // With a path of /home/a/site/images, where images is a link to /home/a/pics, this gives
    // /home/a/pics. checkUnchanged needs that real name, as it does not accept a link there. Where
    // the entry cannot be read, the path itself is used.
    m_resolved = resolved.isEmpty() ? m_path : resolved;
}

std::optional<ExportFolder> ExportFolder::below(const QString &relative, QStringList *made) const
{
    QString path = m_path;
    // A duplicate, so that the walk can move on from it while this object keeps its own
    // descriptor. It also makes an empty relative path work: the result is this same folder.
    FileHandle step(::fcntl(m_dir.fd(), F_DUPFD_CLOEXEC, 0));
    if (!step.isOpen())
        refuseFolder(path, systemErrorText(errno));
    // Empty parts and single dots are skipped, so images//./big/ has the two steps images and big.
    for (const QString &name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(name);
        struct stat entry
        {
        };
        if (::fstatat(step.fd(), encoded.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only a missing entry may lead to a new folder; any other error ends the walk.
            if (errno != ENOENT)
                refuseFolder(path, systemErrorText(errno));
            if (!made)
                return std::nullopt;
            // If something else creates the name first, this fails and the walk is refused. Each
            // folder is listed as soon as it is made, so after a later step throws, made still
            // names the ones created.
            if (::mkdirat(step.fd(), encoded.constData(), 0777) != 0)
                refuseFolder(path, systemErrorText(errno));
            *made << path;
        } else if (S_ISLNK(entry.st_mode)) {
            struct stat target
            {
            };
            if (::fstatat(step.fd(), encoded.constData(), &target, 0) != 0)
                refuseFolder(path, QStringLiteral("it is a link that leads nowhere"));
            if (entry.st_uid != ::geteuid() || target.st_uid != ::geteuid())
                refuseFolder(path,
                    QStringLiteral("it is a link, and another user owns the link or the folder it leads to"));
        }
        // For a folder just made, entry is still zeroed from its declaration, so it counts as no
        // link and is opened with O_NOFOLLOW.
        const bool followLink = S_ISLNK(entry.st_mode);
        FileHandle next(::openat(step.fd(), encoded.constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
        if (!next.isOpen())
            refuseFolder(path, systemErrorText(errno == ELOOP ? ENOTDIR : errno));
        step = std::move(next);
    }
    return ExportFolder(path, std::move(step));
}

// Compares what the names lead to now with the device and inode stored at opening, since a
// replaced folder can carry the same name.
void ExportFolder::checkUnchanged() const
{
    struct stat now
    {
    };
    // Uses lstat, so a link put in the folder's place fails the directory test even if it leads to
    // the same folder.
    const bool same = ::lstat(QFile::encodeName(m_resolved).constData(), &now) == 0 && S_ISDIR(now.st_mode)
        && now.st_dev == m_device && now.st_ino == m_inode;
    struct stat through
    {
    };
    // Needed only when the chosen path went through a link: that path must still lead to the
    // folder held, even if the folder itself has not moved.
    const bool linkSame = m_resolved == m_path
        || (::stat(QFile::encodeName(m_path).constData(), &through) == 0 && through.st_dev == m_device
            && through.st_ino == m_inode);
    if (!same || !linkSame)
        refuseFolder(m_path,
            QStringLiteral("it is no longer the folder that was chosen (it was moved or replaced "
                           "meanwhile); nothing was written"));
}

QStringList existingExportFiles(const QList<ExportFile> &files, const ExportFolder &folder)
{
    QStringList existing;
    for (const ExportFile &file : files) {
        struct stat info
        {
        };
        // Lookups start from the held descriptor, so the entries reported are those in the folder
        // that writeExport writes to, even if its name has changed hands.
        if (!alreadyInPlace(file, folder.fd())
            && ::fstatat(folder.fd(), QFile::encodeName(file.name).constData(), &info, AT_SYMLINK_NOFOLLOW)
                == 0
            && !(S_ISREG(info.st_mode)
                && leavesAlone(file, folder.fd(), folder.path() + QLatin1Char('/') + file.name)))
            existing << file.name;
    }
    return existing;
}

QString recoverInterruptedExport(const ExportFolder &folder)
{
    return FolderTransaction::recover(folder.path(), folder.fd());
}

namespace {

// Puts into the transaction each file that is not in place already (where is
// the folder, as alreadyInPlace takes it) and commits it.
template <typename Where>
QString commitExport(
    FolderTransaction &transaction, const QList<ExportFile> &files, const Where &where, QString *recovered)
{
    // A picture is opened again here and may have become unreadable since the list was built; the
    // exception then leaves before commit is reached.
    for (const ExportFile &file : files) {
        if (alreadyInPlace(file, where))
            continue;
        if (file.sourcePath.isEmpty())
            transaction.addFile(file.name, file.content);
        else
            transaction.addCopy(file.name, openExportPicture(file.sourcePath), file.sourcePath);
    }
    transaction.commit();
    // Set only after the commit, so when that throws, the caller's text stays as it was.
    if (recovered)
        *recovered = transaction.recovered();
    // An empty list has no last file to ask for, so it gives an empty path.
    return files.isEmpty() ? QString() : transaction.pathOf(files.constLast().name);
}

} // namespace

QString writeExport(const QList<ExportFile> &files, const ExportFolder &folder, QString *recovered)
{
    // Comes before the transaction is created, because its refusal tells the user that nothing was
    // written.
    folder.checkUnchanged();
    FolderTransaction transaction(folder.path(), folder.fd());
    return commitExport(transaction, files, folder.fd(), recovered);
}

QString recoverInterruptedExport(const QString &folder)
{
    return FolderTransaction::recover(folder);
}

QString recoverInterruptedExports()
{
    return FolderTransaction::recoverAll();
}

QString writeExport(const QList<ExportFile> &files, const QString &folder, QString *recovered)
{
    FolderTransaction transaction(folder);
    // Passing a QDir selects the alreadyInPlace that compares canonical paths; the overload above
    // passes a descriptor and gets the one that compares inodes.
    return commitExport(transaction, files, QDir(folder), recovered);
}

} // namespace Hoverlux
