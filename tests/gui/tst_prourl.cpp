/*
 * Drives a link label and a link image with simulated mouse input and property writes, then checks
 * colours, underline, signals and what would have been opened. Each test runs between init() and
 * cleanup(): the first builds a fresh window and replaces the desktop opener with one that appends
 * to m_events, the second tears both down. The mouse helpers turn control coordinates into window
 * coordinates and send events to the native window, so they work only once init() has shown it.
 * Tests then read the controls' state and the recorded events, and the _data functions supply rows
 * for the test of the same name.
 */
#include "DesktopOpen.h"
#include "ProUrl.h"
#include "ScreenCursors.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace ProCtrls;

namespace {

// Neither colour is among the label's defaults, so finding one in a property shows that a test's
// own write put it there.
constexpr TColor clGreen = Hoverlux::rgbColor(0, 128, 0);
constexpr TColor clPurple = Hoverlux::rgbColor(128, 0, 128);
// The two addresses differ so that a recorded opening tells which control caused it.
const QString labelUrl = QStringLiteral("https://example.org/page.htm");
const QString imageUrl = QStringLiteral("https://example.org/download.htm");

} // namespace

// The link controls in a real window, driven by mouse events that pass
// through the window system layer, so that Qt's own grab, enter and leave
// and double-click handling take part.
class ProUrlTest : public QObject
{
    Q_OBJECT

    QStringList m_events;
    // Owns the window and, through Qt parenting, both controls. Resetting it deletes them, so
    // m_label and m_image are valid only from init() until cleanup().
    std::unique_ptr<QWidget> m_window;
    TProUrlLabel *m_label = nullptr;
    TProUrlImage *m_image = nullptr;

    // Extracts what was opened from the mixed event log, in order. The prefix "open " is five
    // characters, so mid(5) keeps just the name; entries such as "click" are skipped.
    QStringList opened() const
    {
        QStringList names;
        for (const QString &event : m_events) {
            if (event.startsWith(u"open "_qs))
                names << event.mid(5);
        }
        return names;
    }

    // The native handle is null until the widget has been shown, so the mouse helpers must not run
    // before init() calls show().
    QWindow *window() const { return m_window->windowHandle(); }
    QPoint at(QWidget *widget, QPoint local) const { return widget->mapTo(m_window.get(), local); }
    QPoint centre(QWidget *widget) const { return widget->rect().center(); }
    // A point of the window well right of the control.
    QPoint outside(QWidget *widget) const { return QPoint(widget->width() + 40, widget->height() / 2); }

    void move(QWidget *widget, QPoint local) { QTest::mouseMove(window(), at(widget, local)); }
    void press(QWidget *widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window(), button, {}, at(widget, local));
    }
    void release(QWidget *widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), button, {}, at(widget, local));
    }
    // Moves first so that the control sees the pointer enter before the press, as it would with a
    // real mouse.
    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        move(widget, centre(widget));
        QTest::mouseClick(window(), button, {}, at(widget, centre(widget)));
    }
    void leave(QWidget *widget) { move(widget, outside(widget)); }

