/*
 * Drives the main window and its secondary windows with simulated mouse clicks, key presses and
 * menu actions, then compares the widgets, file labels and recorded desktop opens with what is
 * expected. The tests reach the windows through global pointers such as Form1, and read what was
 * sent to the desktop from m_program->opened. A test that brings up the file dialog arms
 * onNextModal first, since the click returns only after that dialog has closed. The exit and close
 * tests start a real event loop and queue the action that ends it beforehand.
 */
#include "Application.h"
#include "DesktopOpen.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Windows.h"

#include "ui_Unit1.h"
#include "ui_Unit3.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Runs action on the next modal dialog of type Dialog as soon as it is shown.
template <typename Dialog> void onNextModal(std::function<void(Dialog *)> action)
{
    // Polls from the event loop the dialog itself runs, so arm it before the call that opens the
    // dialog. The timer lives on the heap under qApp because this function returns before the
    // dialog exists.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        // The cast gives null when no modal widget is active or it has another type, and the timer
        // simply tries again 10 ms later.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // Stopped before action runs: action may spin the event loop, and another tick would
            // then call it a second time on the same dialog. deleteLater because the timer is
            // still emitting its signal.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

} // namespace

class MainWindowTest : public GuiTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithTheDefaults()
    {
        auto &ui = *Form1->ui;
        QCOMPARE(Form1->windowTitle(), u"Hoverlux 1.2"_qs);
        QCOMPARE(Form1->client()->size(), QSize(371, 266));
        QCOMPARE(ui.imagename->text(), u"Hoverlux1"_qs);
        QCOMPARE(ui.frameselect->text(), u"_self"_qs);
        QCOMPARE(ui.frameselect->count(), 4);
        QCOMPARE(ui.frameselect->itemText(3), u"_parent"_qs);
        QCOMPARE(ui.buttonclick->FileName(), u"None"_qs);
        QCOMPARE(ui.buttonclick->Caption(), u"None"_qs);
        QVERIFY(ui.secondimagecheck->isChecked());
        QVERIFY(ui.linktourl->isChecked());
        QVERIFY(!ui.onclickimagecheck->isChecked());
        QVERIFY(!ui.url->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), ui.onclickimagecheck);

        // The executable's folder, case kept, with the primary picture at rest.
        const QString F = QCoreApplication::applicationDirPath() + u"/"_qs;
        // The names cross: the label buttonup holds s1down.gif and buttondown holds s1up.gif.
        QCOMPARE(ui.buttonup->FileName(), F + u"samples/s1down.gif"_qs);
        QCOMPARE(ui.buttondown->FileName(), F + u"samples/s1up.gif"_qs);
        QCOMPARE(Form1->OpenDialog1.InitialDir, F + u"samples/"_qs);
        QCOMPARE(ui.buttonup->Separator(), u"/"_qs);
    }

    void captionsFitTheirControls()
    {
        for (QLabel *label : Form1->findChildren<QLabel *>()) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            // QFontInfo in the message reports the font really used, which may differ from the one
            // asked for and can explain a width that fails on one machine only.
            QVERIFY2(needed <= label->width(),
                qPrintable(u"%1 needs %2 of %3 (%4, %5 px)"_qs.arg(label->objectName())
                               .arg(needed)
                               .arg(label->width())
                               .arg(QFontInfo(label->font()).family())
                               .arg(QFontInfo(label->font()).pixelSize())));
        }
        for (QAbstractButton *button : Form1->findChildren<QAbstractButton *>()) {
            // Two pixels of slack: a button 75 wide passes with a hint of 77 and fails with 78.
            QVERIFY2(button->sizeHint().width() <= button->width() + 2,
                qPrintable(u"%1 needs %2 of %3"_qs.arg(button->objectName())
                               .arg(button->sizeHint().width())
                               .arg(button->width())));
        }
    }

    void tabOrderFollowsTheGroups()
    {
        auto &ui = *Form1->ui;
        const QList<QWidget *> expected { ui.imagename, ui.onclickimagecheck, ui.secondimagecheck,
            ui.FlatButton5, ui.linktourl, ui.url, ui.frameselect, ui.FlatButton1, ui.FlatButton2,
            ui.FlatButton4 };
        ui.imagename->setFocus();
        for (QWidget *widget : expected) {
            // Retries while events are processed, since focus may arrive late. The check precedes
            // the key, so the Tab after FlatButton4 is pressed but its target is not compared.
            QTRY_COMPARE(QApplication::focusWidget(), widget);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(ui.FlatSpeedButton1->focusPolicy() == Qt::NoFocus);
    }

    void imageNameDropsSpacesAndStopsAtFifty()
    {
        QLineEdit *edit = Form1->ui->imagename;
        edit->clear();
        QTest::keyClicks(edit, u"my roll over"_qs);
        QCOMPARE(edit->text(), u"myrollover"_qs);

        edit->clear();
        const QString fifty(50, QLatin1Char('x'));
        // Fifty-one keys: the fiftieth x fills the field and the y is dropped.
        QTest::keyClicks(edit, fifty + u"y"_qs);
        QCOMPARE(edit->text(), fifty);
        QTest::keyClicks(edit, u"7.-_"_qs);
        QCOMPARE(edit->text(), fifty);
    }

    void onClickSwitchTiesTheLinkSwitch()
    {
        auto &ui = *Form1->ui;
        // Switched off first, so that finding it on again below proves the on-click switch forces
        // it rather than leaving it as it was.
        QTest::mouseClick(ui.linktourl, Qt::LeftButton);
        QVERIFY(!ui.linktourl->isChecked());

        QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        QVERIFY(ui.onclickimagecheck->isChecked());
        QVERIFY(ui.linktourl->isChecked());
        QVERIFY(!ui.linktourl->isEnabled());

        // Releasing the tie only unlocks the link switch; it stays on and does not return to the
        // off state it had before.
        QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        QVERIFY(ui.linktourl->isEnabled());
        QVERIFY(ui.linktourl->isChecked());

        // The secondary switch ties nothing.
        QTest::mouseClick(ui.secondimagecheck, Qt::LeftButton);
        QVERIFY(!ui.secondimagecheck->isChecked());
        QVERIFY(ui.FlatSpeedButton2->isEnabled());
        QVERIFY(ui.linktourl->isEnabled());
    }

    void cancelledOpenChangesNothing()
    {
        auto &ui = *Form1->ui;
        const QString before = ui.buttondown->FileName();
        onNextModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        QTest::mouseClick(ui.FlatSpeedButton2, Qt::LeftButton);
        QCOMPARE(ui.buttondown->FileName(), before);
    }

    void confirmedOpenFillsOnlyItsLabel_data()
    {
        // Index into both lists of the test below: 0 is FlatSpeedButton1 with buttonup, 1
        // FlatSpeedButton2 with buttondown, 2 FlatButton5 with buttonclick.
        QTest::addColumn<int>("button");
        QTest::newRow("primary") << 0;
        QTest::newRow("secondary") << 1;
        QTest::newRow("on-click") << 2;
    }

    void confirmedOpenFillsOnlyItsLabel()
    {
        QFETCH(int, button);
        auto &ui = *Form1->ui;
        QTemporaryDir folder;
        const QString picture = folder.filePath(u"Über Button.png"_qs);
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QList<TFileLabel *> labels { ui.buttonup, ui.buttondown, ui.buttonclick };
        QList<QPushButton *> buttons { ui.FlatSpeedButton1, ui.FlatSpeedButton2, ui.FlatButton5 };
        QStringList before;
        for (TFileLabel *label : labels)
            before << label->FileName();

        onNextModal<QFileDialog>([picture](QFileDialog *dialog) {
            QCOMPARE(dialog->nameFilters().constFirst(),
                u"All supported files (*.gif *.jpg *.jpe *.jpeg *.png *.webp *.svg *.avif)"_qs);
            // Typed, as a user would: selectFile() on a folder that is still
            // loading can lose the name, and accept() then opens the folder.
            if (auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs))
                edit->setText(picture);
            else
                dialog->selectFile(picture);
            // QFileDialog::accept() is protected, but the public QDialog::accept() is virtual, so
            // the call through the base still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(buttons.at(button), Qt::LeftButton);

        // With button 1, label 1 must hold the new path while labels 0 and 2 keep their earlier
        // names.
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels.at(i)->FileName(), i == button ? picture : before.at(i));

        // The dialog offers the last chosen name again.
        QCOMPARE(Form1->OpenDialog1.FileName, picture);
    }

    void secondaryWindowsFollowTheDialogProtocol_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("settings, OK") << 0 << false;
        QTest::newRow("settings, close box") << 0 << true;
        QTest::newRow("generate, OK") << 1 << false;
        QTest::newRow("generate, close box") << 1 << true;
        QTest::newRow("about, OK") << 2 << false;
        QTest::newRow("about, close box") << 2 << true;
    }

    void secondaryWindowsFollowTheDialogProtocol()
    {
        QFETCH(int, window);
        QFETCH(bool, byCloseBox);
        auto &ui = *Form1->ui;
        TForm *dialog = nullptr;
        QPushButton *ok = nullptr;
        switch (window) {
        case 0:
            QTest::mouseClick(ui.FlatButton4, Qt::LeftButton);
            dialog = ImageAppeareance;
            ok = ImageAppeareance->ui->FlatButton1;
            break;
        case 1:
            QTest::mouseClick(ui.FlatButton1, Qt::LeftButton);
            dialog = Form5;
            ok = Form5->ui->FlatButton3;
            break;
        default:
            Form1->Acercade1->trigger();
            dialog = Form3;
            ok = Form3->ui->FlatButton1;
            break;
        }
        // The click has returned with the window still open, so these windows run no nested loop;
        // disabling the main window is what makes them act as modal.
        QVERIFY(dialog->isVisible());
        QVERIFY(!Form1->isEnabled());
        // Kept above the main window, without being its child.
        QVERIFY(dialog->parentWidget() == nullptr);
        QCOMPARE(dialog->windowHandle()->transientParent(), Form1->windowHandle());

        // Clicks on the main window do nothing while the dialog is open, and
        // the window manager cannot close it either.
        const bool checked = ui.secondimagecheck->isChecked();
        QTest::mouseClick(ui.secondimagecheck, Qt::LeftButton);
        QCOMPARE(ui.secondimagecheck->isChecked(), checked);
        QTest::mouseClick(ui.FlatButton2, Qt::LeftButton);
        QVERIFY(m_program->opened.isEmpty());
        Form1->close();
        QVERIFY(Form1->isVisible());

        if (byCloseBox)
            dialog->close();
        else
            QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(Form1->isEnabled());

        // One more click must now toggle the switch, which shows that the window takes input again
        // and not just that its flag says so.
        QTest::mouseClick(ui.secondimagecheck, Qt::LeftButton);
        QCOMPARE(ui.secondimagecheck->isChecked(), !checked);
    }

    void helpAndSupportGoToTheDesktop()
    {
        Form1->Contenidos1->trigger();
        Form1->Soporteonline1->trigger();
        // The order counts: entry 0 is the help page as a local path, entry 1 the support page as
        // a web address.
        QCOMPARE(m_program->opened.size(), 2);
        QCOMPARE(m_program->opened.at(0), QCoreApplication::applicationDirPath() + u"/help.html"_qs);
        QVERIFY(m_program->opened.at(1).startsWith(u"https://"_qs));
        QVERIFY(m_program->opened.at(1).endsWith(u"/support.htm"_qs));
    }

    void exitOnTheBarIsACommand()
    {
        auto *bar = Form1->menuBar();
        QVERIFY(bar->actions().contains(Form1->Salir1));
        QVERIFY(Form1->Salir1->menu() == nullptr);
        // The ampersand marks the shortcut letter, so text such as E&xit compares as Exit.
        QCOMPARE(QString(Form1->Salir1->text()).remove(u'&'), u"Exit"_qs);
    }

    void exitEndsTheLoopWithoutCloseHandlers_data()
    {
        QTest::addColumn<bool>("fromBar");
        QTest::newRow("Exit on the bar") << true;
        QTest::newRow("File > Exit") << false;
    }

    void exitEndsTheLoopWithoutCloseHandlers()
    {
        QFETCH(bool, fromBar);
        // With a dialog open the main window is disabled; a close handler
        // would enable it again.
        QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
        QVERIFY(!Form1->isEnabled());
        // Queued at zero delay so that it fires inside exec(). Triggered directly, a quit would
        // come before the loop exists and exec() would go on waiting.
        QTimer::singleShot(0, Form1, [fromBar] { (fromBar ? Form1->Salir1 : Form1->Exit1)->trigger(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        // Still disabled and the dialog still visible: the loop ended by itself, with neither
        // window closed on the way.
        QVERIFY(!Form1->isEnabled());
        QVERIFY(ImageAppeareance->isVisible());
    }

    void closingTheMainWindowEndsTheLoop()
    {
        QTimer::singleShot(0, Form1, [] { Form1->close(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!Form1->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
