#include "core/FileSrc.h"

#include "core/ByteStream.h"
#include "core/Exception.h"
#include "core/SafeFile.h"
#include "core/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTime>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using Hoverlux::copyExact;
using Hoverlux::Exception;
using Hoverlux::readError;
using Hoverlux::readExact;
using Hoverlux::readInt32;
using Hoverlux::writeError;
using Hoverlux::writeExact;
using Hoverlux::writeInt32;

namespace {

// A piece stored as it is needs its mark byte too, so pieces stay one byte
// below the largest payload.
constexpr int kMaxPiece = TCompressStream::kMaxBlock - 1;
constexpr char kStoredPiece = 0;
constexpr char kDeflatedPiece = 1;

[[noreturn]] void cannotOpen(const QString &path)
{
    throw Exception(QStringLiteral("Cannot open file %1").arg(path));
}

// Everything after the last ".", when no ":" or separator follows it.
QString extensionOf(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('.'))
            return path.mid(i);
        if (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            break;
    }
    return {};
}

struct DeflateStream
{
    z_stream z {};
    DeflateStream()
    {
        if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
            throw Exception(QStringLiteral("Out of memory"));
    }
    ~DeflateStream() { deflateEnd(&z); }
    Q_DISABLE_COPY_MOVE(DeflateStream)
};

struct InflateStream
{
    z_stream z {};
    InflateStream()
    {
        if (inflateInit(&z) != Z_OK)
            throw Exception(QStringLiteral("Out of memory"));
    }
    ~InflateStream() { inflateEnd(&z); }
    Q_DISABLE_COPY_MOVE(InflateStream)
};

} // namespace

// ---------------------------------------------------------------- TFileSource

TFileSource::TFileSource(QObject *owner)
    : QObject(owner)
{ }

TFileSource::~TFileSource()
{
    deleteOwnedFile();
}

void TFileSource::deleteOwnedFile()
{
    if (m_ownsFile)
        QFile::remove(m_fileName);
    m_hold.close();
}

void TFileSource::setCompress(bool compress)
{
    m_compress = compress;
    if (compress)
        m_store = true;
}

QString TFileSource::FileName() const
{
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        return {};
    return m_fileName;
}

void TFileSource::setFileName(const QString &fileName)
{
    // Writing the path it already holds must not delete the file it names.
    if (fileName == m_fileName)
        return;
    deleteOwnedFile();
    m_fileName = fileName;
    m_ownsFile = false;
    m_extension = extensionOf(fileName);
}

namespace {

// Creates "~fs<seconds><n><extension>" in the private temporary folder with
// the first free n and keeps it open, so that it is written through the very
// file that was created.
std::pair<QString, Hoverlux::FileHandle> createTempFile(const QString &extension)
{
    const QString base = Hoverlux::privateTempFolder() + QStringLiteral("~fs")
        + QString::number(QTime::currentTime().second());
    // The extension comes from stored data: it must not lead out of the folder.
    const bool extensionIsPlain = !extension.contains(QLatin1Char('/')) && !extension.contains(QChar(0));
    for (quint64 n = 0;; ++n) {
        const QString candidate = base + QString::number(n) + extension;
        if (!extensionIsPlain)
            throw Exception(QStringLiteral("Cannot open file %1: %2")
                                .arg(candidate, QString::fromLocal8Bit(std::strerror(EINVAL))));
        try {
            // Exclusive: a name taken since we looked is skipped, never opened.
            return { candidate, Hoverlux::SafeFile::createExclusive(candidate) };
        } catch (const Hoverlux::FileError &error) {
            if (error.errorCode() != EEXIST)
                throw Exception(QStringLiteral("Cannot open file %1").arg(error.message()));
        }
    }
}

[[noreturn]] void tempWriteError(const Hoverlux::FileError &error)
{
    throw Exception(QStringLiteral("Stream write error: %1").arg(error.message()));
}

} // namespace

QString TFileSource::MakeTempName() const
{
    return createTempFile(m_extension).first;
}

void TFileSource::ReadFileData(QIODevice &stream)
{
    auto [path, handle] = createTempFile(m_extension);
    // A second "FileData" in one stream must not leave the first file behind.
    deleteOwnedFile();
    m_fileName = path;
    // Owned before a byte is written, so that after a failure this component
    // still removes the file when it goes.
    m_ownsFile = true;
    // A descriptor of its own, so that the lock outlives the writer's.
    m_hold = Hoverlux::FileHandle(::fcntl(handle.fd(), F_DUPFD_CLOEXEC, 0));
    if (m_hold.isOpen())
        ::flock(m_hold.fd(), LOCK_SH | LOCK_NB);

    Hoverlux::SafeFile::FileWriter file(std::move(handle), path);
    try {
        if (m_compress) {
            TCompressStream().UnpackStream(stream, file);
        } else {
            const qint32 size = readInt32(stream);
            if (size < 0)
                readError();
            copyExact(stream, file, size);
        }
        file.finish();
    } catch (const Hoverlux::FileError &error) {
        tempWriteError(error);
    } catch (const Exception &) {
        // The stream's own "Stream write error" says neither file nor cause.
        if (file.failure())
            tempWriteError(*file.failure());
        throw;
    }
}

