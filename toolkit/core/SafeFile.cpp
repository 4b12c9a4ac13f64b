#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Hoverlux {

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

namespace {

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

void closeFile(FileHandle &file, const QString &path)
{
    if (const int failure = file.close(); failure != 0)
        throw FileError(path, failure);
}

QByteArray randomSuffix()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return suffix;
}

// The rename that put path in place reaches the disk with the folder.
void syncFolderOf(const QString &path)
{
    const QByteArray native = nativeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    // A folder this user may write in but not read cannot be opened to be
    // synced; the file is in place all the same. Some file systems cannot
    // sync a folder; their renames are as durable as they get.
    const FileHandle dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen() && ::fsync(dir.fd()) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw FileError(path, errno);
}

// A new file beside a destination, removed when it goes unless it took the
// destination's name. Failures name the destination: that is the file the
// user knows.
class FileBeside
{
public:
    FileBeside(const QString &destination, mode_t mode)
        : m_destination(destination)
    {
        const QByteArray target = nativeName(destination);
        const qsizetype slash = target.lastIndexOf('/');
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Hidden, so that one a crash leaves behind is not taken for the
            // user's file.
            QByteArray name = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.' + randomSuffix();
            int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            // A name at the length limit leaves no room for a suffix.
            if (fd < 0 && errno == ENAMETOOLONG) {
                name = target.left(slash + 1) + ".hoverlux-" + randomSuffix();
                fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            }
            if (fd >= 0) {
                m_name = name;
                m_file = FileHandle(fd);
                return;
            }
            if (errno != EEXIST)
                throw FileError(destination, errno);
        }
        throw FileError(destination, EEXIST);
    }

    ~FileBeside()
    {
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    Q_DISABLE_COPY_MOVE(FileBeside)

    const FileHandle &file() const { return m_file; }

    void finish(SafeFile::Sync sync)
    {
        if (sync == SafeFile::Sync::ToDisk && ::fsync(m_file.fd()) != 0)
            throw FileError(m_destination, errno);
        closeFile(m_file, m_destination);
    }

    // Takes the destination's name, whatever holds it now.
    void replaceDestination(SafeFile::Sync sync = SafeFile::Sync::None)
    {
        if (::rename(m_name.constData(), nativeName(m_destination).constData()) != 0)
            throw FileError(m_destination, errno);
        m_name.clear();
        if (sync == SafeFile::Sync::ToDisk)
            syncFolderOf(m_destination);
    }

    // Takes the destination's name only while nothing holds it.
    bool takeFreeDestination()
    {
        if (!SafeFile::renameWithoutReplace(QFile::decodeName(m_name), m_destination))
            return false;
        m_name.clear();
        return true;
    }

private:
    QString m_destination;
    QByteArray m_name;
    FileHandle m_file;
};

// One read(2), made again when interrupted: the bytes read, 0 at the end.
qint64 readSome(const FileHandle &file, const QString &path, char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw FileError(path, errno);
    }
}

qint64 readAt(const FileHandle &file, const QString &path, char *buffer, qint64 size, off_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(file.fd(), buffer, size_t(size), offset);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw FileError(path, errno);
    }
}

// The bytes from..to of both files; true when they are the same. Stops
// early once another range was found to differ.
bool sameRange(const FileHandle &a, const QString &aPath, const FileHandle &b, const QString &bPath,
    off_t from, off_t to, const std::atomic<bool> &differs)
{
    constexpr qint64 piece = 128 * 1024;
    const std::unique_ptr<char[]> left(new char[piece]);
    const std::unique_ptr<char[]> right(new char[piece]);
    for (off_t at = from; at < to && !differs;) {
        const qint64 got = readAt(a, aPath, left.get(), std::min<qint64>(piece, to - at), at);
        // Shorter than measured: changing under us, so not the same.
        if (got == 0 || readAt(b, bPath, right.get(), got, at) != got
            || std::memcmp(left.get(), right.get(), size_t(got)) != 0)
            return false;
        at += got;
    }
    return !differs;
}

// Both files hold size bytes; true when the bytes are the same. Large files
// are compared in ranges side by side: one core cannot read the page cache
// as fast as the memory delivers it.
bool sameContent(
    const FileHandle &a, const QString &aPath, const FileHandle &b, const QString &bPath, off_t size)
{
    constexpr off_t rangeSize = 8 * 1024 * 1024;
    const int ranges = int(std::clamp<off_t>(
        size / rangeSize, 1, std::max(1u, std::min(4u, std::thread::hardware_concurrency()))));
    std::atomic<bool> differs = false;
    std::vector<std::optional<FileError>> failures(static_cast<std::size_t>(ranges));
    const auto compare = [&](int index) {
        try {
            if (!sameRange(a, aPath, b, bPath, size * index / ranges, size * (index + 1) / ranges, differs))
                differs = true;
        } catch (const FileError &error) {
            failures[size_t(index)] = error;
            differs = true;
        }
    };
    std::vector<std::thread> helpers;
    for (int index = 1; index < ranges; ++index)
        helpers.emplace_back(compare, index);
    compare(0);
    for (std::thread &helper : helpers)
        helper.join();
    for (const std::optional<FileError> &failure : failures) {
        if (failure)
            throw *failure;
    }
    if (differs)
        return false;
    char extra = 0;
    return readAt(a, aPath, &extra, 1, size) == 0;
}

} // namespace

