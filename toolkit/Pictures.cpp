/*
 * Builds icons from picture files, asking only for each file's size up front and decoding pixels
 * when a drawing is first needed. iconOfPictures measures the files and hands the usable ones to
 * an icon engine, which the QIcon then owns and calls. The engine picks a drawing by size, loads
 * it through readPicture and keeps it, while scaled and mode-adjusted copies are made anew for
 * each request.
 */
#include "Pictures.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace Hoverlux {

namespace {

QByteArray formatOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower().toLatin1();
}

class PictureFilesEngine : public QIconEngine
{
public:
    struct Drawing
    {
        QSize size;
        QString path;
        QPixmap pixmap; // null until first asked for
    };

    explicit PictureFilesEngine(std::vector<Drawing> drawings)
        : m_drawings(std::move(drawings))
    {
        // bestFor relies on this ascending order, both for its first match and for its fallback to
        // the last drawing.
        std::sort(m_drawings.begin(), m_drawings.end(),
            [](const Drawing &a, const Drawing &b) { return a.size.width() < b.size.width(); });
    }

    QIconEngine *clone() const override { return new PictureFilesEngine(*this); }
    QString key() const override { return QStringLiteral("HoverluxPictureFiles"); }
    bool isNull() override { return m_drawings.empty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Drawing &drawing : m_drawings)
            sizes << drawing.size;
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const Drawing *drawing = bestFor(size);
        if (!drawing)
            return {};
        const QSize actual = drawing->size;
        // A drawing is shrunk in proportion but never enlarged: 48x32 asked for at 24x24 gives
        // 24x16, while 16x16 asked for at 32x32 stays 16x16.
        return actual.width() <= size.width() && actual.height() <= size.height()
            ? actual
            : actual.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Drawing *drawing = bestFor(size);
        if (!drawing)
            return {};
        // A file that fails to decode leaves the pixmap null, so the next request tries it again.
        if (drawing->pixmap.isNull())
            drawing->pixmap = QPixmap::fromImage(readPicture(drawing->path));
        QPixmap pixmap = drawing->pixmap;
        const QSize actual = actualSize(size, mode, state);
        if (!pixmap.isNull() && pixmap.size() != actual)
            pixmap = pixmap.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Widget styles need a QApplication; under any other application object the picture is
        // returned unchanged by the mode.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // The request is in device pixels: a 16x16 rectangle at ratio 2 asks for 32x32, and
        // setting the ratio below makes that cover 16x16 again.
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

private:
    // The smallest drawing that covers the size, else the largest.
    Drawing *bestFor(const QSize &size)
    {
        if (m_drawings.empty())
            return nullptr;
        for (Drawing &drawing : m_drawings) {
            if (drawing.size.width() >= size.width() && drawing.size.height() >= size.height())
                return &drawing;
        }
        return &m_drawings.back();
    }

    std::vector<Drawing> m_drawings;
};

} // namespace

QImage readPicture(const QString &path)
{
    QImageReader reader(path, formatOf(path));
    // The suffix alone decides the format; the contents are not probed for another one.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon iconOfPictures(const QStringList &paths, int largestSide)
{
    std::vector<PictureFilesEngine::Drawing> drawings;
    for (const QString &path : paths) {
        QImageReader reader(path, formatOf(path));
        reader.setAutoDetectImageFormat(false);
        const QSize size = reader.size();
        // Files whose size cannot be read are left out; a side equal to largestSide still passes.
        if (size.isValid() && !size.isEmpty() && size.width() <= largestSide && size.height() <= largestSide)
            drawings.push_back({ size, path, {} });
    }
    if (drawings.empty())
        return {};
    return QIcon(new PictureFilesEngine(std::move(drawings)));
}

} // namespace Hoverlux
