#include "core/PictureSize.h"

#include "core/SafeFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "core/AvifLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <type_traits>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

// Sizes beyond this are no sizes a page can give an element.
constexpr qint64 sideLimit = 1 << 24;

class Bytes
{
public:
    explicit Bytes(const QByteArray &data)
        : m_data(data)
    { }
    bool has(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at + count <= m_data.size();
    }
    quint32 at(qsizetype i) const { return static_cast<unsigned char>(m_data.at(i)); }
    quint32 big16(qsizetype i) const { return at(i) << 8 | at(i + 1); }
    quint32 big32(qsizetype i) const { return big16(i) << 16 | big16(i + 2); }
    quint32 little16(qsizetype i) const { return at(i) | at(i + 1) << 8; }
    quint32 little24(qsizetype i) const { return little16(i) | at(i + 2) << 16; }
    quint32 little32(qsizetype i) const { return little24(i) | at(i + 3) << 24; }
    bool startsWith(qsizetype i, const char *text) const
    {
        const qsizetype length = qsizetype(std::strlen(text));
        return has(i, length) && m_data.mid(i, length) == text;
    }

private:
    const QByteArray &m_data;
};

QSize checked(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > sideLimit || height > sideLimit)
        return {};
    return QSize(int(width), int(height));
}

QSize gifSize(const Bytes &b)
{
    if (!(b.startsWith(0, "GIF87a") || b.startsWith(0, "GIF89a")) || !b.has(6, 4))
        return {};
    return checked(b.little16(6), b.little16(8));
}

QSize pngSize(const Bytes &b)
{
    if (!b.startsWith(0, "\x89PNG\r\n\x1a\n") || !b.has(8, 16) || b.big32(8) != 13
        || !b.startsWith(12, "IHDR"))
        return {};
    return checked(b.big32(16), b.big32(20));
}

// Reads count bytes at offset into out; false when the picture ends first.
using ReadAt = std::function<bool(qint64 offset, unsigned char *out, qsizetype count)>;

QSize jpegSize(const ReadAt &read)
{
    unsigned char start[3];
    if (!read(0, start, sizeof start) || start[0] != 0xff || start[1] != 0xd8 || start[2] != 0xff)
        return {};
    // The frame header, which holds the size, follows any number of other
    // segments (a camera's may take more than the head); the scan comes
    // after it.
    qint64 offset = 2;
    for (int segments = 0; segments < 4096; ++segments) {
        unsigned char marker[4];
        if (!read(offset, marker, 2) || marker[0] != 0xff)
            return {};
        const unsigned char kind = marker[1];
        if (kind == 0xff) { // fill byte
            ++offset;
            continue;
        }
        if (kind == 0x01 || (kind >= 0xd0 && kind <= 0xd7)) { // no length follows
            offset += 2;
            continue;
        }
        if (kind == 0xd9 || kind == 0xda || !read(offset + 2, marker + 2, 2))
            return {};
        const quint32 length = quint32(marker[2]) << 8 | marker[3];
        if (length < 2)
            return {};
        const bool frame = kind >= 0xc0 && kind <= 0xcf && kind != 0xc4 && kind != 0xc8 && kind != 0xcc;
        if (frame) {
            unsigned char sizes[5]; // precision, height, width
            if (length < 2 + sizeof sizes || !read(offset + 4, sizes, sizeof sizes))
                return {};
            return checked(quint32(sizes[3]) << 8 | sizes[4], quint32(sizes[1]) << 8 | sizes[2]);
        }
        offset += 2 + qint64(length);
    }
    return {};
}

QSize jpegSize(const Bytes &b)
{
    return jpegSize([&b](qint64 offset, unsigned char *out, qsizetype count) {
        if (!b.has(offset, count))
            return false;
        for (qsizetype i = 0; i < count; ++i)
            out[i] = static_cast<unsigned char>(b.at(offset + i));
        return true;
    });
}

