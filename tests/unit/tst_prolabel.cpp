/*
 * Checks a label that can turn its text and draw it with shadow and highlight copies, along with
 * the cursors and the opening of documents that belong to the same unit. Painting tests set a
 * label up with prepare(), render it with paint() and compare the box of its ink with
 * referenceInk(), the same caption drawn plainly in the top-left corner. Other tests write
 * properties, partly by name as form data does, and read back what the label made of them. Labels
 * are built afresh in each test, but cursors and the desktop opener belong to the whole program,
 * so the tests that replace them put them back at the end.
 */
#include "DesktopOpen.h"
#include "ProCtrls.h"
#include "ScreenCursors.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace ProCtrls;

namespace {

// The full block fills a plain rectangle, so the corners of its ink box are painted pixels and
// single pixels beside it can be foretold.
const QString block = QStringLiteral("\u2588");
// Has to differ from the text, shadow and highlight colours in use, because inkBox() takes each
// pixel of another colour for ink.
constexpr TColor background = Hoverlux::rgbColor(0, 128, 0);

// A face with a solid block glyph, drawn without smoothing so that every
// pixel is one of the colours the label paints with.
QFont solidFont()
{
    // The size is given in pixels, so the glyphs don't grow or shrink with the screen's
    // resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void prepare(TProLabel &label, const QString &caption, QSize size = QSize(100, 100))
{
    // A new label has AutoSize on. It is switched off before the bounds and the caption are set,
    // so that the text can't change the size the test asked for.
    label.setFont(solidFont());
    label.setAutoSize(false);
    label.SetBounds(0, 0, size.width(), size.height());
    label.setCaption(caption);
    label.setColor(background);
    label.setFontColor(clBlack);
}

QImage paint(TProLabel &label)
{
    QImage image(label.size(), QImage::Format_RGB32);
    // Magenta isn't the label's background, so any pixel the label fails to paint counts as ink
    // and spoils the comparison. The format has no transparency, which lets pixels be compared
    // with opaque colours directly.
    image.fill(Qt::magenta);
    label.render(&image);
    return image;
}

QRgb rgb(TColor color)
{
    return Hoverlux::toQColor(color).rgb();
}

// The box of all pixels that are not the background.
QRect inkBox(const QImage &image)
{
    // A null rectangle joined with a pixel becomes that pixel, so the first ink found starts the
    // box, and an image without ink gives a null box. The edges are inclusive: ink at (3, 4) and
    // (7, 9) gives left 3, right 7, top 4 and bottom 9, a box 5 wide and 6 high. The tests
    // therefore use right() + 1 for the first column beyond the ink.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != rgb(background))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The block's ink in a caption cell drawn at the label's top-left corner.
QRect referenceInk(const QString &caption)
{
    // Relies on a new label being unturned, without offsets or effects, and aligned to the top
    // left. If one of those defaults changed, the placement tests built on this would fail with
    // it.
    TProLabel label;
    prepare(label, caption);
    return inkBox(paint(label));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Counts up until the user of the counter sets it back to zero.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget, so the label paints as it would
        // without the counter.
        return false;
    }
};

// Writes of a published property, as form data applies them.
void writeProperty(QObject &object, const char *name, const QVariant &value)
{
    // Going through the metaobject makes a misspelt name fail here, where QObject::setProperty()
    // would quietly add a dynamic property. The checks leave only this helper, not the calling
    // test, but the failure is still recorded.
    const QMetaObject *meta = object.metaObject();
    const int index = meta->indexOfProperty(name);
    QVERIFY2(index >= 0, name);
    QVERIFY2(meta->property(index).write(&object, value), name);
}

} // namespace

class ProLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void angleIsHeldInOneTurn_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("held");
        QTest::newRow("-90") << -90 << 270;
        QTest::newRow("450") << 450 << 90;
        // Two whole turns are added: -450 + 720 = 270.
        QTest::newRow("-450") << -450 << 270;
        QTest::newRow("-360") << -360 << 0;
        QTest::newRow("359") << 359 << 359;
        QTest::newRow("7245") << 7245 << 45;
        // The remainder of -2147483648 by 360 is -128, and one turn added gives 232. Changing the
        // sign first would overflow, as the positive number doesn't fit an int.
        QTest::newRow("lowest integer") << std::numeric_limits<int>::min() << 232;
    }

    void angleIsHeldInOneTurn()
    {
        QFETCH(int, written);
        QFETCH(int, held);
        TProLabel label;
        label.setAngle(written);
        QCOMPARE(label.Angle(), held);
        // The sine and cosine are compared for turned text only. At angle 0 a label may still hold
        // the values it had before, as unchangedWritesRequestNoRepaint() shows.
        if (held != 0) {
            const double radians = held * std::numbers::pi / 180.0;
            QCOMPARE(label.angleCos(), std::cos(radians));
            QCOMPARE(label.angleSin(), std::sin(radians));
        }
    }

    void unchangedWritesRequestNoRepaint()
    {
        TProLabel label;
        label.resize(100, 30);
        label.show();
        // A window gets no paint events until it is on the screen, so counting before this point
        // would find none whatever the label does.
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        PaintCounter counter;
        label.installEventFilter(&counter);
        // Delivers the paints still pending from showing the window, so that they aren't counted
        // against the first write.
        QCoreApplication::processEvents();

        // A repaint request is only queued, so the events have to be processed before the count is
        // read. Several requests can merge into one paint, which is why the tests ask for none or
        // for more than none, and not for a number.
        auto paintsAfter = [&](const std::function<void()> &write) {
            counter.count = 0;
            write();
            QCoreApplication::processEvents();
            return counter.count;
        };
        // 360 is held as 0, the angle the label already has.
        QCOMPARE(paintsAfter([&] { label.setAngle(360); }), 0);
        // The write returned before computing anything: the cosine is still the initial 0.0 and
        // not 1, the cosine of angle 0.
        QCOMPARE(label.angleCos(), 0.0);
        QCOMPARE(paintsAfter([&] { label.setOffsetX(0); }), 0);
        QCOMPARE(paintsAfter([&] { label.setShadowColor(clBtnShadow); }), 0);
        // The style write itself requests nothing; ssCustom changes no value.
        QCOMPARE(paintsAfter([&] { label.setShadowStyle(ssCustom); }), 0);
        QCOMPARE(label.ShadowStyle(), ssCustom);

        QVERIFY(paintsAfter([&] { label.setAngle(90); }) > 0);
        QVERIFY(paintsAfter([&] { label.setShadowDepth(2); }) > 0);
        // 450 is held as 90, which was set two writes earlier, so the comparison has to be made
        // with the reduced angle.
        QCOMPARE(paintsAfter([&] { label.setAngle(450); }), 0);
    }

    void angleAndOffsetsSwitchAutoSizeOff_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("autoSize");
        QTest::newRow("Angle 45") << u"Angle"_qs << 45 << false;
        QTest::newRow("Angle -90") << u"Angle"_qs << -90 << false;
        // 360 is reduced to 0 before AutoSize is considered, so it counts as not turned.
        QTest::newRow("Angle 360") << u"Angle"_qs << 360 << true;
        QTest::newRow("OffsetX 3") << u"OffsetX"_qs << 3 << false;
        // The sign matters for offsets: 3 switches AutoSize off, while -3 leaves it on.
        QTest::newRow("OffsetX -3") << u"OffsetX"_qs << -3 << true;
        QTest::newRow("OffsetY 1") << u"OffsetY"_qs << 1 << false;
        QTest::newRow("OffsetY -3") << u"OffsetY"_qs << -3 << true;
    }

    void angleAndOffsetsSwitchAutoSizeOff()
    {
        QFETCH(QString, property);
        QFETCH(int, value);
        QFETCH(bool, autoSize);
        TProLabel label;
        QVERIFY(label.AutoSize());
        writeProperty(label, property.toLatin1().constData(), value);
        QCOMPARE(label.AutoSize(), autoSize);
    }

    void angleZeroLeavesAutoSizeAlone()
    {
        TProLabel label;
        label.setAngle(90);
        // The angle before has switched AutoSize off, so it is switched on again by hand. Only
        // then can the check tell whether writing 0 touches it.
        label.setAutoSize(true);
        label.setAngle(0);
        QVERIFY(label.AutoSize());
        QCOMPARE(label.Angle(), 0);
    }

    void effectWritesMakeTheStyleCustom_data()
    {
        QTest::addColumn<QString>("property");
        // The values are enumerations, numbers and colours, so the column holds a QVariant and the
        // property system converts it on writing.
        QTest::addColumn<QVariant>("value");
        QTest::newRow("ShadowDirection") << u"ShadowDirection"_qs << QVariant::fromValue(drDown);
        QTest::newRow("ShadowDepth") << u"ShadowDepth"_qs << QVariant(3);
        QTest::newRow("ShadowSize") << u"ShadowSize"_qs << QVariant(2);
        QTest::newRow("ShadowColor") << u"ShadowColor"_qs << QVariant(clRed);
        QTest::newRow("HighlightDirection") << u"HighlightDirection"_qs << QVariant::fromValue(drUp);
        QTest::newRow("HighlightDepth") << u"HighlightDepth"_qs << QVariant(-2);
        QTest::newRow("HighlightColor") << u"HighlightColor"_qs << QVariant(clBlue);
    }

    void effectWritesMakeTheStyleCustom()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        // Starts once from a preset without effects and once from one with a highlight, since a
        // single effect write has to end either of them.
        for (TShadowStyle start : { ssNone, ssRaised }) {
            TProLabel label;
            label.setShadowStyle(start);
            writeProperty(label, property.toLatin1().constData(), value);
            QCOMPARE(label.ShadowStyle(), ssCustom);
            // Reading the value back as a number compares enumerations, depths and colours in the
            // same way. It also shows that going over to ssCustom didn't discard the value just
            // written.
            QCOMPARE(label.property(property.toLatin1().constData()).toInt(), value.toInt());
        }
    }

    void shadowDepthOnRaisedKeepsTheHighlight()
    {
        TProLabel label;
        label.setShadowStyle(ssRaised);
        // Changes one value of the preset. The highlight that ssRaised wrote has to stay, because
        // the change to ssCustom is one of name only.
        label.setShadowDepth(3);
        QCOMPARE(label.ShadowStyle(), ssCustom);
        QCOMPARE(label.ShadowDepth(), TShadowDepth(3));
        QCOMPARE(label.HighlightDirection(), drUpLeft);
        QCOMPARE(label.HighlightDepth(), 1);
        QCOMPARE(label.HighlightColor(), clBtnHighlight);
    }

    void shadowRangesStopAt1280()
    {
        TProLabel label;
        // Values outside the range are moved to its nearer end and not refused: 5000 becomes 1280
        // and -4 becomes 0. 1281 is the first value above the range.
        label.setShadowDepth(5000);
        label.setShadowSize(-4);
        QCOMPARE(label.ShadowDepth(), TShadowDepth(1280));
        QCOMPARE(label.ShadowSize(), TShadowSize(0));
        label.setShadowSize(1281);
        QCOMPARE(label.ShadowSize(), TShadowSize(1280));
    }

    void presetsWriteTheirValues_data()
    {
        QTest::addColumn<TShadowStyle>("style");
        QTest::addColumn<TDirection>("highlightDirection");
        QTest::addColumn<int>("highlightDepth");
        QTest::addColumn<TDirection>("shadowDirection");
        QTest::addColumn<int>("shadowDepth");
        QTest::addColumn<int>("shadowSize");
        // Set for the two presets ending in Color, which also write the font colour. The others
        // leave it alone.
        QTest::addColumn<bool>("buttonFaceText");
        QTest::newRow("ssNone") << ssNone << drNone << 0 << drNone << 0 << 0 << false;
        QTest::newRow("ssRaised") << ssRaised << drUpLeft << 1 << drNone << 0 << 0 << false;
        QTest::newRow("ssRaisedColor") << ssRaisedColor << drUpLeft << 1 << drDownRight << 1 << 1 << true;
        QTest::newRow("ssRaisedShadow") << ssRaisedShadow << drUpLeft << 1 << drDownRight << 1 << 1 << false;
        QTest::newRow("ssRaisedThickShadow")
            << ssRaisedThickShadow << drUpLeft << 1 << drDownRight << 1 << 4 << false;
        QTest::newRow("ssRecessed") << ssRecessed << drDownRight << 1 << drNone << 0 << 0 << false;
        QTest::newRow("ssRecessedColor") << ssRecessedColor << drDownRight << 1 << drUpLeft << 1 << 1 << true;
        QTest::newRow("ssRecessedShadow")
            << ssRecessedShadow << drDownRight << 1 << drUpLeft << 1 << 1 << false;
        // Depth is how far a copy is moved and size is how many copies there are: ssShadow draws
        // one copy 2 pixels away, ssThickShadow four copies from 1 to 4 pixels away.
        QTest::newRow("ssShadow") << ssShadow << drNone << 0 << drDownRight << 2 << 1 << false;
        QTest::newRow("ssThickShadow") << ssThickShadow << drNone << 0 << drDownRight << 1 << 4 << false;
    }

    void presetsWriteTheirValues()
    {
        QFETCH(TShadowStyle, style);
        QFETCH(TDirection, highlightDirection);
        QFETCH(int, highlightDepth);
        QFETCH(TDirection, shadowDirection);
        QFETCH(int, shadowDepth);
        QFETCH(int, shadowSize);
        QFETCH(bool, buttonFaceText);

        // Start from custom values, so that every preset has something to undo.
        TProLabel label;
        label.setHighlightDirection(drLeft);
        label.setHighlightDepth(7);
        label.setHighlightColor(clRed);
        label.setShadowDirection(drUp);
        label.setShadowDepth(9);
        label.setShadowSize(9);
        label.setShadowColor(clNavy);
        label.setFontColor(clBlack);
        // The preset that follows must count as a change. Writing the style a label already has
        // does nothing, so if the label were still at ssNone, the row for ssNone would undo
        // nothing.
        QCOMPARE(label.ShadowStyle(), ssCustom);

        label.setShadowStyle(style);
        QCOMPARE(label.ShadowStyle(), style);
        QCOMPARE(label.HighlightDirection(), highlightDirection);
        QCOMPARE(label.HighlightDepth(), highlightDepth);
        // The colours return to their defaults with each preset, even one whose depth is 0 and
        // which draws no such copy.
        QCOMPARE(label.HighlightColor(), clBtnHighlight);
        QCOMPARE(label.ShadowDirection(), shadowDirection);
        QCOMPARE(int(label.ShadowDepth()), shadowDepth);
        QCOMPARE(int(label.ShadowSize()), shadowSize);
        QCOMPARE(label.ShadowColor(), clBtnShadow);
        QCOMPARE(label.FontColor(), buttonFaceText ? clBtnFace : clBlack);

        // Another preset leaves the button-face text as it is.
        label.setShadowStyle(style == ssShadow ? ssRaised : ssShadow);
        QCOMPARE(label.FontColor(), buttonFaceText ? clBtnFace : clBlack);
    }

    void customAndRepeatedStylesWriteNothing()
    {
        TProLabel label;
        label.setShadowStyle(ssRaisedThickShadow);
        // Changes the name of the style only. The values of the thick shadow stay, among them its
        // size of 4.
        label.setShadowStyle(ssCustom);
        QCOMPARE(label.ShadowStyle(), ssCustom);
        QCOMPARE(label.HighlightDirection(), drUpLeft);
        QCOMPARE(int(label.ShadowSize()), 4);

        // A preset is applied again only after the style has changed.
        label.setShadowStyle(ssRaisedColor);
        // A font colour isn't one of the effect values, so the style stays ssRaisedColor and the
        // next line is a repeated write. It is ignored and the text stays black. Only after the
        // detour over ssNone does the preset write clBtnFace again.
        label.setFontColor(clBlack);
        label.setShadowStyle(ssRaisedColor);
        QCOMPARE(label.FontColor(), clBlack);
        label.setShadowStyle(ssNone);
        label.setShadowStyle(ssRaisedColor);
        QCOMPARE(label.FontColor(), clBtnFace);
    }

    void layoutIsTheVerticalAlignment()
    {
        TProLabel label;
        label.setLayout(tlBottom);
        QCOMPARE(label.VerticalAlignment(), vaBottom);
        label.setVerticalAlignment(vaCenter);
        QCOMPARE(label.Layout(), tlCenter);
        const QMetaObject &meta = TProLabel::staticMetaObject;
        // Layout and VerticalAlignment are two names for one value. Layout is marked as not
        // stored, so form data holds the value once.
        QVERIFY(!meta.property(meta.indexOfProperty("Layout")).isStored());
    }

    void parentFontFollowsTheParent()
    {
        QWidget window;
        QFont windowFont(QStringLiteral("DejaVu Sans"));
        windowFont.setPixelSize(15);
        window.setFont(windowFont);
        TProLabel label(&window);
        QVERIFY(label.ParentFont());
        QFont own = label.font();
        own.setPixelSize(30);
        // Setting a font of its own ends ParentFont, and from then on the font is one that form
        // data has to store.
        label.setFont(own);
        QVERIFY(!label.ParentFont());
        QVERIFY(label.isFontStored());
        label.setParentFont(true);
        QCOMPARE(label.font().pixelSize(), 15);
        // Switching off keeps the font taken over, at 15 pixels, but stops following the window.
        // Qt passes a window's font on to children that have set none, so the label has to hold on
        // to its own for the change to 11 not to reach it.
        label.setParentFont(false);
        windowFont.setPixelSize(11);
        window.setFont(windowFont);
        QCOMPARE(label.font().pixelSize(), 15);
    }

    void declaredDefaultsAreThoseOfANewLabel()
    {
        QWidget window;
        TProLabel label(&window);
        const QMetaObject &meta = TProLabel::staticMetaObject;
        int declared = 0;
        for (int i = 0; i < meta.classInfoCount(); ++i) {
            // A default is declared as class information whose name is "default:" and the
            // property, with the value as text. The prefix is 8 characters long, which is what
            // mid(8) cuts off.
            const QByteArray key = meta.classInfo(i).name();
            if (!key.startsWith("default:"))
                continue;
            ++declared;
            const QByteArray name = key.mid(8);
            const QByteArray spelled = meta.classInfo(i).value();
            const QMetaProperty property = meta.property(meta.indexOfProperty(name.constData()));
            QVERIFY2(property.isValid(), name.constData());
            const QVariant actual = property.read(&label);
            // The spelling depends on the type: the name of an enumerator, true or false, or a
            // whole number. Base 0 lets the number be written in hexadecimal with 0x as well.
            if (property.isEnumType()) {
                bool ok = false;
                const int value = property.enumerator().keyToValue(spelled.constData(), &ok);
                QVERIFY2(ok, spelled.constData());
                QCOMPARE(actual.toInt(), value);
            } else if (spelled == "true" || spelled == "false") {
                QCOMPARE(actual.toBool(), spelled == "true");
            } else {
                bool ok = false;
                const qint64 value = spelled.toLongLong(&ok, 0);
                QVERIFY2(ok, spelled.constData());
                QCOMPARE(actual.toLongLong(), value);
            }
        }
        // Without this the test would pass when no default is found at all, for instance after a
        // change of the prefix.
        QVERIFY(declared > 20);
    }

    void presetsSurviveLoadingInPublishedOrder_data()
    {
        QTest::addColumn<TShadowStyle>("style");
        // Counts through the enumerators, so it relies on the presets from ssRaised to
        // ssThickShadow having consecutive values. ssNone is left out, since a new label has
        // nothing to load for it.
        for (int style = ssRaised; style <= ssThickShadow; ++style)
            QTest::newRow(QMetaEnum::fromType<TShadowStyle>().valueToKey(style)) << TShadowStyle(style);
    }

    void presetsSurviveLoadingInPublishedOrder()
    {
        QFETCH(TShadowStyle, style);
        TProLabel stored;
        stored.setShadowStyle(style);

        // What form data does: the values that differ from a new label's,
        // written in published order through the property writers.
        const TProLabel fresh;
        TProLabel loaded;
        const QMetaObject &meta = TProLabel::staticMetaObject;
        // Properties are numbered from the base classes on, so starting at the base's count skips
        // the inherited ones and leaves those TProLabel publishes, in the order it declares them.
        for (int i = TProCustomLabel::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            if (!property.isStored() || property.read(&stored) == property.read(&fresh))
                continue;
            // An effect write can turn the style into ssCustom, and a style write replaces the
            // effects. What a loaded label ends up with therefore depends on the order of the
            // declarations, and moving one of them can break this.
            QVERIFY(property.write(&loaded, property.read(&stored)));
        }
        QCOMPARE(loaded.ShadowStyle(), style);
        QCOMPARE(loaded.HighlightDirection(), stored.HighlightDirection());
        QCOMPARE(loaded.HighlightDepth(), stored.HighlightDepth());
        QCOMPARE(loaded.ShadowDirection(), stored.ShadowDirection());
        QCOMPARE(loaded.ShadowDepth(), stored.ShadowDepth());
        QCOMPARE(loaded.ShadowSize(), stored.ShadowSize());
    }

    void enumerationsAreKnownByName()
    {
        TProLabel label;
        // A text is accepted for an enumeration because Qt knows its enumerators by name and looks
        // the value up.
        QVERIFY(label.setProperty("ShadowStyle", u"ssRecessedShadow"_qs));
        QCOMPARE(label.ShadowStyle(), ssRecessedShadow);
        QCOMPARE(label.property("ShadowDirection").value<TDirection>(), drUpLeft);
        QCOMPARE(QMetaEnum::fromType<TDirection>().keyCount(), 9);
        // The ten presets and ssCustom. A new style has to be added to the preset table as well as
        // here.
        QCOMPARE(QMetaEnum::fromType<TShadowStyle>().keyCount(), 11);
        QCOMPARE(sizeof(TShadowStyle), size_t(1));
    }

    void thickShadowDrawsFourCopiesUnderTheText()
    {
        const QRect ink = referenceInk(block);
        // The copies reach 4 pixels out. Ink larger than that overlaps its copies, which the
        // pixels picked below depend on.
        QVERIFY(ink.width() > 4 && ink.height() > 4);

        TProLabel label;
        prepare(label, block);
        label.setShadowStyle(ssThickShadow);
        const QImage image = paint(label);

        // The main text lies on top of the highlight and shadow copies.
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            for (int x = ink.left(); x <= ink.right(); ++x)
                QCOMPARE(image.pixel(x, y), rgb(clBlack));
        }
        // Copy k, 1 to 4 pixels down and right, is the only one reaching the
        // pixel k right of the ink's right edge and k below its top.
        for (int k = 1; k <= 4; ++k) {
            // Take ink with its right edge at 9 and its top at 3, and k = 2. Copy 2 ends at column
            // 11 and begins at row 5, so (11, 5) is shadow. Copy 1 ends at column 10 and copy 3
            // begins at row 6, so neither touches that pixel, and (11, 4) is background. The lower
            // left corner mirrors this.
            QCOMPARE(image.pixel(ink.right() + k, ink.top() + k), rgb(clBtnShadow));
            QCOMPARE(image.pixel(ink.right() + k, ink.top() + k - 1), rgb(background));
            QCOMPARE(image.pixel(ink.left() + k, ink.bottom() + k), rgb(clBtnShadow));
            QCOMPARE(image.pixel(ink.left() + k - 1, ink.bottom() + k), rgb(background));
        }
        // A fifth copy would reach this pixel.
        QCOMPARE(image.pixel(ink.right() + 5, ink.bottom() + 5), rgb(background));
        QCOMPARE(inkBox(image), ink.adjusted(0, 0, 4, 4));
    }

    void highlightCopyComesAfterTheShadowsAndBeforeTheText()
    {
        const QRect ink = referenceInk(block);
        TProLabel label;
        prepare(label, block);
        // Shadow and highlight are moved by the same amount, so they cover the same pixels and the
        // colour that shows tells which was drawn later.
        label.setShadowDirection(drDownRight);
        label.setShadowDepth(1);
        label.setShadowSize(1);
        label.setShadowColor(clRed);
        label.setHighlightDirection(drDownRight);
        label.setHighlightDepth(1);
        label.setHighlightColor(clBlue);
        const QImage image = paint(label);
        QCOMPARE(image.pixel(ink.right() + 1, ink.bottom() + 1), rgb(clBlue));
        QCOMPARE(image.pixel(ink.right(), ink.bottom()), rgb(clBlack));
        QCOMPARE(inkBox(image), ink.adjusted(0, 0, 1, 1));
    }

    void shadowSizeZeroDrawsTheHighlightOnly()
    {
        // Moved away from the corner, so that the copy up and left shows.
        const QRect ink = referenceInk(block).translated(5, 5);
        TProLabel label;
        prepare(label, block);
        label.setOffsetX(5);
        label.setOffsetY(5);
        label.setShadowStyle(ssRaisedShadow);
        // Has to follow the preset, which would set the size back to 1. The shadow's direction and
        // depth stay set, so the size alone is what stops it.
        label.setShadowSize(0);
        const QImage image = paint(label);
        QCOMPARE(image.pixel(ink.left() - 1, ink.top() - 1), rgb(clBtnHighlight));
        QCOMPARE(image.pixel(ink.right() + 1, ink.bottom() + 1), rgb(background));
        QCOMPARE(inkBox(image), ink.adjusted(-1, -1, 0, 0));
    }

    void disabledLabelDrawsTwoCopies_data()
    {
        QTest::addColumn<TShadowStyle>("style");
        QTest::newRow("ssNone") << ssNone;
        QTest::newRow("ssThickShadow") << ssThickShadow;
        QTest::newRow("ssRecessedColor") << ssRecessedColor;
    }

    void disabledLabelDrawsTwoCopies()
    {
        QFETCH(TShadowStyle, style);
        const QRect ink = referenceInk(block);
        TProLabel label;
        prepare(label, block);
        label.setShadowStyle(style);
        label.setEnabled(false);
        const QImage image = paint(label);
        // The text itself is drawn in the shadow colour, over one copy in the highlight colour a
        // pixel down and right.
        QCOMPARE(image.pixel(ink.left(), ink.top()), rgb(clBtnShadow));
        QCOMPARE(image.pixel(ink.right(), ink.bottom()), rgb(clBtnShadow));
        QCOMPARE(image.pixel(ink.right() + 1, ink.bottom() + 1), rgb(clBtnHighlight));
        QCOMPARE(image.pixel(ink.right() + 1, ink.top()), rgb(background));
        // The box excludes the copies of ssThickShadow, which share the text's colour and so
        // wouldn't show in the set of colours below. That set in turn excludes text in the
        // button-face colour of ssRecessedColor.
        QCOMPARE(inkBox(image), ink.adjusted(0, 0, 1, 1));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        }
        QCOMPARE(colours, (QSet<QRgb> { rgb(background), rgb(clBtnShadow), rgb(clBtnHighlight) }));
    }

    void offsetsMoveTheText()
    {
        const QRect ink = referenceInk(block);
        TProLabel label;
        prepare(label, block);
        label.setOffsetX(7);
        label.setOffsetY(-3);
        // A negative offset can push the ink over the upper edge, where it is cut off, so the
        // expected box is cut to the label as well.
        QCOMPARE(inkBox(paint(label)), ink.translated(7, -3) & label.rect());
    }

    void unrotatedVerticalPlacement_data()
    {
        QTest::addColumn<TVerticalAlignment>("alignment");
        QTest::addColumn<int>("labelHeight");
        QTest::newRow("vaTop") << vaTop << 60;
        QTest::newRow("vaCenter") << vaCenter << 60;
        QTest::newRow("vaBottom") << vaBottom << 60;
        QTest::newRow("vaCenter, taller text") << vaCenter << 10;
        QTest::newRow("vaBottom, taller text") << vaBottom << 10;
    }

    void unrotatedVerticalPlacement()
    {
        QFETCH(TVerticalAlignment, alignment);
        QFETCH(int, labelHeight);
        const QRect ink = referenceInk(block);
        TProLabel label;
        prepare(label, block, QSize(100, labelHeight));
        label.setVerticalAlignment(alignment);
        // The text cell's top: at the top, centred (overhanging both edges
        // alike when taller), or with its bottom on the label's bottom.
        const int H = QFontMetrics(label.font()).height();
        int cellTop = 0;
        if (alignment == vaCenter)
            cellTop = (labelHeight - H) / 2;
        else if (alignment == vaBottom)
            cellTop = labelHeight - H;
        QCOMPARE(inkBox(paint(label)), ink.translated(0, cellTop) & label.rect());
    }

    void rotatedPlacement_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<TCustomLabel::TAlignment>("alignment");
        QTest::addColumn<TVerticalAlignment>("verticalAlignment");
        QTest::addColumn<QSize>("labelSize");
        QTest::newRow("90, top left") << 90 << TCustomLabel::taLeftJustify << vaTop << QSize(100, 100);
        QTest::newRow("90, bottom right")
            << 90 << TCustomLabel::taRightJustify << vaBottom << QSize(100, 100);
        QTest::newRow("90, centred") << 90 << TCustomLabel::taCenter << vaCenter << QSize(100, 100);
        QTest::newRow("180, top left") << 180 << TCustomLabel::taLeftJustify << vaTop << QSize(100, 100);
        QTest::newRow("180, bottom right")
            << 180 << TCustomLabel::taRightJustify << vaBottom << QSize(100, 100);
        QTest::newRow("270, top left") << 270 << TCustomLabel::taLeftJustify << vaTop << QSize(100, 100);
        QTest::newRow("180, wider than the label, right")
            << 180 << TCustomLabel::taRightJustify << vaTop << QSize(20, 100);
        QTest::newRow("180, wider than the label, centred")
            << 180 << TCustomLabel::taCenter << vaTop << QSize(20, 100);
    }

    void rotatedPlacement()
    {
        QFETCH(int, angle);
        QFETCH(TCustomLabel::TAlignment, alignment);
        QFETCH(TVerticalAlignment, verticalAlignment);
        QFETCH(QSize, labelSize);

        // The block starts the caption; the spaces after it show which way
        // the text runs.
        const QString caption = block + QStringLiteral("   ");
        // Measured from the caption with its spaces, as those are part of the text's width though
        // they leave no ink.
        const QRect cellInk = referenceInk(caption);
        TProLabel label;
        prepare(label, caption, labelSize);
        label.setAlignment(alignment);
        label.setVerticalAlignment(verticalAlignment);
        label.setAngle(angle);
        const QFontMetrics metrics(label.font());
        const int W = metrics.horizontalAdvance(caption);
        const int H = metrics.height();
        // With W equal to H, a quarter turn would need the same box as a half turn and mixing them
        // up would go unnoticed.
        QVERIFY(W > H);

        // The box the turned text needs, limited to the label, and where the
        // text starts in it.
        const bool upright = angle == 180;
        // Text wider than the label gets a box as wide as the label. With W = 40 and a label of
        // 20, BW is 20 and left comes out as 0 for each alignment.
        const int BW = qMin(upright ? W : H, labelSize.width());
        const int BH = qMin(upright ? H : W, labelSize.height());
        int left = 0;
        int top = 0;
        if (alignment == TCustomLabel::taCenter)
            left = (labelSize.width() - BW) / 2;
        else if (alignment == TCustomLabel::taRightJustify)
            left = labelSize.width() - BW;
        if (verticalAlignment == vaCenter)
            top = (labelSize.height() - BH) / 2;
        else if (verticalAlignment == vaBottom)
            top = labelSize.height() - BH;

        // Unturned ink at (u, v) along and across the text lands at:
        //   90: start at the bottom-left corner, (start.x + v, start.y - u)
        //  180: start at the bottom-right corner, (start.x - u, start.y - v)
        //  270: start at the top-right corner, (start.x - v, start.y + u)
        const QRect &c = cellInk;
        QRect expected;
        switch (angle) {
        case 90:
            // With left and top 0, BH = 60 and ink from (0, 2) to (11, 20), the turned ink covers
            // columns 2 to 20 and rows 48 to 59. The text begins at the bottom and runs upwards.
            expected = QRect(QPoint(left + c.top(), top + BH - 1 - c.right()),
                QPoint(left + c.bottom(), top + BH - 1 - c.left()));
            break;
        case 180:
            // The same ink with BW = 60 and BH = 24 lands in columns 48 to 59 and rows 3 to 21, so
            // both axes are reversed.
            expected = QRect(QPoint(left + BW - 1 - c.right(), top + BH - 1 - c.bottom()),
                QPoint(left + BW - 1 - c.left(), top + BH - 1 - c.top()));
            break;
        default:
            // 270 degrees. The same ink with BW = 24 lands in columns 3 to 21 and rows 0 to 11, so
            // the text begins at the top and runs downwards.
            expected = QRect(QPoint(left + BW - 1 - c.bottom(), top + c.left()),
                QPoint(left + BW - 1 - c.top(), top + c.right()));
            break;
        }
        expected &= label.rect();
        const QRect actual = inkBox(paint(label));
        // Turned glyphs are filled as outlines: allow one pixel at each edge.
        QVERIFY2(qAbs(actual.left() - expected.left()) <= 1 && qAbs(actual.right() - expected.right()) <= 1
                && qAbs(actual.top() - expected.top()) <= 1 && qAbs(actual.bottom() - expected.bottom()) <= 1,
            qPrintable(QStringLiteral("expected %1,%2 %3x%4, drawn %5,%6 %7x%8")
                           .arg(expected.x())
                           .arg(expected.y())
                           .arg(expected.width())
                           .arg(expected.height())
                           .arg(actual.x())
                           .arg(actual.y())
                           .arg(actual.width())
                           .arg(actual.height())));
    }

    void rotatedCaptionIgnoresAccessKeysAndWrapping()
    {
        const QString caption = u"a&b &&c"_qs;
        TProLabel literal;
        prepare(literal, caption, QSize(200, 100));
        // Draws the ampersands as they stand, which gives the width the turned caption has to
        // match. The turned label keeps its own setting for access keys, which must have no
        // effect.
        literal.setShowAccelChar(false);
        const QRect literalInk = inkBox(paint(literal));

        TProLabel label;
        prepare(label, caption, QSize(200, 100));
        // A half turn keeps the text horizontal, so the two widths can be compared directly.
        label.setAngle(180);
        const QRect ink = inkBox(paint(label));
        QVERIFY(qAbs(ink.width() - literalInk.width()) <= 1);

        // Narrower than the caption and set to wrap, it still draws one line.
        TProLabel narrow;
        prepare(narrow, caption, QSize(30, 100));
        narrow.setWordWrap(true);
        narrow.setAngle(180);
        const QRect narrowInk = inkBox(paint(narrow));
        // Less than one line's height shows that nothing was wrapped, and a width near the label's
        // 30 shows that the line is cut off at the edges.
        QVERIFY(narrowInk.height() < QFontMetrics(narrow.font()).height());
        QVERIFY(narrowInk.width() >= 25);
    }

    void shellOpenHandsOnNonEmptyNames()
    {
        QStringList opened;
        Hoverlux::setDesktopOpener([&opened](const QString &name) { opened << name; });
        ShellOpen(QString());
        ShellOpen(u"https://example.org/"_qs);
        ShellOpen(u"/tmp/page.htm"_qs);
        // The opener holds a reference to opened, so it has to be taken away before the list goes
        // out of scope.
        Hoverlux::setDesktopOpener({});
        QCOMPARE(opened, (QStringList { u"https://example.org/"_qs, u"/tmp/page.htm"_qs }));
    }

    void cursorsAreInstalledWithTheirHotSpots_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("PRO_HANDPOINT") << 15000 << QPoint(6, 0);
        QTest::newRow("PRO_SMALLHANDPOINT") << 15001 << QPoint(13, 9);
        QTest::newRow("PRO_GRABHAND") << 15002 << QPoint(4, 2);
        QTest::newRow("PRO_GRABHANDARROW") << 15003 << QPoint(0, 0);
        QTest::newRow("PRO_DRAGHAND") << 15004 << QPoint(0, 0);
    }

    void cursorsAreInstalledWithTheirHotSpots()
    {
        QFETCH(int, number);
        QFETCH(QPoint, hotSpot);
        installCursors();
        QVERIFY(Hoverlux::ScreenCursors::isInstalled(number));
        const QCursor cursor = Hoverlux::ScreenCursors::cursor(number);
        // A number without a loaded cursor would give the arrow's shape, so this confirms that the
        // picture itself is in use.
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), hotSpot);
        // A set bit turns black in the converted images: ink in the picture, opaque in the mask.
        const QImage bitmap = cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage mask = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(bitmap.size(), QSize(32, 32));
        QCOMPARE(mask.size(), QSize(32, 32));

        // Two colours: every black pixel is opaque, and there are both black
        // and white opaque pixels.
        int black = 0;
        int white = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool ink = bitmap.pixel(x, y) == qRgb(0, 0, 0);
                const bool opaque = mask.pixel(x, y) == qRgb(0, 0, 0);
                // Black outside the mask isn't a plain colour: a cursor pixel of that kind inverts
                // the screen on some platforms and is undefined on others.
                QVERIFY(!ink || opaque);
                black += ink;
                white += opaque && !ink;
            }
        }
        QVERIFY(black > 20);
        QVERIFY(white > 20);
        // The point of the pointing hands and of the arrow is part of the picture.
        if (number != 15004)
            QCOMPARE(mask.pixel(hotSpot), qRgb(0, 0, 0));
    }

    void cursorThatCannotBeLoadedShowsTheArrow()
    {
        // The cursor is installed properly first, so that the later check can tell whether a
        // failed load removes the old one or leaves it in place.
        installCursors();
        QVERIFY(Hoverlux::ScreenCursors::isInstalled(15002));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.path() + QLatin1Char('/');
        // The other four are copied complete from the program's resources, so number 15002 is the
        // only one that can fail.
        for (const char *name :
            { "PRO_HANDPOINT", "PRO_SMALLHANDPOINT", "PRO_GRABHANDARROW", "PRO_DRAGHAND" }) {
            for (const char *suffix : { ".xbm", "_mask.xbm" }) {
                const QString file = QLatin1String(name) + QLatin1String(suffix);
                QVERIFY(QFile::copy(u":/cursors/"_qs + file, path + file));
            }
        }
        // The open hand's mask is there but its picture is not a bitmap.
        QVERIFY(QFile::copy(u":/cursors/PRO_GRABHAND_mask.xbm"_qs, path + u"PRO_GRABHAND_mask.xbm"_qs));
        QFile broken(path + u"PRO_GRABHAND.xbm"_qs);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Gives a width but neither a height nor any picture data.
        broken.write("#define PRO_GRABHAND_width 32\n");
        broken.close();

        installCursorsFrom(path);
        QVERIFY(!Hoverlux::ScreenCursors::isInstalled(15002));
        QCOMPARE(Hoverlux::ScreenCursors::cursor(15002).shape(), Qt::ArrowCursor);
        for (int number : { 15000, 15001, 15003, 15004 })
            QCOMPARE(Hoverlux::ScreenCursors::cursor(number).shape(), Qt::BitmapCursor);
        // Puts the real cursors back before the folder goes away, as they are shared by whatever
        // runs later in this program.
        installCursors();
    }
};

// Creates an application with a screen connection, which the widgets, fonts and cursors here can't
// do without.
QTEST_MAIN(ProLabelTest)
#include "tst_prolabel.moc"