private Q_SLOTS:
    // Runs once before the first test, because the cursor checks look up number 15000 in the
    // screen cursor table.
    void initTestCase() { installCursors(); }

    void init()
    {
        m_events.clear();
        // Records the name instead of starting a browser. The lambda holds a pointer to this
        // object and writes to the same list as the click handlers, which lets a test check the
        // order of clicks and openings.
        Hoverlux::setDesktopOpener([this](const QString &name) { m_events << u"open "_qs + name; });
        m_window = std::make_unique<QWidget>();
        m_window->resize(240, 160);
        m_label = new TProUrlLabel(m_window.get());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        // setFont replaces the whole font, and a newly built QFont is not underlined. Without this
        // line the label would lose its underline and the tests that expect one from the start
        // would fail.
        font.setUnderline(true);
        m_label->setFont(font);
        m_label->move(20, 20);
        m_label->setCaption(u"example.org"_qs);
        m_label->setURL(labelUrl);
        m_image = new TProUrlImage(m_window.get());
        m_image->setGeometry(20, 80, 33, 33);
        QPixmap picture(32, 32);
        picture.fill(Qt::yellow);
        m_image->setPicture(picture);
        m_image->setURL(imageUrl);
        m_window->show();
        // Mouse events need a window that is on screen, so each test waits here. A failed check in
        // init() makes Qt Test skip the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Parks the pointer at a point outside both controls, which start at x 20. Wherever the
        // previous test left it, the first move onto a control is then a real crossing.
        QTest::mouseMove(window(), QPoint(5, 5));
        // The caption must have given the label a usable size, since the centre and edge points
        // are computed from its width and height.
        QVERIFY(m_label->width() > 20 && m_label->height() > 5);
    }

    void cleanup()
    {
        // The controls go first, while the recording opener is still in place; only then is the
        // opener that points to this object dropped.
        m_window.reset();
        Hoverlux::setDesktopOpener({});
    }

    void startsUnvisitedBlueAndUnderlined()
    {
        // Uses a label of its own rather than m_label, whose font, caption and URL init() has
        // already changed, so that the constructor's values are seen.
        TProUrlLabel label;
        QCOMPARE(label.FontColor(), clBlue);
        QVERIFY(label.font().underline());
        QVERIFY(!label.font().bold() && !label.font().italic() && !label.font().strikeOut());
        QCOMPARE(label.UnvisitedColor(), clBlue);
        QCOMPARE(label.ActivatedColor(), clRed);
        QCOMPARE(label.VisitedColor(), clNavy);
        QCOMPARE(label.HoveredColor(), clWhite);
        QVERIFY(!label.CanHover());
        QVERIFY(!label.isVisited());
        QVERIFY(!label.isPressed());
        QCOMPARE(label.Cursor(), 15000);
        // Requiring a bitmap shape keeps the next comparison from passing merely because both
        // sides fell back to the same standard cursor.
        QCOMPARE(label.cursor().shape(), Qt::BitmapCursor);
        QVERIFY(label.cursor() == Hoverlux::ScreenCursors::cursor(15000));

        TProUrlImage image;
        QCOMPARE(image.Cursor(), 15000);
        QVERIFY(image.cursor() == Hoverlux::ScreenCursors::cursor(15000));
        QVERIFY(image.URL().isEmpty());
    }

    void ownPropertiesFollowTheCaptionLabelsWithTheirDefaults()
    {
        const QMetaObject &meta = TProUrlLabel::staticMetaObject;
        // propertyCount() includes inherited properties, so this is also the index of the first
        // property that TProUrlLabel declares itself. The list compared below is order-sensitive:
        // reordering, adding or removing a declaration fails the test.
        const int inherited = TProLabel::staticMetaObject.propertyCount();
        QStringList own;
        for (int i = inherited; i < meta.propertyCount(); ++i)
            own << QString::fromLatin1(meta.property(i).name());
        QCOMPARE(own,
            (QStringList { u"URL"_qs, u"UnvisitedColor"_qs, u"ActivatedColor"_qs, u"VisitedColor"_qs,
                u"HoveredColor"_qs, u"CanHover"_qs }));
        // Cursor keeps its place among the first properties, with a new default.
        QVERIFY(meta.indexOfProperty("Cursor") < meta.indexOfProperty("Caption"));
        QCOMPARE(meta.classInfo(meta.indexOfClassInfo("default:Cursor")).value(), "15000");

        TProUrlLabel label;
        // Walks only the class infos declared by TProUrlLabel itself and compares each with a new
        // label. Every name must start with "default:", whose eight characters mid(8) removes, so
        // "default:Cursor" is looked up as the property "Cursor".
        for (int i = meta.classInfoOffset(); i < meta.classInfoCount(); ++i) {
            const QByteArray name = QByteArray(meta.classInfo(i).name()).mid(8);
            const QByteArray spelled = meta.classInfo(i).value();
            const QVariant actual = label.property(name.constData());
            if (spelled == "true" || spelled == "false")
                QCOMPARE(actual.toBool(), spelled == "true");
            else
                QCOMPARE(actual.toLongLong(), spelled.toLongLong(nullptr, 0));
        }
    }

    void enterAndLeaveAreRaisedOncePerCrossing()
    {
        QSignalSpy entered(m_label, &TProCustomLabel::OnMouseEnter);
        QSignalSpy left(m_label, &TProCustomLabel::OnMouseLeave);
        move(m_label, centre(m_label));
        // A move of one pixel within the label is not a crossing and must not raise a second
        // enter.
        move(m_label, centre(m_label) + QPoint(1, 0));
        QCOMPARE(entered.size(), 1);
        leave(m_label);
        QCOMPARE(left.size(), 1);

        // While pressed the label hears of each crossing itself; Qt's own late
        // leave after the release outside is not a second one.
        move(m_label, centre(m_label));
        press(m_label, centre(m_label));
        leave(m_label);
        move(m_label, centre(m_label));
        leave(m_label);
        release(m_label, outside(m_label));
        // One enter and one leave came from the first part. Coming back, going out, in and out
        // again adds two of each, making three; the release outside must add nothing.
        QCOMPARE(entered.size(), 3);
        QCOMPARE(left.size(), 3);
        move(m_label, centre(m_label));
        // A further enter shows that the release outside left the label's hover tracking in step
        // with the pointer.
        QCOMPARE(entered.size(), 4);
    }

    void pressAndReleaseOutsideOpensNothing()
    {
        move(m_label, centre(m_label));
        press(m_label, centre(m_label));
        QVERIFY(m_label->isPressed());
        QCOMPARE(m_label->FontColor(), clRed);
        leave(m_label);
        release(m_label, outside(m_label));
        // A press alone marks nothing as visited. Letting go outside cancels it and puts the
        // unvisited colour back, without the red having been stored as UnvisitedColor.
        QVERIFY(opened().isEmpty());
        QVERIFY(!m_label->isVisited());
        QVERIFY(!m_label->isPressed());
        QCOMPARE(m_label->FontColor(), clBlue);
        QCOMPARE(m_label->UnvisitedColor(), clBlue);
    }

    void dragOutAndBackInWhilePressed_data()
    {
        QTest::addColumn<bool>("canHover");
        QTest::newRow("CanHover off") << false;
        QTest::newRow("CanHover on") << true;
    }

    void dragOutAndBackInWhilePressed()
    {
        QFETCH(bool, canHover);
        m_label->setCanHover(canHover);
        move(m_label, centre(m_label));
        QList<TColor> colours;
        press(m_label, centre(m_label));
        colours << m_label->FontColor();
        // Leaving with the button down shows the unvisited colour again, and with CanHover on also
        // removes the underline. The press itself stays alive, which is why coming back turns the
        // label red once more.
        move(m_label, outside(m_label));
        colours << m_label->FontColor();
        QCOMPARE(m_label->font().underline(), !canHover);
        move(m_label, centre(m_label));
        colours << m_label->FontColor();
        QVERIFY(m_label->font().underline());
        release(m_label, centre(m_label));
        colours << m_label->FontColor();

        // The last colour depends on the pointer still being over the label: with CanHover on, the
        // hover colour wins over the visited one until the pointer leaves. With it off, navy shows
        // at once.
        QCOMPARE(colours, (QList<TColor> { clRed, clBlue, clRed, canHover ? clWhite : clNavy }));
        QCOMPARE(opened(), QStringList { labelUrl });
        QVERIFY(m_label->isVisited());
        QVERIFY(!m_label->isPressed());
        // The label's own colour changes left the stored colours alone.
        QCOMPARE(m_label->UnvisitedColor(), clBlue);
        QCOMPARE(m_label->VisitedColor(), clNavy);

        leave(m_label);
        QCOMPARE(m_label->FontColor(), clNavy);
        QCOMPARE(m_label->font().underline(), !canHover);
        QCOMPARE(opened().size(), 1);
    }

    void doubleClickOpensTheLabelTwiceAndTheImageOnce()
    {
        QSignalSpy labelClicks(m_label, &TProUrlLabel::OnClick);
        QSignalSpy labelDoubleClicks(m_label, &TProUrlLabel::OnDblClick);
        move(m_label, centre(m_label));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at(m_label, centre(m_label)));
        // The label opens on both releases of the double click, yet raises OnClick for the first
        // and OnDblClick for the second. Opening is therefore not tied to OnClick here.
        QCOMPARE(opened(), (QStringList { labelUrl, labelUrl }));
        QCOMPARE(labelClicks.size(), 1);
        QCOMPARE(labelDoubleClicks.size(), 1);
        QVERIFY(!m_label->isPressed());

        m_events.clear();
        QSignalSpy imageClicks(m_image, &TProUrlImage::OnClick);
        move(m_image, centre(m_image));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at(m_image, centre(m_image)));
        // The image opens only along with its OnClick, which a double click raises once.
        QCOMPARE(opened(), QStringList { imageUrl });
        QCOMPARE(imageClicks.size(), 1);
    }

    void otherButtonsChangeNothing_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void otherButtonsChangeNothing()
    {
        QFETCH(Qt::MouseButton, button);
        QSignalSpy labelClicks(m_label, &TProUrlLabel::OnClick);
        click(m_label, button);
        QTest::mouseDClick(window(), button, {}, at(m_label, centre(m_label)));
        QCOMPARE(m_label->FontColor(), clBlue);
        QVERIFY(!m_label->isVisited());
        QVERIFY(!m_label->isPressed());
        click(m_image, button);
        QVERIFY(opened().isEmpty());
        QCOMPARE(labelClicks.size(), 0);

        // Pressed and released during a left press, it leaves the press alone.
        move(m_label, centre(m_label));
        press(m_label, centre(m_label));
        // The second button goes down while the left one is held. Its press and release must
        // neither end the left press nor open anything; the left release afterwards still opens
        // the link once.
        press(m_label, centre(m_label), button);
        release(m_label, centre(m_label), button);
        QVERIFY(m_label->isPressed());
        QCOMPARE(m_label->FontColor(), clRed);
        release(m_label, centre(m_label));
        QCOMPARE(opened(), QStringList { labelUrl });
        QCOMPARE(m_label->FontColor(), clNavy);
    }

    void canHoverUnderlinesOnlyUnderThePointer()
    {
        move(m_label, centre(m_label));
        // With CanHover off, the pointer crossing the label alters neither colour nor underline.
        QCOMPARE(m_label->FontColor(), clBlue);
        leave(m_label);
        QCOMPARE(m_label->FontColor(), clBlue);
        QVERIFY(m_label->font().underline());

        m_label->setCanHover(true);
        // The pointer is outside at this moment, so switching CanHover on has to remove the
        // underline at once, not at the next crossing.
        QVERIFY(!m_label->font().underline());
        move(m_label, centre(m_label));
        QVERIFY(m_label->font().underline());
        QCOMPARE(m_label->FontColor(), clWhite);
        leave(m_label);
        QVERIFY(!m_label->font().underline());
        QCOMPARE(m_label->FontColor(), clBlue);
        // Hovering stores nothing.
        QCOMPARE(m_label->UnvisitedColor(), clBlue);
        QCOMPARE(m_label->HoveredColor(), clWhite);

        m_label->setCanHover(false);
        QVERIFY(m_label->font().underline());
    }

    void writingCanHoverFalseWhileFalseUnderlines()
    {
        QFont plain = m_label->font();
        plain.setUnderline(false);
        m_label->setFont(plain);
        QVERIFY(!m_label->font().underline());
        QVERIFY(!m_label->CanHover());
        // The value does not change here, yet the underline comes back. The setter must therefore
        // not return early when the new value equals the old one.
        m_label->setCanHover(false);
        QVERIFY(m_label->font().underline());
    }

    void fontColourBecomesTheStateColour_data()
    {
        QTest::addColumn<bool>("visited");
        QTest::addColumn<bool>("canHover");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<TColor>("unvisited");
        QTest::addColumn<TColor>("visitedColour");
        // Each row gives the two stored colours expected after clGreen is written to FontColor.
        // Only the first two rows store it, in the colour of the current state; with CanHover on
        // or during a press both keep their defaults.
        QTest::newRow("not visited") << false << false << false << clGreen << clNavy;
        QTest::newRow("visited") << true << false << false << clBlue << clGreen;
        QTest::newRow("CanHover on") << false << true << false << clBlue << clNavy;
        QTest::newRow("during a press") << false << false << true << clBlue << clNavy;
        QTest::newRow("visited, during a press") << true << false << true << clBlue << clNavy;
    }

    void fontColourBecomesTheStateColour()
    {
        QFETCH(bool, visited);
        QFETCH(bool, canHover);
        QFETCH(bool, pressed);
        QFETCH(TColor, unvisited);
        QFETCH(TColor, visitedColour);
        if (visited)
            click(m_label);
        // Set after the optional click, so that the click happens with CanHover off in every row.
        m_label->setCanHover(canHover);
        if (pressed) {
            move(m_label, centre(m_label));
            press(m_label, centre(m_label));
        }
        m_label->setFontColor(clGreen);
        QCOMPARE(m_label->FontColor(), clGreen);
        QCOMPARE(m_label->UnvisitedColor(), unvisited);
        QCOMPARE(m_label->VisitedColor(), visitedColour);
        // Ends the press without opening anything. Qt tracks held buttons for the whole
        // application, so one left down would carry over into the next test.
        if (pressed)
            release(m_label, outside(m_label));
    }

    void colourOfTheOtherStateWaitsForIt()
    {
        // The label is unvisited, so the new colour is stored but not shown until the click makes
        // it the current one.
        m_label->setVisitedColor(clPurple);
        QCOMPARE(m_label->FontColor(), clBlue);
        QCOMPARE(m_label->VisitedColor(), clPurple);
        click(m_label);
        QCOMPARE(m_label->FontColor(), clPurple);

        // Once visited, the unvisited colour is only stored.
        m_label->setUnvisitedColor(clGreen);
        QCOMPARE(m_label->FontColor(), clPurple);
        QCOMPARE(m_label->UnvisitedColor(), clGreen);
    }

    void colourOfTheCurrentStateShowsAtOnceAndIsKept()
    {
        m_label->setUnvisitedColor(clGreen);
        QCOMPARE(m_label->FontColor(), clGreen);
        QCOMPARE(m_label->UnvisitedColor(), clGreen);

        // While hovering the font-change rule stores nothing; the write does.
        m_label->setCanHover(true);
        move(m_label, centre(m_label));
        QCOMPARE(m_label->FontColor(), clWhite);
        m_label->setUnvisitedColor(clPurple);
        QCOMPARE(m_label->FontColor(), clPurple);
        QCOMPARE(m_label->UnvisitedColor(), clPurple);
        leave(m_label);
        // Leaving returns to the stored unvisited colour. Purple here rather than green proves
        // that the write made while hovering was kept and not just painted.
        QCOMPARE(m_label->FontColor(), clPurple);
    }

    void emptyUrlOpensTheCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("caption") << u"example.org"_qs << QStringList { u"example.org"_qs };
        QTest::newRow("no caption") << QString() << QStringList {};
    }

    void emptyUrlOpensTheCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, expected);
        // With no URL the caption is the name to open, and with both empty nothing is opened.
        m_label->setURL(QString());
        m_label->setCaption(caption);
        click(m_label);
        QCOMPARE(opened(), expected);
        // Holds for both rows: a click marks the label visited even when there was nothing to
        // open.
        QVERIFY(m_label->isVisited());
        QCOMPARE(m_label->FontColor(), clNavy);
    }

    void releaseOnTheRightAndBottomEdgesIsInside_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("opens");
        // Offsets from the label's width and height; -1 from the top-left.
        QTest::newRow("right edge") << 0 << -1000 << true;
        QTest::newRow("bottom edge") << -1000 << 0 << true;
        QTest::newRow("bottom-right corner") << 0 << 0 << true;
        QTest::newRow("one past the right edge") << 1 << -1000 << false;
        QTest::newRow("one past the bottom edge") << -1000 << 1 << false;
        QTest::newRow("one left of the label") << -2000 << -1000 << false;
    }

    void releaseOnTheRightAndBottomEdgesIsInside()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, opens);
        // Turns a row's offset into a coordinate. -1000 stands for the middle and -2000 for -1;
        // other values are added to the size. For a label 70 wide, 0 gives x 70 and 1 gives x 71.
        auto coordinate = [](int offset, int size) {
            if (offset == -1000)
                return size / 2;
            if (offset == -2000)
                return -1;
            return size + offset;
        };
        // Qt's own rect() ends at width - 1, so a point at exactly the width is already outside
        // for QRect::contains(). The label still counts it as inside, and only the next pixel
        // cancels the click.
        const QPoint point(coordinate(dx, m_label->width()), coordinate(dy, m_label->height()));
        move(m_label, centre(m_label));
        press(m_label, centre(m_label));
        // The pressed label holds the mouse grab, so it also receives the move and release at
        // points beyond its own area.
        move(m_label, point);
        release(m_label, point);
        QCOMPARE(opened(), opens ? QStringList { labelUrl } : QStringList {});
        QCOMPARE(m_label->isVisited(), opens);
        QCOMPARE(m_label->FontColor(), opens ? clNavy : clBlue);
    }

    void imageRaisesOnClickBeforeOpening_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("with URL") << imageUrl << QStringList { u"click"_qs, u"open "_qs + imageUrl };
        // Unlike the label, the image has no caption to fall back on: without a URL the click is
        // still raised but nothing opens.
        QTest::newRow("without URL") << QString() << QStringList { u"click"_qs };
    }

    void imageRaisesOnClickBeforeOpening()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, events);
        m_image->setURL(url);
        // The handler runs directly during the signal, so the log keeps the true order of click
        // and opening. The connection ends when cleanup() deletes the image.
        connect(m_image, &TProUrlImage::OnClick, this, [this] { m_events << u"click"_qs; });
        click(m_image);
        QCOMPARE(m_events, events);

        m_events.clear();
        // A press dragged off the image and released outside must raise no click and open nothing.
        press(m_image, centre(m_image));
        move(m_image, outside(m_image));
        release(m_image, outside(m_image));
        QVERIFY(m_events.isEmpty());
    }

    void storedValuesLoadInPublishedOrder_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<TColor>("fontColour");
        QTest::addColumn<TColor>("unvisited");
        QTest::addColumn<TColor>("visitedColour");
        QTest::addColumn<bool>("underline");
        QTest::newRow("font colour") << QVariantMap { { u"FontColor"_qs, clRed } } << clRed << clRed << clNavy
                                     << true;
        // FontColor is applied first and stores red as the unvisited colour; UnvisitedColor then
        // replaces it with green, both stored and shown.
        QTest::newRow("font colour and UnvisitedColor")
            << QVariantMap { { u"FontColor"_qs, clRed }, { u"UnvisitedColor"_qs, clGreen } } << clGreen
            << clGreen << clNavy << true;
        QTest::newRow("VisitedColor")
            << QVariantMap { { u"VisitedColor"_qs, clPurple } } << clBlue << clBlue << clPurple << true;
        // Purple reaches UnvisitedColor only because FontColor is written while CanHover is still
        // off. In the opposite order the font colour would not be stored, and UnvisitedColor would
        // remain blue.
        QTest::newRow("CanHover and a font colour")
            << QVariantMap { { u"FontColor"_qs, clPurple }, { u"CanHover"_qs, true } } << clPurple << clPurple
            << clNavy << false;
    }

    void storedValuesLoadInPublishedOrder()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(TColor, fontColour);
        QFETCH(TColor, unvisited);
        QFETCH(TColor, visitedColour);
        QFETCH(bool, underline);

        // Form data applies its values in the order the properties are declared.
        TProUrlLabel label;
        QList<QMetaProperty> properties;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            properties << label.metaObject()->property(
                label.metaObject()->indexOfProperty(it.key().toLatin1()));
        // QVariantMap iterates by key, which would put CanHover before FontColor. Sorting by
        // property index restores declaration order, where the inherited FontColor comes before
        // the label's own properties.
        std::sort(properties.begin(), properties.end(), [](const QMetaProperty &a, const QMetaProperty &b) {
            return a.propertyIndex() < b.propertyIndex();
        });
        for (const QMetaProperty &property : properties)
            QVERIFY(property.write(&label, stored.value(QString::fromLatin1(property.name()))));

        QCOMPARE(label.FontColor(), fontColour);
        QCOMPARE(label.UnvisitedColor(), unvisited);
        QCOMPARE(label.VisitedColor(), visitedColour);
        QCOMPARE(label.font().underline(), underline);
    }
};

// Supplies main() with the application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProUrlTest)
#include "tst_prourl.moc"