QSize webpSize(const Bytes &b)
{
    if (!b.startsWith(0, "RIFF") || !b.startsWith(8, "WEBP"))
        return {};
    if (b.startsWith(12, "VP8 ")) {
        // A key frame: three bytes of frame tag, the start code, then the sizes.
        if (!b.has(20, 10) || b.at(23) != 0x9d || b.at(24) != 0x01 || b.at(25) != 0x2a)
            return {};
        return checked(b.little16(26) & 0x3fff, b.little16(28) & 0x3fff);
    }
    if (b.startsWith(12, "VP8L")) {
        if (!b.has(20, 5) || b.at(20) != 0x2f)
            return {};
        const quint32 bits = b.little32(21);
        return checked((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
    }
    if (b.startsWith(12, "VP8X")) {
        if (!b.has(20, 10))
            return {};
        return checked(qint64(b.little24(24)) + 1, qint64(b.little24(27)) + 1);
    }
    return {};
}

// A length in CSS pixels: a number alone or with "px"; anything relative
// ("%", "em") is no fixed size.
double svgPixels(QStringView text)
{
    QStringView number = text.trimmed();
    if (number.endsWith(u"px"))
        number.chop(2);
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) && value <= sideLimit ? value : -1;
}

QSize svgSize(const QByteArray &head)
{
    // Looked at only when the text begins as XML or SVG does.
    const QByteArray start = head.left(1024).trimmed();
    if (!start.startsWith("<?xml") && !start.startsWith("<svg") && !start.startsWith("<!--")
        && !start.startsWith("\xef\xbb\xbf") && !start.startsWith("<!DOCTYPE"))
        return {};
    QXmlStreamReader reader(head);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != u"svg"_s || reader.namespaceUri() != u"http://www.w3.org/2000/svg"_s)
            return {};
        const QXmlStreamAttributes attributes = reader.attributes();
        const double width = svgPixels(attributes.value(u"width"_s));
        const double height = svgPixels(attributes.value(u"height"_s));
        if (width > 0 && height > 0)
            return checked(std::llround(width), std::llround(height));
        const QList<QStringView> box
            = attributes.value(u"viewBox"_s).split(QRegularExpression(u"[\\s,]+"_s), Qt::SkipEmptyParts);
        if (box.size() != 4)
            return {};
        const double boxWidth = svgPixels(box.at(2));
        const double boxHeight = svgPixels(box.at(3));
        if (boxWidth <= 0 || boxHeight <= 0)
            return {};
        // One side given: the other follows the box's proportions.
        if (width > 0)
            return checked(std::llround(width), std::llround(width * boxHeight / boxWidth));
        if (height > 0)
            return checked(std::llround(height * boxWidth / boxHeight), std::llround(height));
        return checked(std::llround(boxWidth), std::llround(boxHeight));
    }
    return {};
}

// An ISO media file whose brand says AVIF: its first box is "ftyp".
bool looksLikeAvif(const Bytes &b)
{
    return b.startsWith(4, "ftyp")
        && (b.startsWith(8, "avif") || b.startsWith(8, "avis") || b.startsWith(8, "mif1"));
}

// The size libavif reads from the file's boxes, without decoding a pixel.
QSize avifSizeFromHead(const QByteArray &head)
{
    const AvifDecoder decoder;
    if (!decoder)
        return {};
    const AvifLibrary &avif = decoder.library();
    if (avif.decoderSetIOMemory(
            decoder.get(), reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()))
            != AVIF_RESULT_OK
        || avif.decoderParse(decoder.get()) != AVIF_RESULT_OK)
        return {};
    return checked(decoder.get()->image->width, decoder.get()->image->height);
}

} // namespace

const AvifLibrary &avifLibrary()
{
    static const AvifLibrary library = [] {
        AvifLibrary loaded;
        void *handle = ::dlopen(HOVERLUX_AVIF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return loaded;
        const auto resolve = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
        };
        resolve(loaded.decoderCreate, "avifDecoderCreate");
        resolve(loaded.decoderSetIOMemory, "avifDecoderSetIOMemory");
        resolve(loaded.decoderSetIOFile, "avifDecoderSetIOFile");
        resolve(loaded.decoderParse, "avifDecoderParse");
        resolve(loaded.decoderNextImage, "avifDecoderNextImage");
        resolve(loaded.decoderDestroy, "avifDecoderDestroy");
        resolve(loaded.rgbImageSetDefaults, "avifRGBImageSetDefaults");
        resolve(loaded.imageYUVToRGB, "avifImageYUVToRGB");
        return loaded;
    }();
    return library;
}

QSize pictureSizeFromHead(const QByteArray &head)
{
    const Bytes bytes(head);
    for (QSize (*reader)(const Bytes &) : { gifSize, pngSize, jpegSize, webpSize }) {
        if (const QSize size = reader(bytes); size.isValid())
            return size;
    }
    if (looksLikeAvif(bytes))
        return avifSizeFromHead(head);
    return svgSize(head);
}

namespace {

// Up to count bytes of fd at offset, fewer where the file ends or cannot be
// read: how many.
qsizetype readUpTo(int fd, qint64 offset, char *out, qsizetype count)
{
    qsizetype got = 0;
    while (got < count) {
        const ssize_t part = ::pread(fd, out + got, size_t(count - got), off_t(offset + got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += part;
    }
    return got;
}

} // namespace

QSize pictureSizeOf(int fd)
{
    // A JPEG's frame header is looked for through the whole file.
    const QSize jpeg = jpegSize([fd](qint64 offset, unsigned char *out, qsizetype count) {
        return readUpTo(fd, offset, reinterpret_cast<char *>(out), count) == count;
    });
    if (jpeg.isValid())
        return jpeg;
    // Most pictures give their size in the first bytes: the whole head is
    // read only for those that do not. A head cut short gives no size, never
    // a wrong one.
    QByteArray head;
    for (const qsizetype length : { qsizetype(4096), pictureHeadLimit }) {
        const qsizetype had = head.size();
        head.resize(length);
        head.truncate(had + readUpTo(fd, had, head.data() + had, length - had));
        const QSize size = pictureSizeFromHead(head);
        if (size.isValid() || head.size() < length)
            return size;
    }
    return {};
}

QSize pictureFileSize(const QString &path)
{
    try {
        return pictureSizeOf(SafeFile::openRegular(path).fd());
    } catch (const FileError &) {
        return {};
    }
}

} // namespace Hoverlux
