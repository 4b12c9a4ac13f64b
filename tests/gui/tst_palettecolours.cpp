// The windows under a dark desktop palette, set from the start and changed
// while they run: system colours follow it, explicit colours stay readable.

#include "Colors.h"
#include "DesktopPalettes.h"
#include "FileLbl.h"
#include "ProUrl.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit3.h"
#include "ui_Unit5.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// RGB32 has no alpha, so the pixels read back are opaque and compare equal to plain colours such
// as QColor(0, 0, 255).
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour of the widget's painting that stands out most from background:
// its text, for a label.
QColor inkOf(QWidget *widget, const QColor &background)
{
    const QImage image = grabbed(widget);
    QColor ink = background;
    // 1 is the contrast of a colour with itself. A widget that paints nothing but background
    // therefore gives background back, and the readability checks fail on it. Smoothed glyph edges
    // lie between text and background and lose to the solid strokes.
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double ratio = Hoverlux::contrastRatio(pixel, background);
            if (ratio > best) {
                best = ratio;
                ink = pixel;
            }
        }
    }
    return ink;
}

bool contains(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

QColor windowColour()
{
    return QApplication::palette().color(QPalette::Window);
}

} // namespace

// Tests the colours both as palette entries and as painted pixels. The application palette is
// shared by the tests, so init() and cleanup() put the light one back, and m_program is an
// optional so that the windows can be built and destroyed at chosen points around those changes.
class PaletteColoursTest : public QObject
{
    Q_OBJECT

    std::optional<ProgramWindows> m_program;
    QPalette m_light;

    void showAll()
    {
        Form1->show();
        Form3->show();
        Form5->show();
        Form2->show();
        Form2->ui->FlatMemo1->appendLine(u"<script src=\"yourscript.js\"></script>"_s);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
    }

private Q_SLOTS:
    // Runs once ahead of the first init(), while the palette is still the one the application
    // started with.
    void initTestCase() { m_light = QApplication::palette(); }

    void init()
    {
        // Palette first, so that the windows are built under the light one.
        QApplication::setPalette(m_light);
        m_program.emplace();
    }

    void cleanup()
    {
        // The windows go first, so that they do not have to react to the palette being put back.
        m_program.reset();
        QApplication::setPalette(m_light);
    }

    void systemColoursAreThePalettesRoles_data()
    {
        QTest::addColumn<TColor>("colour");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::newRow("button face") << clBtnFace << QPalette::Button;
        QTest::newRow("button shadow") << clBtnShadow << QPalette::Dark;
        QTest::newRow("button highlight") << clBtnHighlight << QPalette::Light;
        // clWindow maps to Base, the background of entry fields, not to the role named Window that
        // windowColour() reads.
        QTest::newRow("window") << clWindow << QPalette::Base;
        QTest::newRow("window text") << clWindowText << QPalette::WindowText;
    }

    void systemColoursAreThePalettesRoles()
    {
        QFETCH(TColor, colour);
        QFETCH(QPalette::ColorRole, role);
        const QPalette dark = darkDesktopPalette();
        // With a palette argument that palette decides, even while the application still has the
        // light one; the one-argument form below follows the application palette.
        QCOMPARE(Hoverlux::toQColor(colour, dark), dark.color(QPalette::Active, role));
        QApplication::setPalette(dark);
        QCOMPARE(Hoverlux::toQColor(colour), dark.color(QPalette::Active, role));
        // An explicit colour is itself whatever the palette.
        QCOMPARE(Hoverlux::toQColor(clNavy, dark), QColor(0, 0, 128));
    }

    void textIsReadableOnADarkPalette_data()
    {
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("dark from the start") << true;
        QTest::newRow("dark while running") << false;
    }

