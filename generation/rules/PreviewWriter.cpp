#include "PreviewWriter.h"

#include "BrowserText.h"
#include "Exception.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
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

    // QFile::copy never overwrites and lands its copy by an exclusive rename.
    const auto copyIfAbsent = [](const QString &source, const QString &destination) {
        if (!source.isEmpty())
            QFile::copy(source, destination);
    };
    copyIfAbsent(scriptPath, tempFolder + previewScriptFileName);
    for (const QString &picture : {settings.upPath, settings.downPath, settings.clickPath})
        copyIfAbsent(picture, tempFolder + pictureFileName(picture));
    return pagePath;
}

} // namespace Hoverlux
