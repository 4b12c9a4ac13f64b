/*
 * Checks the About window, Form3: its stored layout and look, the drawing of its icon, and its two
 * links followed by mouse and by keyboard. The tests that only read properties leave the window
 * unopened, while the link tests open it through Form1's menu action and then send real input
 * events. Addresses handed to the desktop gather in m_program->opened, and the link tests compare
 * that growing list with WebAddresses after each step. Form1 has to stay disabled while the About
 * window is open and be enabled again once it closes.
 */
#include "DesktopOpen.h"
#include "GuiTestBase.h"
#include "ProCtrls.h"
#include "ProUrl.h"
#include "ScreenCursors.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WebAddresses.h"
#include "Windows.h"

#include "ui_Unit3.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QWindow>

// QTest runs the private slots as tests; the two helpers stand outside that section, so they run
// only when a test calls them.
class AboutTest : public GuiTestBase
{
    Q_OBJECT

    void clickOnAbout(QWidget *widget)
    {
        // The click goes to the native window, not to the widget, so Qt must find the target from
        // the position, as it does for a user. The window has to be open first, hence openAbout()
        // before each use.
        QWindow *window = Form3->windowHandle();
        const QPoint point = widget->mapTo(Form3, widget->rect().center());
        QTest::mouseMove(window, point);
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
    }

    void openAbout()
    {
        // trigger() runs the connected slots before it returns, and the next check wants Form3
        // still visible, so the action must show the window without waiting for it to close.
        Form1->Acercade1->trigger();
        QVERIFY(Form3->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(Form3));
        QVERIFY(!Form1->isEnabled());
    }

private Q_SLOTS:
    void initTestCase() { ProCtrls::installCursors(); }

    void showsTheProductVersionAndLinks()
    {
        const Ui::TForm3 &ui = *Form3->ui;
        QCOMPARE(Form3->windowTitle(), u"About Hoverlux"_qs);
        QCOMPARE(Form3->client()->size(), QSize(192, 123));
        QCOMPARE(Form3->borderIcons(), int(TForm::biSystemMenu));

        // The label ends at 8 + 137 = 145, which leaves 7 pixels before the picture at 152.
        QCOMPARE(ui.Label1->geometry(), QRect(8, 16, 137, 33));
        QVERIFY(ui.Label1->text().contains(u"Hoverlux"_qs));
        QVERIFY(ui.Label1->text().contains(u"1.2"_qs));
        QVERIFY(ui.Label1->wordWrap());
        // Tests the one flag, so a vertical alignment may be set beside it.
        QVERIFY(ui.Label1->alignment() & Qt::AlignHCenter);

        QCOMPARE(ui.ProUrlImage1->geometry(), QRect(152, 24, 33, 33));
        QCOMPARE(ui.ProUrlImage1->URL(), WebAddresses::download());
        QCOMPARE(ui.ProUrlImage1->Cursor(), 15000);

        QCOMPARE(ui.ProUrlLabel1->pos(), QPoint(40, 72));
        // The caption shows the host of the home address, while a click opens the product address;
        // the two are checked apart.
        QCOMPARE(ui.ProUrlLabel1->Caption(), QUrl(WebAddresses::home()).host());
        QVERIFY(WebAddresses::home().contains(ui.ProUrlLabel1->Caption()));
        QCOMPARE(ui.ProUrlLabel1->URL(), WebAddresses::product());

        QCOMPARE(ui.FlatButton1->text(), u"OK"_qs);
        QCOMPARE(ui.FlatButton1->geometry(), QRect(64, 96, 73, 17));
    }

