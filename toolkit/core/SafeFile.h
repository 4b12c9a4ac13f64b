#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace Hoverlux {

// The system's text for an errno value, as the user reads it.
QString systemErrorText(int code);

// A failed file operation: the file it concerns and the system's reason for
// it. The message reads "<file>: <reason>".
class FileError : public Exception
{
public:
    // The reason is the system's text for errorCode.
    FileError(const QString &path, int errorCode);
    // errorCode is 0 when the reason is no system error.
    FileError(const QString &path, int errorCode, const QString &reason);

    const QString &path() const noexcept { return m_path; }
    int errorCode() const noexcept { return m_errorCode; }
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_path;
    int m_errorCode = 0;
    QString m_reason;
};

// An open file descriptor, closed when the handle goes.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileHandle();
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int fd() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    // Closes now: the errno of a failed close, else 0 (an interrupted close
    // has closed the descriptor all the same).
    int close() noexcept;

private:
    int m_fd = -1;
};

// Files created, replaced and copied so that a name never leads elsewhere and
// a failure never leaves a half-written file. Every failure throws FileError
// naming the file the user knows (the destination, not a temporary name).
namespace SafeFile {

enum class Sync {
    None,   // the page cache is enough: temporary files made again on demand
    ToDisk, // on disk before the name is taken, and the folder after: files the user keeps
};

// Why an entry of this mode (not a regular file) cannot be read as one.
FileError notRegular(const QString &path, mode_t mode);

// Opens path for reading when it is a regular file; links are followed. A
// named pipe, device, socket or folder is refused without being waited on.
FileHandle openRegular(const QString &path);

// The whole content of the regular file at path.
QByteArray readAll(const QString &path);

// Creates path for writing; fails when anything, a link included, holds the
// name. mode is taken before the umask.
FileHandle createExclusive(const QString &path, mode_t mode = 0600);

// Gives the entry at from the name to while nothing holds it (a link or a
// folder counts); false, with both names left as they were, when something
// does. Failures name to.
bool renameWithoutReplace(const QString &from, const QString &to);

// Writes all size bytes; throws FileError(path) when the system refuses.
void writeAll(const FileHandle &file, const QString &path, const char *data, qint64 size);

// Copies from's bytes from its position to its end onto to: a whole file
// into an empty one by reflink where the file system can, else in the kernel
// when the file systems allow, else through a buffer.
void copyContent(const FileHandle &from, const QString &fromPath, const FileHandle &to, const QString &toPath);

// Replaces path with a file holding bytes: written beside it under a new
// hidden name and renamed over it, so that a link under the name is replaced, not
// followed, and after a failure the old file is whole and nothing is left
// behind. A new file gets mode (before the umask); a regular file that is
// replaced passes its permissions on.
void replace(const QString &path, const QByteArray &bytes, Sync sync, mode_t mode = 0600);

// Copies the regular file source to destination when nothing holds that name;
// false, with nothing touched and source not read, when something does. The
// copy appears whole or not at all.
bool copyWithoutOverwrite(const QString &source, const QString &destination);

// Whether the regular file open as file holds exactly bytes; whether two open
// regular files hold the same bytes. Neither changes a file's position.
bool holdsBytes(const FileHandle &file, const QString &path, const QByteArray &bytes);
bool sameBytes(const FileHandle &a, const QString &aPath, const FileHandle &b, const QString &bPath);

// Opens the entry name of the folder open as dir for reading, when it is a
// regular file (no link is followed, nothing is waited on, its access time
// is kept where the system allows); a closed handle otherwise.
FileHandle openExistingRegular(int dir, const QByteArray &name);

enum class Refresh {
    Created,   // nothing held the name
    Replaced,  // something else held it: a file of other content, a link
    Unchanged, // a regular file of the same content, left as it was
};

// Makes destination a copy of the regular file source: left alone when it
// already is one, else copied afresh under a hidden name and renamed over
// what held the name (or onto the free name).
Refresh replaceIfDifferent(const QString &source, const QString &destination);
// The same, from in, open at its start on the regular file sourcePath.
Refresh replaceIfDifferent(const FileHandle &in, const QString &sourcePath, const QString &destination);

// A write-only device over a new file (see createExclusive) for writers that
// take a QIODevice. A failed write returns -1 and keeps the failure; finish()
// closes the file and throws the first failure.
class FileWriter : public QIODevice
{
public:
    FileWriter(FileHandle file, QString path);
    ~FileWriter() override;

    bool isSequential() const override { return true; }
    const std::optional<FileError> &failure() const { return m_failure; }
    void finish();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    Q_DISABLE_COPY_MOVE(FileWriter)

    FileHandle m_file;
    QString m_path;
    std::optional<FileError> m_failure;
};

} // namespace SafeFile

} // namespace Hoverlux
