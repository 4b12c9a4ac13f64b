#include "PictureFacts.h"

#include "core/AvifLibrary.h"
#include "core/PictureFile.h"
#include "core/PictureSize.h"
#include "core/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

bool hasPictureSuffix(const QString &path)
{
    static const QStringList suffixes { QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpe"),
        QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("svg"),
        QStringLiteral("avif") };
    return suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

QString fileSizeText(qint64 bytes)
{
    const QLocale locale;
    const QString exact
        = bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(locale.toString(bytes));
    if (bytes < 1024)
        return exact;
    return QStringLiteral("%1 (%2)").arg(
        locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), exact);
}

// Whether the reader would refuse to hold the picture's pixels (four bytes
// each, the most these formats take) within its allocation limit.
bool exceedsReadLimit(QSize size)
{
    // The limit is in megabytes, and 0 means none. At 256 it comes to 268435456 bytes, which a
    // picture of 10000 by 10000 exceeds with its 400000000. The sums are done in 64 bits, as they
    // can outgrow an int.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limitBytes > 0 && qint64(size.width()) * size.height() * 4 > limitBytes;
}

// The first frame of an AVIF picture, empty when it is none or cannot be read.
QImage readAvif(const QString &path)
{
    const AvifDecoder decoder;
    if (!decoder)
        return {};
    const AvifLibrary &avif = decoder.library();
    if (avif.decoderSetIOFile(decoder.get(), QFile::encodeName(path).constData()) != AVIF_RESULT_OK
        || avif.decoderParse(decoder.get()) != AVIF_RESULT_OK
        || avif.decoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        return {};
    const avifImage *frame = decoder.get()->image;
    QImage image(int(frame->width), int(frame->height), QImage::Format_RGBA8888);
    avifRGBImage rgb;
    avif.rgbImageSetDefaults(&rgb, frame);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    rgb.pixels = image.bits();
    rgb.rowBytes = uint32_t(image.bytesPerLine());
    if (image.isNull() || avif.imageYUVToRGB(frame, &rgb) != AVIF_RESULT_OK)
        return {};
    return image;
}

QString pixelSizeText(QSize size)
{
    return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

// Opens the picture at path for reading into file and gives its size in
// bytes, or says why it cannot be read. Opened here rather than by the
// reader, which calls every failure to open "File not found": the system's
// own reason is the one to give. Non-blocking, so that a named pipe called
// like a picture holds nothing up.
bool openPicture(const QString &path, QFile &file, qint64 &fileSize, QString &problem)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        problem = errno == ENOENT ? QStringLiteral("File not found") : systemErrorText(errno);
        return false;
    }
    file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = QStringLiteral("Not a file");
        return false;
    }
    fileSize = status.st_size;
    return true;
}

} // namespace

bool isUsablePicture(const QString &path)
{
    if (!hasPictureSuffix(path))
        return false;
    try {
        openPicture(path);
        return true;
    } catch (const FileError &) {
        return false;
    }
}

QString resolvedPicturePath(const QString &path)
{
    if (!QFileInfo(path).isSymLink())
        return path;
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

QSize pictureSize(const QString &path)
{
    if (!isPictureChosen(path) || !QFileInfo(path).isFile())
        return {};
    // From the header, as the modern code's width and height are: AVIF too.
    return pictureFileSize(path);
}

PictureFacts readPictureFacts(const QString &path, qreal deviceScale)
{
    PictureFacts facts;
    if (!isPictureChosen(path)) {
        facts.problem = QStringLiteral("No picture chosen");
        return facts;
    }
    QFile file;
    if (!openPicture(path, file, facts.fileSize, facts.problem))
        return facts;

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // The size is read from the header before the whole picture is.
    facts.size = reader.size();
    QImage image = reader.read();
    if (image.isNull() && !facts.size.isValid()) {
        // Qt reads no AVIF; libavif does.
        if (const QSize size = pictureFileSize(path); size.isValid() && !exceedsReadLimit(size)) {
            image = readAvif(path);
            facts.size = image.isNull() ? size : image.size();
        }
    }
    if (image.isNull()) {
        // The reader refuses pixels beyond its limit; the size is known still.
        if (facts.size.isValid() && exceedsReadLimit(facts.size))
            facts.tooLarge = true;
        else
            facts.problem = reader.errorString();
        return facts;
    }
    facts.readable = true;
    if (!facts.size.isValid())
        facts.size = image.size();
    // Shown no larger than the limit; drawn from as many pixels as the
    // screen has for that, where the picture has them.
    facts.thumbnailSize = image.width() <= thumbnailSide && image.height() <= thumbnailSide
        ? image.size()
        : image.size().scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio);
    const QSize pixels = (QSizeF(facts.thumbnailSize) * std::max<qreal>(deviceScale, 1.0)).toSize();
    facts.thumbnail = image.width() <= pixels.width() && image.height() <= pixels.height()
        ? image
        : image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return facts;
}

