// The Generate dialog and the code window, driven through the real windows.

#include "Application.h"
#include "FileLbl.h"
#include "FlatSpinEdit.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Windows.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QCloseEvent>
#include <QTest>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString headLine = u"<script src=\"yourscript.js\" language=\"JavaScript\"></script>"_s;
const QString codeCaption = u"Add this code to your .htm file where you want your image to appear"_s;
const QString firstCaption = u"On the body tag: <BODY ...>"_s;

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// What the window manager sends when the user closes a window from outside.
void closeFromOutside(QWidget *window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void replaceText(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class GenerateTest : public GuiTestBase
{
    Q_OBJECT

    // The settings of the example: image Hoverlux1, primary picture
    // C:\pics\off.gif, link next.htm in _self.
    static void useExampleSettings()
    {
        auto &ui = *Form1->ui;
        ui.buttonup->setFileName(u"C:\\pics\\off.gif"_s);
        ui.buttonclick->setFileName(u"C:\\pics\\press.gif"_s);
        ui.url->setText(u"next.htm"_s);
        // Hoverlux1 and _self are the start values.
    }

    static void setMode(bool linked, bool secondary, bool onClick)
    {
        auto &ui = *Form1->ui;
        ui.secondimagecheck->setChecked(secondary);
        ui.onclickimagecheck->setChecked(onClick);
        // With on-click on, the main window ticks and locks linktourl; the
        // unlinked on-click mode is reached only by clearing it behind its back.
        ui.linktourl->setChecked(linked);
    }

    // Generate on the main window: the dialog shown over the disabled main window.
    [[nodiscard]] static bool openGenerateDialog()
    {
        click(Form1->ui->FlatButton1);
        return QTest::qWaitForWindowExposed(Form5) && Form5->isEnabled() && !Form1->isEnabled();
    }

    // Get code: the code window shown over the disabled Generate dialog.
    [[nodiscard]] static bool getCode()
    {
        click(Form5->ui->FlatButton2);
        return QTest::qWaitForWindowExposed(Form2) && !Form5->isEnabled() && !Form1->isEnabled();
    }

    // The code window's OK: both windows hidden, everything usable again.
    [[nodiscard]] static bool pressCodeWindowOk()
    {
        click(Form2->ui->FlatButton1);
        return !Form2->isVisible() && !Form5->isVisible() && Form5->isEnabled() && Form1->isEnabled();
    }

private Q_SLOTS:
    void windowsHaveTheirTitleBars()
    {
        QCOMPARE(Form5->windowTitle(), u"Generate code"_s);
        QCOMPARE(Form5->client()->size(), QSize(291, 183));
        QVERIFY(Form5->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(Form5->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        QCOMPARE(Form2->windowTitle(), u"Code"_s);
        QCOMPARE(Form2->client()->size(), QSize(492, 284));
        QVERIFY(!(Form2->windowFlags()
            & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                | Qt::WindowSystemMenuHint)));
    }

    void largeButtonsShowTheirPictures()
    {
        for (TFlatButton *button : { Form5->ui->FlatButton1, Form5->ui->FlatButton2 }) {
            QVERIFY2(!button->icon().isNull(), qPrintable(button->text()));
            QCOMPARE(button->iconSize(), QSize(24, 24));
        }
    }

    // The labels name tags; shown as rich text they would lose them.
    void labelsShowTagsAsText()
    {
        auto &ui = *Form2->ui;
        QCOMPARE(ui.Label1->text(), u"Between <HEAD> and </HEAD> :"_s);
        QCOMPARE(ui.Label2->text(), firstCaption);
        for (QLabel *label : { ui.Label1, ui.Label2, ui.Label3 })
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // The modes themselves are the rules' own tests; this one shows that Get
    // code reads the main window's switches, both changed from their start.
    void codeWindowShowsTheLinesOfTheMode()
    {
        useExampleSettings();
        setMode(true, false, true);
        QVERIFY(openGenerateDialog());
        QVERIFY(getCode());

        auto &code = *Form2->ui;
        QCOMPARE(code.FlatMemo1->lines(), QStringList { headLine });
        QCOMPARE(code.Label2->text(), codeCaption);
        QCOMPARE(code.FlatMemo2->lines(),
            (QStringList {
                u"<a href=\"next.htm\" target=\"_self\""_s,
                u" onmouseout=\"buttonup('Hoverlux1')\" onmousedown=\"buttonclick('Hoverlux1')\">"_s,
                u"<img src=\"off.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Hoverlux1\"></a>"_s,
            }));
        QVERIFY(code.Label2->width() >= code.Label2->fontMetrics().horizontalAdvance(codeCaption));
    }

    // How the appearance is written is the rules' own test; this one changes
    // every control of the dialog and finds each text where the code puts it.
    void imageLineCarriesTheAppearance()
    {
        useExampleSettings();
        click(Form1->ui->FlatButton4);
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
        auto &ui = *ImageAppeareance->ui;
        ui.HSpaceValue->setFocus();
        QTest::keyClick(ui.HSpaceValue, Qt::Key_Down);
        replaceText(ui.VSpaceValue, QString());
        replaceText(ui.BorderValue, u"+"_s);
        ui.AlignmentValue->setCurrentIndex(ui.AlignmentValue->findText(u"Baseline"_s));
        click(ui.SetAltCheck);
        replaceText(ui.AltTag, u"A \"quoted\" <b>"_s);
        click(ui.FlatButton1);
        QVERIFY(!ImageAppeareance->isVisible());
        QVERIFY(Form1->isEnabled());

        QVERIFY(openGenerateDialog());
        QVERIFY(getCode());
        const QStringList body = Form2->ui->FlatMemo2->lines();
        QCOMPARE(body.size(), 2);
        QCOMPARE(body.last(),
            u"<img src=\"off.gif\" align=\"Baseline\" border=\"+\" vspace=\"\" hspace=\"-1\" "
            u"alt=\"A &quot;quoted&quot; <b>\" name=\"Hoverlux1\"></a>"_s);
    }

    void getCodeRefusesWithoutImages()
    {
        Form1->ui->secondimagecheck->setChecked(false);
        QVERIFY(!Form1->ui->onclickimagecheck->isChecked());
        QVERIFY(openGenerateDialog());

        QString text;
        bool codeWindowShown = true;
        ModalDriver driver;
        driver.then(ModalDriver::inspect([&](QWidget *) { codeWindowShown = Form2->isVisible(); },
            ModalDriver::answer(QMessageBox::Ok, &text)));
        click(Form5->ui->FlatButton2);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(text, u"Choose images first"_s);
        QVERIFY(!codeWindowShown);

        QVERIFY(!Form2->isVisible());
        QVERIFY(Form2->ui->FlatMemo1->lines().isEmpty());
        QVERIFY(Form2->ui->FlatMemo2->lines().isEmpty());
        QCOMPARE(Form2->ui->Label2->text(), firstCaption);
        QVERIFY(Form5->isVisible());
        QVERIFY(Form5->isEnabled());
        QVERIFY(!Form1->isEnabled());

        // Still usable: its OK closes it and gives the main window back.
        click(Form5->ui->FlatButton3);
        QVERIFY(!Form5->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void okDiscardsTypedText()
    {
        useExampleSettings();
        QVERIFY(openGenerateDialog());
        QVERIFY(getCode());
        const QStringList body = Form2->ui->FlatMemo2->lines();
        QTest::keyClicks(Form2->ui->FlatMemo1, u"typed into the head"_s);
        QTest::keyClicks(Form2->ui->FlatMemo2, u"typed into the body"_s);
        QVERIFY(Form2->ui->FlatMemo1->toPlainText().contains(u"typed into the head"_s));

        QVERIFY(pressCodeWindowOk());
        QVERIFY(Form2->ui->FlatMemo1->lines().isEmpty());
        QVERIFY(Form2->ui->FlatMemo2->lines().isEmpty());

        QVERIFY(openGenerateDialog());
        QVERIFY(getCode());
        QCOMPARE(Form2->ui->FlatMemo1->lines(), QStringList { headLine });
        QCOMPARE(Form2->ui->FlatMemo2->lines(), body);
        QCOMPARE(Form2->ui->Label2->text(), codeCaption);
    }

    void windowsEnableAndDisableEachOther()
    {
        QVERIFY(openGenerateDialog());
        // The disabled main window takes no clicks: Settings opens nothing.
        click(Form1->ui->FlatButton4);
        QVERIFY(!ImageAppeareance->isVisible());

        QVERIFY(getCode());
        QVERIFY(Form2->isEnabled());
        // A disabled Generate dialog neither gets code again nor closes.
        click(Form5->ui->FlatButton2);
        QCOMPARE(Form2->ui->FlatMemo1->lines(), QStringList { headLine });
        click(Form5->ui->FlatButton3);
        QVERIFY(Form5->isVisible());
        closeFromOutside(Form5);
        QVERIFY(Form5->isVisible());

        QVERIFY(pressCodeWindowOk());
        click(Form1->ui->FlatButton4);
        QVERIFY(ImageAppeareance->isVisible());
    }

    void generateDialogClosesEitherWay_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }

    void generateDialogClosesEitherWay()
    {
        QFETCH(bool, byCloseBox);
        QVERIFY(openGenerateDialog());
        if (byCloseBox)
            closeFromOutside(Form5);
        else
            click(Form5->ui->FlatButton3);
        QVERIFY(!Form5->isVisible());
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form1->isVisible());
    }

    void everyWayOutOfTheCodeWindowIsItsOk_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("OK") << u"ok"_s;
        QTest::newRow("the window manager's close") << u"close"_s;
        QTest::newRow("Alt+F4 in a memo") << u"altf4"_s;
        QTest::newRow("Escape in a memo") << u"escape"_s;
    }

    // The window has no close box, but a window manager may offer a close all
    // the same; every way out runs OK, so none leaves the windows stuck.
    void everyWayOutOfTheCodeWindowIsItsOk()
    {
        QFETCH(QString, way);
        useExampleSettings();
        QVERIFY(openGenerateDialog());
        QVERIFY(getCode());
        QTest::keyClicks(Form2->ui->FlatMemo2, u"typed"_s);

        if (way == u"ok")
            click(Form2->ui->FlatButton1);
        else if (way == u"close")
            closeFromOutside(Form2);
        else if (way == u"altf4")
            QTest::keyClick(Form2->ui->FlatMemo1, Qt::Key_F4, Qt::AltModifier);
        else
            QTest::keyClick(Form2->ui->FlatMemo2, Qt::Key_Escape);

        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form5->isVisible());
        QVERIFY(Form5->isEnabled());
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form2->ui->FlatMemo1->lines().isEmpty());
        QVERIFY(Form2->ui->FlatMemo2->lines().isEmpty());
    }
};

QTEST_MAIN(GenerateTest)
#include "tst_generate.moc"
