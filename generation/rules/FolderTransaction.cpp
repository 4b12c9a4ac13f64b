#include "FolderTransaction.h"

#include "Exception.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

[[noreturn]] void throwFailure(const char *verb, const FileError &error)
{
    throw Exception(QStringLiteral("Cannot %1 %2: %3")
                        .arg(QLatin1String(verb), QDir::toNativeSeparators(error.path()), error.reason()));
}

} // namespace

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

void FolderTransaction::stage(const QString &name,
                              const std::function<void(const FileHandle &, const QString &)> &fill)
{
    const QString target = pathOf(name);
    // Short and hidden whatever the name, so that it neither runs past the
    // longest name the folder allows nor shows up as one of the results.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = pathOf(QStringLiteral(".hoverlux-%1.part")
                                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        FileHandle file;
        try {
            file = SafeFile::createExclusive(temporary, 0666);
        } catch (const FileError &error) {
            if (error.errorCode() == EEXIST)
                continue;
            throw FileError(target, error.errorCode());
        }
        m_entries.append(Entry{name, temporary, State::Staged});
        try {
            fill(file, target);
            if (const int failure = file.close(); failure != 0)
                throw FileError(target, failure);
        } catch (...) {
            file.close();
            ::unlink(QFile::encodeName(temporary).constData());
            m_entries.removeLast();
            throw;
        }
        return;
    }
    throw FileError(target, EEXIST);
}

void FolderTransaction::addFile(const QString &name, const QByteArray &content)
{
    try {
        stage(name, [&](const FileHandle &file, const QString &path) {
            SafeFile::writeAll(file, path, content.constData(), content.size());
        });
    } catch (const FileError &error) {
        throwFailure("write", error);
    }
}

void FolderTransaction::addCopy(const QString &name, const QString &sourcePath)
{
    try {
        const FileHandle source = SafeFile::openRegular(sourcePath);
        stage(name, [&](const FileHandle &file, const QString &path) {
            SafeFile::copyContent(source, sourcePath, file, path);
        });
    } catch (const FileError &error) {
        throwFailure(error.path() == sourcePath ? "read" : "write", error);
    }
}

void FolderTransaction::moveIntoPlace(Entry &entry)
{
    const QString target = pathOf(entry.name);
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::lstat(nativeTarget.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throw FileError(target, errno);
    if (!exists) {
        // Something that took the name since is not ours to remove on a roll-back.
        if (!SafeFile::renameWithoutReplace(entry.temporary, target))
            throw FileError(target, EEXIST);
        entry.state = State::Created;
        return;
    }
    // A folder under the name is not ours to replace, nor to move aside.
    if (S_ISDIR(existing.st_mode))
        throw FileError(target, EISDIR);
    // Swapped, an earlier file waits under the temporary name until the whole
    // set is in place, and can be put back after a later failure.
    const QByteArray nativeTemporary = QFile::encodeName(entry.temporary);
    if (::renameat2(AT_FDCWD, nativeTemporary.constData(), AT_FDCWD, nativeTarget.constData(), RENAME_EXCHANGE) == 0) {
        entry.state = State::Exchanged;
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw FileError(target, errno);
    // A file system without the swap: a plain rename still never leaves half
    // a file under the name.
    if (::rename(nativeTemporary.constData(), nativeTarget.constData()) != 0)
        throw FileError(target, errno);
    entry.state = State::Replaced;
}

void FolderTransaction::commit()
{
    try {
        for (Entry &entry : m_entries)
            moveIntoPlace(entry);
    } catch (const FileError &error) {
        rollBack();
        throwFailure("write", error);
    } catch (...) {
        rollBack();
        throw;
    }
    m_committed = true;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.state == State::Exchanged)
            ::unlink(QFile::encodeName(entry.temporary).constData());
    }
}

void FolderTransaction::rollBack() noexcept
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        const QByteArray temporary = QFile::encodeName(entry->temporary);
        switch (entry->state) {
        case State::Staged:
            ::unlink(temporary.constData());
            break;
        case State::Created:
            ::unlink(QFile::encodeName(pathOf(entry->name)).constData());
            break;
        case State::Exchanged:
            if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, QFile::encodeName(pathOf(entry->name)).constData(),
                            RENAME_EXCHANGE)
                == 0)
                ::unlink(temporary.constData());
            break;
        case State::Replaced:
            // The earlier file is gone; the new one is whole.
            break;
        }
    }
    m_entries.clear();
}

} // namespace Hoverlux