    void textIsReadableOnADarkPalette()
    {
        QFETCH(bool, fromTheStart);
        if (fromTheStart)
            QApplication::setPalette(darkDesktopPalette());
        // init() has already built m_program, so the two rows differ in whether the palette
        // changes before or after the windows are first shown.
        showAll();
        if (!fromTheStart)
            QApplication::setPalette(darkDesktopPalette());
        QCoreApplication::processEvents();
        const QColor window = windowColour();
        QCOMPARE(window, darkDesktopPalette().color(QPalette::Window));

        const QList<QWidget *> labels { Form1->ui->buttonup, Form1->ui->buttondown, Form1->ui->buttonclick,
            Form5->ui->Label4, Form3->ui->ProUrlLabel1 };
        for (QWidget *label : labels) {
            const double ratio = Hoverlux::contrastRatio(inkOf(label, window), window);
            QVERIFY2(ratio >= 4.4, qPrintable(u"%1: contrast %2"_s.arg(label->objectName()).arg(ratio)));
        }

        // The link keeps its blue.
        const QColor link = inkOf(Form3->ui->ProUrlLabel1, window);
        // A margin of 60 allows a lighter blue but not a greyish one: (100, 100, 255) passes,
        // (200, 200, 255) does not, as 255 is below 260.
        QVERIFY2(link.blue() > link.red() + 60 && link.blue() > link.green() + 60, qPrintable(link.name()));

        // The code memos: the window colour under the palette's text.
        for (TFlatMemo *memo : { Form2->ui->FlatMemo1, Form2->ui->FlatMemo2 }) {
            const QPalette own = memo->palette();
            QCOMPARE(own.color(QPalette::Base), window);
            QVERIFY(Hoverlux::contrastRatio(own.color(QPalette::Text), own.color(QPalette::Base)) >= 4.5);
            // Two pixels in from the top right corner, to sample background instead of text.
            QCOMPARE(grabbed(memo->viewport()).pixelColor(memo->viewport()->width() - 2, 2), window);
            // The memo has a Base of its own; its scroll bar must still show the palette's button
            // colour.
            QCOMPARE(memo->verticalScrollBar()->palette().color(QPalette::Button),
                darkDesktopPalette().color(QPalette::Button));
        }

        // Edits and the large buttons sit on the palette's button face.
        const QColor face = darkDesktopPalette().color(QPalette::Button);
        QCOMPARE(Form1->ui->url->palette().color(QPalette::Base), face);
        QCOMPARE(Form1->ui->frameselect->palette().color(QPalette::Base), face);
        for (TFlatButton *button : { Form5->ui->FlatButton1, Form5->ui->FlatButton2 }) {
            const QImage image = grabbed(button);
            QCOMPARE(image.pixelColor(0, 0), face);
            QCOMPARE(image.pixelColor(image.width() / 2, 3), face);
        }
    }

    void explicitColoursStayAsTheyAreOnALightPalette()
    {
        showAll();
        const QColor window = windowColour();
        // The colours are only expected unchanged on a near-white window, so a light palette that
        // is not so fails here first.
        QVERIFY(Hoverlux::contrastRatio(window, Qt::white) < 1.3);
        QVERIFY(contains(grabbed(Form3->ui->ProUrlLabel1), QColor(0, 0, 255)));
        QCOMPARE(Form5->ui->Label4->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    void readableColourKeepsItsHue_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blue on light grey") << QColor(0, 0, 255) << QColor(0xef, 0xef, 0xef) << true;
        // By the WCAG formula this pair is at about 3.5, so a colour can be kept below the 4.5
        // that changed colours must reach.
        QTest::newRow("red on light grey") << QColor(255, 0, 0) << QColor(0xef, 0xef, 0xef) << true;
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << true;
        QTest::newRow("blue on dark grey") << QColor(0, 0, 255) << QColor(0x35, 0x35, 0x35) << false;
        QTest::newRow("navy on dark grey") << QColor(0, 0, 128) << QColor(0x35, 0x35, 0x35) << false;
        QTest::newRow("black on dark grey") << QColor(0, 0, 0) << QColor(0x35, 0x35, 0x35) << false;
        QTest::newRow("white on white") << QColor(255, 255, 255) << QColor(255, 255, 255) << false;
        // Only darkening can help here: against 0x80 grey, white reaches about 3.9 and black about
        // 5.3, so the text has to go darker to get to 4.5.
        QTest::newRow("grey on mid grey") << QColor(0x70, 0x70, 0x70) << QColor(0x80, 0x80, 0x80) << false;
    }

    void readableColourKeepsItsHue()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor readable = Hoverlux::readableOn(text, background);
        if (kept) {
            // Kept colours must come back exactly, and the early return spares them the 4.5 bound.
            QCOMPARE(readable, text);
            return;
        }
        QVERIFY(readable != text);
        QVERIFY2(Hoverlux::contrastRatio(readable, background) >= 4.5, qPrintable(readable.name()));
        // Moved towards white or black only: the strongest channel stays so.
        if (text.blue() > text.red())
            QVERIFY(readable.blue() > readable.red() && readable.blue() > readable.green());
    }
};

QTEST_MAIN(PaletteColoursTest)
#include "tst_palettecolours.moc"
