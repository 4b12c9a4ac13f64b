#include "PreviewWriter.h"

#include "BrowserText.h"
#include "Exception.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

[[noreturn]] void throwIoError(int errorCode)
{
    throw Exception(ioErrorText(errorCode));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Writes a fresh file beside pagePath and renames it over pagePath. The new
// file is created exclusively, and rename replaces whatever entry holds the
// name (a symbolic link included) instead of writing through it.
void replaceFile(const QString &pagePath, const QByteArray &bytes)
{
    QByteArray temporary = QFile::encodeName(pagePath) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throwIoError(errno);

    int failure = 0;
    if (!writeAll(fd, bytes))
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), QFile::encodeName(pagePath).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        throwIoError(failure);
    }
}

// Copies source to destination unless a file of that name exists. The copy is
// created exclusively, so an existing file or a link planted under the name is
// never touched, and the kernel moves the bytes without a round trip through
// us or a forced flush to disk. A copy that fails part way is removed.
bool copyWithoutOverwrite(const QString &source, const QString &destination)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    const QByteArray target = QFile::encodeName(destination);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }

    bool inKernel = true;
    bool copied = true;
    for (;;) {
        ssize_t moved = 0;
        if (inKernel) {
            moved = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false; // another file system, or none of the kind: copy by hand
                continue;
            }
        } else {
            char buffer[65536];
            moved = ::read(in, buffer, sizeof buffer);
            if (moved > 0 && !writeAll(out, QByteArray::fromRawData(buffer, moved)))
                moved = -1;
        }
        if (moved == 0)
            break;
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            copied = false;
            break;
        }
    }
    if (::close(out) != 0)
        copied = false;
    ::close(in);
    if (!copied)
        ::unlink(target.constData());
    return copied;
}

} // namespace

QString ioErrorText(int errorCode)
{
    switch (errorCode) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("File access denied");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(errorCode);
    }
}

QString writePreview(const RolloverSettings &settings, const QString &border, const QString &tempFolder,
                     const QString &scriptPath)
{
    const QStringList lines = previewPageLines(settings, border);
    const QString pagePath = tempFolder + previewPageFileName;
    replaceFile(pagePath, browserText(crlfText(lines)));

    const auto copyIfAbsent = [](const QString &source, const QString &destination) {
        if (!source.isEmpty())
            copyWithoutOverwrite(source, destination);
    };
    copyIfAbsent(scriptPath, tempFolder + previewScriptFileName);
    for (const QString &picture : {settings.upPath, settings.downPath, settings.clickPath})
        copyIfAbsent(picture, tempFolder + pictureFileName(picture));
    return pagePath;
}

} // namespace Hoverlux
