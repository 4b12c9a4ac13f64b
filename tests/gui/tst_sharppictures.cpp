/*
 * Runs the real windows at a device pixel ratio of 2 and compares what they draw, pixel by pixel,
 * with the double-size drawings in the resources. The program's own main() sets the scale before
 * the application object exists, and initTestCase() confirms it before any comparison. Both sides
 * of a comparison pass through argb() first, so that only real differences in the picture count.
 * Logical sizes are checked as well, since a sharper picture must not change the layout.
 */
#include "FlatControls.h"
#include "GuiTestBase.h"
#include "ProCtrls.h"
#include "ProUrl.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit5.h"

#include "ui_Unit1.h"
#include "ui_Unit3.h"
#include "ui_Unit5.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The windows on a screen of scale factor 2: every button picture and the
// About window's arrows come from their double-size drawings, at the sizes
// and places they have on any screen.
class SharpPicturesTest : public GuiTestBase
{
    Q_OBJECT

    // Compared premultiplied, as pixmaps keep them, so that edges do not round differently.
    static QImage argb(const QImage &image)
    {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // A name without a drawing gives a null image, which the callers catch by checking its size.
    static QImage sharpDrawing(const QString &name)
    {
        QImage image(u":/pictures/%1@2x.png"_s.arg(name), "png");
        return argb(image);
    }

    static bool samePixels(const QImage &a, const QImage &b)
    {
        // Besides telling different pictures apart, this keeps the loops below inside both images.
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the scale had not taken effect, the later tests would be comparing ordinary pictures.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        ProCtrls::installCursors();
    }

    void buttonsDrawTheirDoubleSizePicture_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("size");

        const QSize small(16, 16);
        QTest::newRow("first Open") << 1 << u"FlatSpeedButton1"_s << u"folder"_s << small;
        QTest::newRow("second Open") << 1 << u"FlatSpeedButton2"_s << u"folder"_s << small;
        QTest::newRow("third Open") << 1 << u"FlatButton5"_s << u"folder"_s << small;
        QTest::newRow("Settings") << 1 << u"FlatButton4"_s << u"settings"_s << small;
        QTest::newRow("Preview") << 1 << u"FlatButton2"_s << u"preview"_s << small;
        QTest::newRow("Generate") << 1 << u"FlatButton1"_s << u"generate"_s << small;
        QTest::newRow("Save") << 5 << u"FlatButton1"_s << u"save"_s << QSize(24, 24);
        QTest::newRow("Get code") << 5 << u"FlatButton2"_s << u"getcode"_s << QSize(24, 24);
    }

    void buttonsDrawTheirDoubleSizePicture()
    {
        QFETCH(int, window);
        QFETCH(QString, button);
        QFETCH(QString, picture);
        QFETCH(QSize, size);

        // Window 1 is the main window, and any other number means Form5. The cast gives both
        // branches the common type that the conditional needs.
        QWidget *form = window == 1 ? static_cast<QWidget *>(Form1) : Form5;
        auto *glyphButton = form->findChild<TFlatButton *>(button);
        QVERIFY(glyphButton);
        QCOMPARE(glyphButton->iconSize(), size);
        QCOMPARE(glyphButton->devicePixelRatioF(), 2.0);

        // The size is in logical pixels: 16 x 16 at ratio 2 has to come back as 32 x 32 real
        // pixels that still report a logical 16 x 16.
        const QPixmap drawn = glyphButton->icon().pixmap(size, glyphButton->devicePixelRatioF());
        QCOMPARE(drawn.deviceIndependentSize().toSize(), size);
        const QImage sharp = sharpDrawing(picture);
        QCOMPARE(sharp.size(), size * 2);
        QVERIFY2(
            samePixels(argb(drawn.toImage()), sharp), "the button does not draw the double-size picture");

        // A real drawing, not the small picture doubled; and on an ordinary
        // screen the small picture as it always was.
        const QPixmap normal = Hoverlux::transparentGlyph(u":/pictures/%1.xpm"_s.arg(picture));
        // scaled() repeats pixels without smoothing, so a double-size file made by plain
        // enlargement would equal it and fail here.
        QVERIFY(!samePixels(argb(normal.toImage().scaled(size * 2)), sharp));
        QVERIFY(samePixels(argb(glyphButton->icon().pixmap(size, 1.0).toImage()), argb(normal.toImage())));
    }

    void aboutArrowsComeFromTheDoubleSizeDrawing()
    {
        TProUrlImage *image = Form3->ui->ProUrlImage1;
        // The form data's picture stays the 32 x 32 one.
        QCOMPARE(image->Picture().size(), QSize(32, 32));
        // The control is 33 x 33, one more than the picture each way. At ratio 2 the grab is 66 x
        // 66 pixels, of which the copy below keeps the 64 x 64 that the picture covers.
        QCOMPARE(image->geometry(), QRect(152, 24, 33, 33));

        const QPixmap shot = image->grab();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        const QImage drawn = argb(shot.toImage()).copy(0, 0, 64, 64);
        const QImage sharp = sharpDrawing(u"about"_s);
        QCOMPARE(sharp.size(), QSize(64, 64));
        int opaque = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Where the drawing is not fully opaque the background shows through in the grab,
                // so only opaque pixels can be compared exactly.
                if (qAlpha(sharp.pixel(x, y)) != 255)
                    continue;
                ++opaque;
                if (drawn.pixel(x, y) != sharp.pixel(x, y))
                    QFAIL(qPrintable(u"pixel %1, %2 is not the double-size drawing's"_s.arg(x).arg(y)));
            }
        }
        // Of 4096 pixels more than 1000 must have been compared; a nearly transparent drawing
        // would otherwise pass with hardly any check.
        QVERIFY(opaque > 1000);
    }

    void aPictureWithoutADoubleSizeDrawingStaysOneSize()
    {
        const QIcon icon = Hoverlux::sharpPicture(u":/cursors/nonexistent.xpm"_s);
        // A picture that does not exist gives a null icon, not one with an empty size.
        QVERIFY(icon.isNull());
        QTemporaryDir folder;
        QImage plain(8, 8, QImage::Format_RGB32);
        plain.fill(Qt::red);
        const QString path = folder.filePath(u"plain.png"_s);
        QVERIFY(plain.save(path, "png"));
        const QIcon single = Hoverlux::sharpPicture(path);
        // With no @2x file beside it, the icon must offer its own 8 x 8 alone and no enlarged
        // copy.
        QCOMPARE(single.availableSizes(), QList<QSize> { QSize(8, 8) });
    }
};

int main(int argc, char *argv[])
{
    // Qt reads this variable while QApplication is being constructed, so it has to be set first.
    // That is why this test has a main() of its own instead of QTEST_MAIN.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    SharpPicturesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharppictures.moc"