FileError::FileError(const QString &path, int errorCode)
    : FileError(path, errorCode, systemErrorText(errorCode))
{
}

FileError::FileError(const QString &path, int errorCode, const QString &reason)
    : Exception(QStringLiteral("%1: %2").arg(path, reason))
    , m_path(path)
    , m_errorCode(errorCode)
    , m_reason(reason)
{
}

FileHandle::~FileHandle()
{
    close();
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

int FileHandle::close() noexcept
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result != 0 && errno != EINTR ? errno : 0;
}

namespace SafeFile {

FileError notRegular(const QString &path, mode_t mode)
{
    if (S_ISDIR(mode))
        return FileError(path, EISDIR);
    if (S_ISFIFO(mode))
        return FileError(path, 0, QStringLiteral("Is a named pipe (FIFO), not a regular file"));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileError(path, 0, QStringLiteral("Is a device, not a regular file"));
    if (S_ISSOCK(mode))
        return FileError(path, 0, QStringLiteral("Is a socket, not a regular file"));
    return FileError(path, 0, QStringLiteral("Is not a regular file"));
}

FileHandle openRegular(const QString &path)
{
    const QByteArray name = nativeName(path);
    // Looked at before it is opened: opening a named pipe waits for a writer,
    // and opening a device may already act on it.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        throw FileError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw notRegular(path, info.st_mode);

    // Without blocking all the same, in case the name changed hands since.
    FileHandle file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen())
        throw FileError(path, errno);
    if (::fstat(file.fd(), &info) != 0)
        throw FileError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw notRegular(path, info.st_mode);
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError(path, errno);
    return file;
}

QByteArray readAll(const QString &path)
{
    const FileHandle file = openRegular(path);
    QByteArray content;
    char buffer[16 * 1024];
    for (;;) {
        const qint64 got = readSome(file, path, buffer, sizeof buffer);
        if (got == 0)
            return content;
        content.append(buffer, got);
    }
}

FileHandle createExclusive(const QString &path, mode_t mode)
{
    FileHandle file(::open(nativeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen())
        throw FileError(path, errno);
    return file;
}

bool renameWithoutReplace(const QString &from, const QString &to)
{
    const QByteArray source = nativeName(from);
    const QByteArray target = nativeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw FileError(to, errno);
    // A file system without the flag: a hard link is just as exclusive.
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        throw FileError(to, errno);
    }
    ::unlink(source.constData());
    return true;
}

void writeAll(const FileHandle &file, const QString &path, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(file.fd(), data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(path, errno);
        }
        if (written == 0)
            throw FileError(path, EIO);
        data += written;
        size -= written;
    }
}

void copyContent(const FileHandle &from, const QString &fromPath, const FileHandle &to, const QString &toPath)
{
    // A whole file into an empty one: on a file system that shares blocks
    // (Btrfs, XFS) the copy is a reflink, which costs no copying, and a
    // later change to either file stays its own (copy on write).
    struct stat target {};
    if (::lseek(from.fd(), 0, SEEK_CUR) == 0 && ::fstat(to.fd(), &target) == 0 && target.st_size == 0
        && ::ioctl(to.fd(), FICLONE, from.fd()) == 0) {
        ::lseek(from.fd(), 0, SEEK_END);
        ::lseek(to.fd(), 0, SEEK_END);
        return;
    }
    bool inKernel = true;
    char buffer[64 * 1024];
    for (;;) {
        if (inKernel) {
            const ssize_t moved = ::copy_file_range(from.fd(), nullptr, to.fd(), nullptr, std::size_t(1) << 30, 0);
            if (moved > 0)
                continue;
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                // Another file system, or one without the call: by hand.
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP
                    && errno != ETXTBSY)
                    throw FileError(toPath, errno);
            }
            // Some file systems answer 0 before the end: the read below says
            // whether it is one.
            inKernel = false;
        }
        const qint64 got = readSome(from, fromPath, buffer, sizeof buffer);
        if (got == 0)
            return;
        writeAll(to, toPath, buffer, got);
    }
}

void replace(const QString &path, const QByteArray &bytes, Sync sync, mode_t mode)
{
    struct stat existing {};
    const bool keepPermissions = ::lstat(nativeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode);

    FileBeside fresh(path, mode);
    writeAll(fresh.file(), path, bytes.constData(), bytes.size());
    if (keepPermissions && ::fchmod(fresh.file().fd(), existing.st_mode & 07777) != 0)
        throw FileError(path, errno);
    fresh.finish(sync);
    fresh.replaceDestination(sync);
}

