#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSize>
#include <QString>

#include <zlib.h>

// Writes a picture of one colour; the format follows the name's extension
// unless given. False when it could not be written.
inline bool writePicture(const QString &path, QSize size, const QColor &colour, const char *format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

// A picture of random pixels, which compresses badly: its file is large.
inline bool writeNoisePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random->generate() | 0xff000000u);
    }
    return image.save(path, "PNG");
}

// A valid RGB PNG of the size, its pixels all black, written row by row so
// that a picture far larger than memory allows costs only its small file.
inline bool writeBlackPng(const QString &path, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto bigEndian = [](quint32 value) {
        const char bytes[] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char *type, const QByteArray &body) {
        const QByteArray typed = QByteArray(type, 4) + body;
        const auto crc
            = quint32(::crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
        return file.write(bigEndian(quint32(body.size())) + typed + bigEndian(crc)) > 0;
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    // 8 bits per channel, RGB, no interlace.
    if (!chunk("IHDR",
            bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()))
                + QByteArray("\x08\x02\0\0\0", 5)))
        return false;

    z_stream stream {};
    if (::deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    QByteArray compressed;
    // Each row: filter type 0, then the pixels.
    QByteArray row(1 + qsizetype(size.width()) * 3, '\0');
    char out[1 << 16];
    for (int y = 0; y <= size.height(); ++y) {
        const bool last = y == size.height();
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            ::deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    ::deflateEnd(&stream);
    return chunk("IDAT", compressed) && chunk("IEND", {}) && file.flush();
}
