#pragma once

#include <QColor>
#include <QImage>
#include <QRandomGenerator>
#include <QSize>
#include <QString>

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