bool copyWithoutOverwrite(const QString &source, const QString &destination)
{
    struct stat existing {};
    if (::lstat(nativeName(destination).constData(), &existing) == 0)
        return false;
    if (errno != ENOENT)
        throw FileError(destination, errno);

    const FileHandle in = openRegular(source);
    FileBeside fresh(destination, 0600);
    copyContent(in, source, fresh.file(), destination);
    fresh.finish(Sync::None);
    return fresh.takeFreeDestination();
}

bool holdsBytes(const FileHandle &file, const QString &path, const QByteArray &bytes)
{
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        throw FileError(path, errno);
    if (!S_ISREG(info.st_mode) || info.st_size != bytes.size())
        return false;
    QByteArray held(bytes.size(), Qt::Uninitialized);
    for (qsizetype at = 0; at < held.size();) {
        const qint64 got = readAt(file, path, held.data() + at, held.size() - at, off_t(at));
        if (got == 0)
            return false;
        at += got;
    }
    char extra = 0;
    return held == bytes && readAt(file, path, &extra, 1, off_t(bytes.size())) == 0;
}

bool sameBytes(const FileHandle &a, const QString &aPath, const FileHandle &b, const QString &bPath)
{
    struct stat aInfo {};
    struct stat bInfo {};
    if (::fstat(a.fd(), &aInfo) != 0)
        throw FileError(aPath, errno);
    if (::fstat(b.fd(), &bInfo) != 0)
        throw FileError(bPath, errno);
    if (!S_ISREG(aInfo.st_mode) || !S_ISREG(bInfo.st_mode) || aInfo.st_size != bInfo.st_size)
        return false;
    return (aInfo.st_dev == bInfo.st_dev && aInfo.st_ino == bInfo.st_ino)
        || sameContent(a, aPath, b, bPath, aInfo.st_size);
}

FileHandle openExistingRegular(int dir, const QByteArray &name)
{
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    FileHandle file(::openat(dir, name.constData(), flags | O_NOATIME));
    // O_NOATIME is the owner's alone.
    if (!file.isOpen() && errno == EPERM)
        file = FileHandle(::openat(dir, name.constData(), flags));
    struct stat info {};
    if (file.isOpen() && (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)))
        file.close();
    return file;
}

Refresh replaceIfDifferent(const QString &source, const QString &destination)
{
    return replaceIfDifferent(openRegular(source), source, destination);
}

Refresh replaceIfDifferent(const FileHandle &in, const QString &source, const QString &destination)
{
    struct stat sourceInfo {};
    if (::fstat(in.fd(), &sourceInfo) != 0)
        throw FileError(source, errno);
    const QByteArray target = nativeName(destination);

    struct stat existing {};
    if (::lstat(target.constData(), &existing) != 0) {
        if (errno != ENOENT)
            throw FileError(destination, errno);
        // Nothing there: the copy takes the free name once it is whole, so
        // that a crash never leaves half a picture under it. Should the name
        // be taken meanwhile, the copy replaces what took it.
        FileBeside fresh(destination, 0600);
        copyContent(in, source, fresh.file(), destination);
        fresh.finish(Sync::None);
        if (fresh.takeFreeDestination())
            return Refresh::Created;
        fresh.replaceDestination();
        return Refresh::Replaced;
    }

    if (S_ISREG(existing.st_mode) && existing.st_size == sourceInfo.st_size) {
        if (existing.st_dev == sourceInfo.st_dev && existing.st_ino == sourceInfo.st_ino)
            return Refresh::Unchanged; // the copy itself was chosen
        const FileHandle copy(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened {};
        if (copy.isOpen() && ::fstat(copy.fd(), &opened) == 0 && S_ISREG(opened.st_mode)
            && opened.st_ino == existing.st_ino && sameContent(in, source, copy, destination, sourceInfo.st_size))
            return Refresh::Unchanged;
    }

    FileBeside fresh(destination, 0600);
    copyContent(in, source, fresh.file(), destination);
    fresh.finish(Sync::None);
    fresh.replaceDestination();
    return Refresh::Replaced;
}

FileWriter::FileWriter(FileHandle file, QString path)
    : m_file(std::move(file))
    , m_path(std::move(path))
{
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

FileWriter::~FileWriter()
{
    QIODevice::close();
}

void FileWriter::finish()
{
    if (!m_failure) {
        if (const int failure = m_file.close(); failure != 0)
            m_failure = FileError(m_path, failure);
    }
    QIODevice::close();
    m_file.close();
    if (m_failure)
        throw *m_failure;
}

qint64 FileWriter::readData(char *, qint64)
{
    return -1;
}

qint64 FileWriter::writeData(const char *data, qint64 size)
{
    if (m_failure || !m_file.isOpen())
        return -1;
    try {
        writeAll(m_file, m_path, data, size);
    } catch (const FileError &error) {
        m_failure = error;
        setErrorString(error.message());
        return -1;
    }
    return size;
}

} // namespace SafeFile

} // namespace Hoverlux