    void iconIsAYellowArrowRightAboveABlueArrowLeft()
    {
        const QImage icon = Form3->ui->ProUrlImage1->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        // Per colour: the column where the arrow is tallest (the head's base)
        // and the mean row.
        struct Arrow
        {
            // One zeroed counter per column, so that heights[x] can be raised directly. Braces
            // around 32 and 0 would make a list of those two values instead.
            QList<int> heights = QList<int>(32, 0);
            qint64 rows = 0;
            int count = 0;
        };
        Arrow yellow;
        Arrow navy;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb pixel = icon.pixel(x, y);
                colours.insert(pixel);
                // qRgb gives an alpha of 255, so a transparent or partly transparent pixel counts
                // for neither arrow.
                Arrow *arrow = pixel == qRgb(255, 255, 0) ? &yellow : pixel == qRgb(0, 0, 128) ? &navy : nullptr;
                if (arrow) {
                    ++arrow->heights[x];
                    arrow->rows += y;
                    ++arrow->count;
                }
            }
        }
        QVERIFY(colours.size() <= 16);
        // Comes before the divisions below: a failed check ends the test, so neither count can be
        // zero there.
        QVERIFY(yellow.count > 50 && navy.count > 50);
        // The division drops the fraction: a mean row of 15.9 becomes 15 and still counts as the
        // upper half.
        QVERIFY(yellow.rows / yellow.count < 16);
        QVERIFY(navy.rows / navy.count >= 16);
        // max_element gives the first of equal maxima, so heights of 3, 9, 9 yield column 1.
        const auto tallest = [](const Arrow &arrow) {
            return int(std::max_element(arrow.heights.cbegin(), arrow.heights.cend()) - arrow.heights.cbegin());
        };
        // An arrow is tallest where its head begins, so a base right of the middle means that it
        // points right. Column 16 itself passes for neither arrow.
        QVERIFY(tallest(yellow) > 16);
        QVERIFY(tallest(navy) < 16);
    }

    void linkLabelComesUpWithItsStoredLook()
    {
        const TProUrlLabel &label = *Form3->ui->ProUrlLabel1;
        QCOMPARE(label.font().family(), u"MS Sans Serif"_qs);
        QCOMPARE(label.font().pointSize(), 8);
        QVERIFY(label.font().underline());
        QVERIFY(!label.ParentFont());
        QCOMPARE(label.FontColor(), clBlue);
        QCOMPARE(label.UnvisitedColor(), clBlue);
        QCOMPARE(label.ActivatedColor(), clRed);
        QCOMPARE(label.VisitedColor(), clNavy);
        QCOMPARE(label.HoveredColor(), clWhite);
        // A hover colour is stored although hovering is off, so both values are pinned.
        QVERIFY(!label.CanHover());
        QVERIFY(!label.isVisited());
        QCOMPARE(label.Cursor(), 15000);
        QVERIFY(label.cursor() == Hoverlux::ScreenCursors::cursor(15000));
        QVERIFY(label.AutoSize());
        QCOMPARE(label.size(), label.textExtent(label.Caption()));
    }

    void linksOpenWhileTheWindowStaysOpen()
    {
        openAbout();
        TProUrlLabel *label = Form3->ui->ProUrlLabel1;
        clickOnAbout(label);
        // The list is not cleared between clicks, so each comparison also shows that nothing was
        // opened twice.
        QCOMPARE(m_program->opened, QStringList{WebAddresses::product()});
        QVERIFY(label->isVisited());
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form1->isEnabled());

        clickOnAbout(Form3->ui->ProUrlImage1);
        QCOMPARE(m_program->opened, (QStringList{WebAddresses::product(), WebAddresses::download()}));
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form1->isEnabled());

        clickOnAbout(Form3->ui->FlatButton1);
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isEnabled());

        // Opened again, it shows what it showed: the link stays visited.
        openAbout();
        QVERIFY(label->isVisited());
        // Navy is the label's VisitedColor; before the click FontColor was the blue of
        // UnvisitedColor.
        QCOMPARE(label->FontColor(), clNavy);
        Form3->close();
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isEnabled());
        QCOMPARE(m_program->opened.size(), 2);
    }

    void linksWorkFromTheKeyboard_data()
    {
        // The key travels as an int and is cast back to Qt::Key where it is pressed.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    // Tab from OK reaches the label, then the picture; each is a named link
    // that the key follows, and Tab comes back to OK.
    void linksWorkFromTheKeyboard()
    {
        QFETCH(int, key);
        openAbout();
        Form3->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        // The Tab presses below are counted from OK, so the focus must have arrived there first.
        QTRY_VERIFY(Form3->ui->FlatButton1->hasFocus());
        // Listed in tab order, since the loop presses Tab once per entry and expects that entry to
        // have the focus.
        const struct
        {
            QWidget *link;
            QString name;
            QString address;
        } links[] = { { Form3->ui->ProUrlLabel1, QUrl(WebAddresses::home()).host(), WebAddresses::product() },
            { Form3->ui->ProUrlImage1, u"Download Hoverlux"_qs, WebAddresses::download() } };
        QStringList expected;
        for (const auto &link : links) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), link.link);
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(link.link);
            QCOMPARE(face->role(), QAccessible::Link);
            QCOMPARE(face->text(QAccessible::Name), link.name);
            QVERIFY(face->state().focusable);
            QTest::keyClick(link.link, Qt::Key(key));
            expected << link.address;
            QCOMPARE(m_program->opened, expected);
            QVERIFY(Form3->isVisible());
        }
        QVERIFY(Form3->ui->ProUrlLabel1->isVisited());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form3->ui->FlatButton1));
        Form3->close();
    }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
