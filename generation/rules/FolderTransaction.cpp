#include "FolderTransaction.h"

#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

QString reasonOf(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

[[noreturn]] void throwFailure(const char *verb, const QString &path, int errorCode)
{
    throw Exception(QStringLiteral("Cannot %1 %2: %3")
                        .arg(QLatin1String(verb), QDir::toNativeSeparators(path), reasonOf(errorCode)));
}

// 0 on success, else the errno of the failure.
int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

bool unsupported(int errorCode)
{
    return errorCode == EINVAL || errorCode == ENOSYS || errorCode == EOPNOTSUPP;
}

} // namespace

int openRegularFile(const QString &path, int *failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *failure = errno;
        return -1;
    }
    struct stat info {};
    *failure = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : !S_ISREG(info.st_mode) ? EINVAL : 0;
    if (*failure == 0)
        return fd;
    ::close(fd);
    return -1;
}

FolderTransaction::FolderTransaction(QString folder)
    : m_folder(std::move(folder))
{
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
}

FolderTransaction::~FolderTransaction()
{
    if (!m_committed)
        rollBack();
}

QString FolderTransaction::pathOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

int FolderTransaction::stage(const QString &name)
{
    const QByteArray target = QFile::encodeName(pathOf(name));
    // Short and hidden whatever the name, so that it neither runs past the
    // longest name the folder allows nor shows up as one of the results.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporaryName = QStringLiteral(".hoverlux-%1.part")
                                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QByteArray temporary = QFile::encodeName(pathOf(temporaryName));
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_entries.append(Entry{name, temporary, target, State::Staged});
            return fd;
        }
        if (errno != EEXIST)
            throwFailure("write", pathOf(name), errno);
    }
    throwFailure("write", pathOf(name), EEXIST);
}

void FolderTransaction::abandon(int fd, const QString &name, int failure)
{
    ::close(fd);
    ::unlink(m_entries.constLast().temporary.constData());
    m_entries.removeLast();
    throwFailure("write", pathOf(name), failure);
}

void FolderTransaction::addFile(const QString &name, const QByteArray &content)
{
    const int fd = stage(name);
    int failure = writeAll(fd, content.constData(), content.size());
    if (failure != 0)
        abandon(fd, name, failure);
    if (::close(fd) != 0 && errno != EINTR) {
        failure = errno;
        ::unlink(m_entries.constLast().temporary.constData());
        m_entries.removeLast();
        throwFailure("write", pathOf(name), failure);
    }
}

void FolderTransaction::addCopy(const QString &name, const QString &sourcePath)
{
    int openFailure = 0;
    const int in = openRegularFile(sourcePath, &openFailure);
    if (in < 0)
        throwFailure("read", sourcePath, openFailure);

    int out = -1;
    try {
        out = stage(name);
    } catch (...) {
        ::close(in);
        throw;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int failure = errno;
            ::close(in);
            ::close(out);
            ::unlink(m_entries.constLast().temporary.constData());
            m_entries.removeLast();
            throwFailure("read", sourcePath, failure);
        }
        if (const int failure = writeAll(out, buffer, got); failure != 0) {
            ::close(in);
            abandon(out, name, failure);
        }
    }
    ::close(in);
    if (::close(out) != 0 && errno != EINTR) {
        const int failure = errno;
        ::unlink(m_entries.constLast().temporary.constData());
        m_entries.removeLast();
        throwFailure("write", pathOf(name), failure);
    }
}

void FolderTransaction::moveIntoPlace(Entry &entry)
{
    struct stat existing {};
    const bool exists = ::lstat(entry.target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throwFailure("write", pathOf(entry.name), errno);
    // A folder under the name is not ours to replace, nor to move aside.
    if (exists && S_ISDIR(existing.st_mode))
        throwFailure("write", pathOf(entry.name), EISDIR);
    // Swapped, an earlier file waits under the temporary name until the whole
    // set is in place, and can be put back after a later failure.
    const unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, entry.temporary.constData(), AT_FDCWD, entry.target.constData(), flags) == 0) {
        entry.state = exists ? State::Exchanged : State::Created;
        return;
    }
    if (!unsupported(errno))
        throwFailure("write", pathOf(entry.name), errno);
    // A file system without those renames: a plain one still never leaves
    // half a file under the name.
    if (::rename(entry.temporary.constData(), entry.target.constData()) != 0)
        throwFailure("write", pathOf(entry.name), errno);
    entry.state = exists ? State::Replaced : State::Created;
}

void FolderTransaction::commit()
{
    try {
        for (Entry &entry : m_entries)
            moveIntoPlace(entry);
    } catch (...) {
        rollBack();
        throw;
    }
    m_committed = true;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.state == State::Exchanged)
            ::unlink(entry.temporary.constData());
    }
}

void FolderTransaction::rollBack() noexcept
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        switch (entry->state) {
        case State::Staged:
            ::unlink(entry->temporary.constData());
            break;
        case State::Created:
            ::unlink(entry->target.constData());
            break;
        case State::Exchanged:
            if (::renameat2(AT_FDCWD, entry->temporary.constData(), AT_FDCWD, entry->target.constData(),
                            RENAME_EXCHANGE)
                == 0)
                ::unlink(entry->temporary.constData());
            break;
        case State::Replaced:
            // The earlier file is gone; the new one is whole.
            break;
        }
    }
    m_entries.clear();
}

} // namespace Hoverlux
