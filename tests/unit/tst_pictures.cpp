#include "FlatControls.h"
#include "Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

// The program's own pictures are read by the reader of the format their
// suffix names, and by no other.
class PicturesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QByteArray png()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void readsByTheFormatItsSuffixNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");

        const QByteArray xpm = "/* XPM */\nstatic const char *p[] = {\n\"3 2 2 1\",\n\"a c #FF0000\",\n"
                               "\"b c #0000FF\",\n\"aba\",\n\"bab\"};\n";
        const QByteArray xbm = "#define c_width 8\n#define c_height 2\n"
                               "static unsigned char c_bits[] = { 0x0f, 0xf0 };\n";
        QTest::newRow("XPM") << u"glyph.xpm"_qs << xpm << QSize(3, 2);
        QTest::newRow("XBM") << u"cursor.xbm"_qs << xbm << QSize(8, 2);
        QTest::newRow("suffix in capitals") << u"GLYPH.XPM"_qs << xpm << QSize(3, 2);
        // Other readers are not asked, so another format under the name is
        // no picture, though Qt would recognise it from its contents.
        QTest::newRow("PNG named .xpm") << u"disguised.xpm"_qs << png() << QSize(0, 0);
        QTest::newRow("XPM named .xbm") << u"disguised.xbm"_qs << xpm << QSize(0, 0);
        QTest::newRow("no suffix") << u"glyph"_qs << xpm << QSize(0, 0);
        QTest::newRow("truncated XBM")
            << u"broken.xbm"_qs << QByteArray("#define c_width 8\n") << QSize(0, 0);
    }

    void readsByTheFormatItsSuffixNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QVERIFY(m_folder.isValid());
        const QImage image = Hoverlux::readPicture(write(name, bytes));
        QCOMPARE(image.size(), size);
        QCOMPARE(image.isNull(), size.isEmpty());
        if (size == QSize(3, 2)) {
            QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
            QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
            QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 255));
        }
        if (size == QSize(8, 2)) {
            // XBM's first bit is the leftmost pixel; a set bit is ink.
            const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            QCOMPARE(rgb.pixel(0, 0), qRgb(0, 0, 0));
            QCOMPARE(rgb.pixel(4, 0), qRgb(255, 255, 255));
            QCOMPARE(rgb.pixel(0, 1), qRgb(255, 255, 255));
            QCOMPARE(rgb.pixel(7, 1), qRgb(0, 0, 0));
        }
    }

    // On screens of ratio 1 the double-size drawing beside a picture is not
    // read; the picture alone makes the icon.
    void doubleSizeDrawingIsLeftUnreadOnOrdinaryScreens()
    {
        QCOMPARE(qApp->devicePixelRatio(), 1.0);
        QImage plain(8, 8, QImage::Format_RGB32);
        plain.fill(Qt::red);
        plain.setPixel(0, 7, qRgb(255, 255, 255)); // the corner that names the see-through colour
        QImage sharp(16, 16, QImage::Format_RGB32);
        sharp.fill(Qt::blue);
        QVERIFY(plain.save(m_folder.filePath(u"glyph.png"_qs), "png"));
        QVERIFY(sharp.save(m_folder.filePath(u"glyph@2x.png"_qs), "png"));
        const QIcon icon = Hoverlux::sharpPicture(m_folder.filePath(u"glyph.png"_qs));
        QCOMPARE(icon.availableSizes(), QList<QSize> { QSize(8, 8) });
        QCOMPARE(icon.pixmap(QSize(8, 8)).toImage().pixel(4, 4), qRgb(255, 0, 0));
    }

    // One drawing per size, the smallest that covers the size asked for,
    // shrunk to it; the largest where none covers it.
    void iconOfPicturesServesEachSizeFromItsDrawing_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("exactly the small one") << QSize(16, 16) << QSize(16, 16) << qRgb(255, 0, 0);
        QTest::newRow("smaller than any") << QSize(8, 8) << QSize(8, 8) << qRgb(255, 0, 0);
        QTest::newRow("between, from the large one") << QSize(24, 24) << QSize(24, 24) << qRgb(0, 0, 255);
        QTest::newRow("exactly the large one") << QSize(32, 32) << QSize(32, 32) << qRgb(0, 0, 255);
        QTest::newRow("larger than any, not blown up") << QSize(64, 64) << QSize(32, 32) << qRgb(0, 0, 255);
    }

    void iconOfPicturesServesEachSizeFromItsDrawing()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        QFETCH(QRgb, colour);
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::red);
        QImage large(32, 32, QImage::Format_RGB32);
        large.fill(Qt::blue);
        const QString smallPath = m_folder.filePath(u"16.png"_qs);
        const QString largePath = m_folder.filePath(u"32.png"_qs);
        QVERIFY(small.save(smallPath, "png"));
        QVERIFY(large.save(largePath, "png"));
        const QIcon icon
            = Hoverlux::iconOfPictures({ largePath, write(u"not.png"_qs, "no picture"), smallPath });
        QCOMPARE(icon.availableSizes(), (QList<QSize> { QSize(16, 16), QSize(32, 32) }));
        const QImage drawn = icon.pixmap(asked).toImage();
        QCOMPARE(drawn.size(), given);
        QCOMPARE(drawn.pixel(given.width() / 2, given.height() / 2), colour);
    }

    // Only the sizes are read at once: a drawing replaced before the icon is
    // first shown at its size is shown as it is then.
    void iconOfPicturesReadsADrawingWhenFirstAskedFor()
    {
        QImage first(16, 16, QImage::Format_RGB32);
        first.fill(Qt::red);
        const QString path = m_folder.filePath(u"late.png"_qs);
        QVERIFY(first.save(path, "png"));
        const QIcon icon = Hoverlux::iconOfPictures({ path });
        QImage second(16, 16, QImage::Format_RGB32);
        second.fill(Qt::green);
        QVERIFY(second.save(path, "png"));
        QCOMPARE(icon.pixmap(QSize(16, 16)).toImage().pixel(8, 8), qRgb(0, 255, 0));
    }

    void iconOfNoPicturesIsNull()
    {
        QVERIFY(Hoverlux::iconOfPictures({}).isNull());
        QVERIFY(Hoverlux::iconOfPictures({ write(u"text.png"_qs, "no picture") }).isNull());
    }

    void missingFileIsNoPicture()
    {
        QVERIFY(Hoverlux::readPicture(m_folder.filePath(u"absent.xpm"_qs)).isNull());
    }
};

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
