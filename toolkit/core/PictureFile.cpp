#include "core/PictureFile.h"

#include "core/PictureSize.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

// All of size bytes at offset, or false.
bool readAt(int fd, off_t offset, unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

quint32 bigEndian(const unsigned char *bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool isGif(int fd)
{
    unsigned char header[10];
    if (!readAt(fd, 0, header, sizeof header))
        return false;
    if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0)
        return false;
    const unsigned width = header[6] | (header[7] << 8);
    const unsigned height = header[8] | (header[9] << 8);
    return width > 0 && height > 0;
}

bool isPng(int fd)
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    unsigned char header[24];
    if (!readAt(fd, 0, header, sizeof header) || std::memcmp(header, signature, sizeof signature) != 0)
        return false;
    // The first chunk is the image header, 13 bytes long.
    if (bigEndian(header + 8, 4) != 13 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    const quint32 width = bigEndian(header + 16, 4);
    const quint32 height = bigEndian(header + 20, 4);
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff;
}

bool isJpeg(int fd)
{
    unsigned char start[3];
    if (!readAt(fd, 0, start, sizeof start) || start[0] != 0xff || start[1] != 0xd8 || start[2] != 0xff)
        return false;
    // The frame header, which holds the size, follows any number of other
    // segments; the scan begins after it.
    off_t offset = 2;
    for (int segments = 0; segments < 4096; ++segments) {
        unsigned char marker[4];
        if (!readAt(fd, offset, marker, 2) || marker[0] != 0xff)
            return false;
        if (marker[1] == 0xff) { // fill byte
            ++offset;
            continue;
        }
        const unsigned char kind = marker[1];
        if (kind == 0x01 || (kind >= 0xd0 && kind <= 0xd7)) { // no length follows
            offset += 2;
            continue;
        }
        if (kind == 0xd9 || kind == 0xda) // end of image, or the scan, before any frame
            return false;
        if (!readAt(fd, offset + 2, marker + 2, 2))
            return false;
        const quint32 length = bigEndian(marker + 2, 2);
        if (length < 2)
            return false;
        const bool frame = kind >= 0xc0 && kind <= 0xcf && kind != 0xc4 && kind != 0xc8 && kind != 0xcc;
        if (frame) {
            unsigned char sizes[5];
            if (length < 2 + sizeof sizes || !readAt(fd, offset + 4, sizes, sizeof sizes))
                return false;
            return bigEndian(sizes + 1, 2) > 0 && bigEndian(sizes + 3, 2) > 0;
        }
        offset += 2 + off_t(length);
    }
    return false;
}

} // namespace

QString pictureContentProblem(int fd)
{
    if (isGif(fd) || isPng(fd) || isJpeg(fd))
        return {};
    // WebP, SVG and AVIF: a head that gives the picture its size.
    QByteArray head(pictureHeadLimit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < head.size()) {
        const ssize_t read = ::pread(fd, head.data() + got, size_t(head.size() - got), off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += read;
    }
    head.truncate(got);
    if (pictureSizeFromHead(head).isValid())
        return {};
    return QStringLiteral("it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture");
}

FileHandle openPicture(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    // Looked at first: opening a device may already act on it.
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        throw SafeFile::notRegular(path, info.st_mode);
    // O_NONBLOCK: a named pipe under the name is not waited on; O_NOFOLLOW:
    // a link is shown for what it is, so a picture is always the file it names.
    FileHandle file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!file.isOpen()) {
        const int failure = errno;
        if (failure == ELOOP && ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            const QString target = QFile::symLinkTarget(path);
            throw FileError(path, 0,
                target.isEmpty()
                    ? QStringLiteral("it is a link; choose the picture it leads to")
                    : QStringLiteral("it is a link to %1; choose that picture itself").arg(target));
        }
        throw FileError(path, failure);
    }
    if (::fstat(file.fd(), &info) != 0)
        throw FileError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw SafeFile::notRegular(path, info.st_mode);
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError(path, errno);
    if (const QString problem = pictureContentProblem(file.fd()); !problem.isEmpty())
        throw FileError(path, 0, problem);
    return file;
}

} // namespace Hoverlux