int TFileSource::removeStaleTempFiles()
{
    // A file this young may be a starting run's, created a moment before
    // its lock is taken.
    constexpr time_t settling = 10;
    int removed = 0;
    try {
        const QByteArray folder = QFile::encodeName(Hoverlux::privateTempFolder());
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *const dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
        if (!dir) {
            if (dirFd >= 0)
                ::close(dirFd);
            return 0;
        }
        const time_t now = ::time(nullptr);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (std::strncmp(name, "~fs", 3) != 0 || name[3] < '0' || name[3] > '9')
                continue;
            const Hoverlux::FileHandle file(
                ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
            struct stat opened
            {
            };
            struct stat named
            {
            };
            // Only a regular file of ours that nobody holds, still under its name.
            if (file.isOpen() && ::fstat(file.fd(), &opened) == 0 && S_ISREG(opened.st_mode)
                && opened.st_uid == ::geteuid() && opened.st_mtime + settling < now
                && ::flock(file.fd(), LOCK_EX | LOCK_NB) == 0
                && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
                && named.st_ino == opened.st_ino && ::unlinkat(dirFd, name, 0) == 0)
                ++removed;
        }
        ::closedir(dir);
    } catch (const Exception &) {
        // No private folder: nothing of ours to tidy.
    }
    return removed;
}

void TFileSource::WriteFileData(QIODevice &stream)
{
    if (!QFileInfo(m_fileName).isFile()) {
        throw Exception(objectName() + QStringLiteral(" cannot store file: ") + m_fileName
            + QStringLiteral(" (file is missing)"));
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(m_fileName);
    const qint64 size = file.size();
    if (size > std::numeric_limits<qint32>::max()) {
        throw Exception(objectName() + QStringLiteral(" cannot store file: ") + m_fileName
            + QStringLiteral(" (file is larger than 2 GiB)"));
    }
    if (m_compress) {
        TCompressStream().PackStream(file, stream, size);
    } else {
        writeInt32(stream, qint32(size));
        copyExact(file, stream, size);
    }
}

void TFileSource::defineProperties(Hoverlux::PropertyFiler &filer)
{
    filer.defineBinaryProperty(
        QStringLiteral("FileData"), [this](QIODevice &stream) { ReadFileData(stream); },
        [this](QIODevice &stream) { WriteFileData(stream); }, m_store);
}

// ---------------------------------------------------------------- TCompressStream

TCompressStream::TCompressStream()
    : Signature(QByteArrayLiteral("PMCS10"))
    , m_piece(new char[kMaxBlock])
    , m_payload(new char[kMaxBlock])
{ }

TCompressStream::~TCompressStream() = default;

void TCompressStream::PackStream(QIODevice &source, QIODevice &dest, qint64 count)
{
    writeExact(dest, Signature.constData(), Signature.size());
    const qint64 totalAt = dest.pos();
    writeInt32(dest, 0);

    DeflateStream deflater;
    qint64 total = 0;
    while (count > 0) {
        const qint64 n = source.read(m_piece.get(), std::min<qint64>(count, kMaxPiece));
        if (n <= 0)
            readError();

        // Deflated only when that is shorter than the piece itself.
        deflateReset(&deflater.z);
        deflater.z.next_in = reinterpret_cast<Bytef *>(m_piece.get());
        deflater.z.avail_in = uInt(n);
        deflater.z.next_out = reinterpret_cast<Bytef *>(m_payload.get() + 1);
        deflater.z.avail_out = uInt(n - 1);
        const bool deflated = deflate(&deflater.z, Z_FINISH) == Z_STREAM_END;
        qint64 payloadSize = 0;
        if (deflated) {
            m_payload[0] = kDeflatedPiece;
            payloadSize = 1 + qint64(deflater.z.total_out);
        } else {
            m_payload[0] = kStoredPiece;
            std::memcpy(m_payload.get() + 1, m_piece.get(), size_t(n));
            payloadSize = 1 + n;
        }

        writeInt32(dest, qint32(payloadSize));
        writeExact(dest, m_payload.get(), payloadSize);
        total += payloadSize + 4;
        if (total > std::numeric_limits<qint32>::max())
            writeError();
        count -= n;
    }

    const qint64 end = dest.pos();
    if (!dest.seek(totalAt))
        writeError();
    writeInt32(dest, qint32(total));
    if (!dest.seek(end))
        writeError();
}

void TCompressStream::UnpackStream(QIODevice &source, QIODevice &dest)
{
    char signature[6];
    readExact(source, signature, sizeof signature);
    if (QByteArray(signature, sizeof signature) != Signature)
        throw Exception(QStringLiteral("Wrong file type"));

    qint64 total = readInt32(source);
    InflateStream inflater;
    while (total > 0) {
        const qint32 payloadSize = readInt32(source);
        // A block must fit the work area and lie within the announced total.
        if (payloadSize < 1 || payloadSize > kMaxBlock || qint64(payloadSize) + 4 > total)
            readError();
        readExact(source, m_payload.get(), payloadSize);

        if (m_payload[0] == kStoredPiece) {
            writeExact(dest, m_payload.get() + 1, payloadSize - 1);
        } else if (m_payload[0] == kDeflatedPiece) {
            inflateReset(&inflater.z);
            inflater.z.next_in = reinterpret_cast<Bytef *>(m_payload.get() + 1);
            inflater.z.avail_in = uInt(payloadSize - 1);
            inflater.z.next_out = reinterpret_cast<Bytef *>(m_piece.get());
            inflater.z.avail_out = uInt(kMaxBlock);
            // The payload must be one whole zlib stream, nothing after it, and
            // decode to a piece that fits the work area.
            if (inflate(&inflater.z, Z_FINISH) != Z_STREAM_END || inflater.z.avail_in != 0)
                readError();
            writeExact(dest, m_piece.get(), qint64(inflater.z.total_out));
        } else {
            readError();
        }
        total -= qint64(payloadSize) + 4;
    }
}
