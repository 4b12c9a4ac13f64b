#include "Pictures.h"

#include <QBuffer>
#include <QFile>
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

    void missingFileIsNoPicture()
    {
        QVERIFY(Hoverlux::readPicture(m_folder.filePath(u"absent.xpm"_qs)).isNull());
    }
};

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