namespace {

// The header's facts: size in pixels and file size, or why they cannot be read.
struct HeaderFacts
{
    QString problem;
    QSize size;
    qint64 fileSize = 0;
    bool tooLarge = false;
};

HeaderFacts readHeaderFacts(const QString &path)
{
    HeaderFacts facts;
    QFile file;
    if (!openPicture(path, file, facts.fileSize, facts.problem))
        return facts;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    facts.size = reader.size();
    if (!reader.canRead() || !facts.size.isValid()) {
        facts.problem = reader.errorString();
        facts.size = QSize();
        return facts;
    }
    facts.tooLarge = exceedsReadLimit(facts.size);
    return facts;
}

} // namespace

QString pictureDescription(const QString &path)
{
    if (!isPictureChosen(path))
        return QStringLiteral("None");
    const HeaderFacts facts = readHeaderFacts(path);
    if (!facts.problem.isEmpty())
        return QStringLiteral("%1: this picture cannot be read: %2").arg(path, facts.problem);
    QString text = QStringLiteral("%1, %2 pixels, %3")
                       .arg(path, pixelSizeText(facts.size), fileSizeText(facts.fileSize));
    if (facts.tooLarge)
        text += QStringLiteral(", too large to show here");
    return text;
}

QString pictureAnnouncement(const QString &path)
{
    if (!isPictureChosen(path))
        return QStringLiteral("No picture chosen");
    const QString name = QFileInfo(path).fileName();
    const HeaderFacts facts = readHeaderFacts(path);
    if (!facts.problem.isEmpty())
        return QStringLiteral("%1 cannot be read: %2").arg(name, facts.problem);
    return QStringLiteral("%1, %2 pixels").arg(name, pixelSizeText(facts.size));
}

QList<ShownPicture> shownPictures(const RolloverSettings &settings)
{
    QList<ShownPicture> pictures { { QStringLiteral("primary"), settings.upPath } };
    if (settings.secondImage)
        pictures.append({ QStringLiteral("secondary"), settings.downPath });
    if (settings.onClickImage)
        pictures.append({ QStringLiteral("on-click"), settings.clickPath });
    return pictures;
}

QString sizeMismatchNote(const QList<ShownPicture> &pictures)
{
    QStringList sizes;
    QList<QSize> distinct;
    for (const ShownPicture &picture : pictures) {
        const QSize size = pictureSize(picture.path);
        if (!size.isValid())
            continue;
        sizes << QStringLiteral("%1 %2").arg(picture.role, pixelSizeText(size));
        // Sizes of 100 by 50, 100 by 50 and 120 by 50 make two distinct ones, and the note then
        // lists all three pictures. Unreadable pictures are left out, so a single readable one
        // gives no note.
        if (!distinct.contains(size))
            distinct << size;
    }
    if (distinct.size() < 2)
        return {};
    return QStringLiteral("The pictures differ in size (%1): the page will jump as the picture changes.")
        .arg(sizes.join(QStringLiteral(", ")));
}

QString pictureToolTip(const QString &path, const PictureFacts &facts, const QString &note)
{
    QString html
        = QStringLiteral("<html><body><p style=\"white-space:pre\">%1</p>").arg(path.toHtmlEscaped());
    if (facts.readable) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        facts.thumbnail.save(&buffer, "PNG");
        html += QStringLiteral("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(QString::fromLatin1(png.toBase64()))
                    .arg(facts.thumbnailSize.width())
                    .arg(facts.thumbnailSize.height());
        html += QStringLiteral("<p>%1 pixels, %2</p>")
                    .arg(pixelSizeText(facts.size), fileSizeText(facts.fileSize));
    } else if (facts.tooLarge) {
        html += QStringLiteral("<p>%1 pixels, %2</p>")
                    .arg(pixelSizeText(facts.size), fileSizeText(facts.fileSize));
        html += QStringLiteral("<p>This picture is too large to show here.</p>");
    } else {
        html += QStringLiteral("<p>This picture cannot be read: %1</p>").arg(facts.problem.toHtmlEscaped());
    }
    if (!note.isEmpty())
        html += QStringLiteral("<p><b>Note:</b> %1</p>").arg(note.toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace Hoverlux
