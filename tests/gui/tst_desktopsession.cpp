// The program in a desktop session: boxes that belong to their window and
// never end the program, secondary windows above their openers, the keyboard
// conventions, and the one open dialog.

#include "Application.h"
#include "FileLbl.h"
#include "ModalDriver.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit3.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Action = std::function<void()>;

// What a modal window was while its step ran.
struct SeenBox
{
    QString title;
    QString text;
    // Stays null if the modal has no native window, so comparing it with the handle of a shown
    // opener fails instead of passing by chance.
    QWindow *transientParent = nullptr;
    // Starts at the value the tests reject: if the step does not run, the flag is still true and
    // the check on it fails.
    bool quitsOnClose = true;
};

// Copies what the tests need while the modal exists, so they can compare it after the box has
// gone. The lambda writes through a reference, so seen has to outlive the driver; the callers
// declare it before theirs.
ModalDriver::Step look(SeenBox &seen, ModalDriver::Step then)
{
    return ModalDriver::inspect(
        [&seen](QWidget *modal) {
            seen.title = modal->windowTitle();
            seen.text = ModalDriver::textOf(modal);
            // A widget has no window handle until its native window is created, hence the test
            // before asking for the transient parent.
            seen.transientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
            seen.quitsOnClose = modal->testAttribute(Qt::WA_QuitOnClose);
        },
        std::move(then));
}

// The click returns with the dialog still open, so callers can go on to use Form5 directly,
// without a ModalDriver step. The wait makes sure its window handle exists before a test compares
// it.
void openGenerateDialog()
{
    QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(Form5));
}

// With both boxes off, Preview, Save and Get code answer with "Choose images first" instead of
// doing their work. Setting the state from code also works while Form1 is disabled under a dialog.
void noImages()
{
    Form1->ui->secondimagecheck->setChecked(false);
    Form1->ui->onclickimagecheck->setChecked(false);
}

} // namespace

// Test tables carry their values through Qt's meta-type system, and this makes Action known to it
// for the raise column. The macro specialises a Qt template, so it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Action)

class DesktopSessionTest : public QObject
{
    Q_OBJECT

    std::optional<ProgramWindows> m_program;
    // Renewed for each row, so that a file written by one row cannot be found by the next.
    std::unique_ptr<QTemporaryDir> m_folder;

    // A save target that cannot be written: its folder does not exist.
    QString unwritable() const { return m_folder->filePath(u"missing/script.js"_s); }

private Q_SLOTS:
    // Sends the standard locations to Qt's test folders before the first program is built, so a
    // run does not touch the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before each row. The error sink is set after the program is built, so it replaces
    // whatever sink was set up during construction. The wait at the end gives Form1 the native
    // window that the transient parent checks rely on.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_program.emplace();
        // The real error box, not the recording.
        Hoverlux::Application::setErrorSink({});
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    // Qt Test calls this after a failed row as well. The program goes first and its folder second,
    // so no window is left when the files are deleted.
    void cleanup()
    {
        m_program.reset();
        m_folder.reset();
    }

    // Qt Test fills the table before init() builds the program for the first row, so the lambdas
    // capture nothing and look up Form1 and Form5 when raise() is called. A form pointer stored
    // here would be too early.
    void boxBelongsToTheWindowItCameFrom_data()
    {
        QTest::addColumn<Action>("raise");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("text");

        QTest::newRow("Preview refused") << Action([] {
            noImages();
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        }) << u"main window"_s << u"Choose images first"_s;
        QTest::newRow("Save refused, main window") << Action([] {
            noImages();
            Form1->Guardar1->trigger();
        }) << u"main window"_s << u"Choose images first"_s;
        // The dialog is opened before the refusal is provoked, so the box has to name Form5 as its
        // owner although the missing images are a setting of Form1.
        QTest::newRow("Get code refused") << Action([] {
            noImages();
            openGenerateDialog();
            QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        }) << u"Generate dialog"_s << u"Choose images first"_s;
    }

    void boxBelongsToTheWindowItCameFrom()
    {
        QFETCH(Action, raise);
        QFETCH(QString, opener);
        QFETCH(QString, text);
        SeenBox seen;
        ModalDriver driver;
        // The answer has to be queued before raise(): the box is shown inside that call, and
        // finished() is checked as soon as it returns.
        driver.then(look(seen, ModalDriver::answer(QMessageBox::Ok)));
        raise();
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));

        // The two forms have different classes, so one side is cast to give the conditional a
        // common type.
        QWidget *window = opener == u"main window" ? static_cast<QWidget *>(Form1) : Form5;
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.title, u"Hoverlux"_s);
        QCOMPARE(seen.transientParent, window->windowHandle());
        // Qt leaves windows without this attribute out of its last-window-closed rule, so closing
        // the box does not count as closing the program's last window.
        QVERIFY(!seen.quitsOnClose);
        QVERIFY(window->isVisible());
        // A box that is modal to its window blocks input there; the window has to be usable again
        // once the box is answered.
        QVERIFY(window->isEnabled());
    }

    void failedSaveKeepsTheProgramAndItsSettings_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("main window") << u"main window"_s;
        QTest::newRow("Generate dialog") << u"Generate dialog"_s;
    }

    // The whole program as it runs: its own loop, the quit rule of the
    // application object. Closing the error box must not end the loop.
    void failedSaveKeepsTheProgramAndItsSettings()
    {
        QFETCH(QString, opener);
        Hoverlux::Application::initialize();
        // Set after initialize(), so that the rule is in force for the loop below whatever
        // initialize() chose. With it off, the test would pass without showing anything about the
        // box.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        // A value that is read back at the end, to show that a failed save leaves the form's
        // settings as they were.
        Form1->ui->imagename->setText(u"kept"_s);
        QWidget *window = Form1;
        if (opener == u"Generate dialog") {
            openGenerateDialog();
            window = Form5;
        }

        SeenBox seen;
        ModalDriver driver;
        // Two modals follow each other: the file dialog receives a path in a folder that does not
        // exist, then the box reporting the failure is recorded and answered with OK.
        driver.then(ModalDriver::chooseFile(unwritable())).then(look(seen, ModalDriver::answer(QMessageBox::Ok)));
        // A zero timer fires only once exec() is running, so the save happens inside the program's
        // loop, as it would for a user. The opener is captured by value because the lambda runs
        // later.
        QTimer::singleShot(0, qApp, [opener] {
            if (opener == u"main window")
                Form1->Guardar1->trigger();
            else
                QTest::mouseClick(Form5->ui->FlatButton1, Qt::LeftButton);
        });
        // Ends the loop itself once the box has come and gone; an end of its
        // own, with 0, is the fault.
        QTimer::singleShot(1500, qApp, [] { QCoreApplication::exit(42); });
        const int ended = QCoreApplication::exec();
        // Stands before the checks because a failed check leaves the function at once.
        QGuiApplication::setQuitOnLastWindowClosed(true);

        QCOMPARE(ended, 42);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // Only the beginning is compared, and the full text is printed on failure.
        QVERIFY2(seen.text.startsWith(u"Cannot save "_s), qPrintable(seen.text));
        QCOMPARE(seen.title, u"Hoverlux"_s);
        QCOMPARE(seen.transientParent, window->windowHandle());
        QVERIFY(window->isVisible());
        QVERIFY(window->isEnabled());
        QCOMPARE(Form1->ui->imagename->text(), u"kept"_s);
    }

    // The window column does double duty: it selects the path that opens the window and is the
    // title expected on it. Its spelling therefore has to match the program's titles exactly,
    // "Appeareance" included.
    void secondaryWindowsStayAboveTheirOpener_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("minimiseBox");
        QTest::newRow("Image Appeareance") << u"Image Appeareance"_s << true << true;
        QTest::newRow("About Hoverlux") << u"About Hoverlux"_s << true << false;
        QTest::newRow("Generate code") << u"Generate code"_s << true << false;
        // The code window has neither button, so it is left through its own OK button.
        QTest::newRow("Code") << u"Code"_s << false << false;
    }

    void secondaryWindowsStayAboveTheirOpener()
    {
        QFETCH(QString, window);
        QFETCH(bool, closeBox);
        QFETCH(bool, minimiseBox);
        TForm *shown = nullptr;
        // Form1 is the opener in three of the four rows. The code window is the exception: it is
        // opened from the Generate dialog and has to stay above Form5.
        TForm *opener = Form1;
        if (window == u"Image Appeareance") {
            QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
            shown = ImageAppeareance;
        } else if (window == u"About Hoverlux") {
            Form1->Acercade1->trigger();
            shown = Form3;
        } else {
            openGenerateDialog();
            shown = Form5;
            if (window == u"Code") {
                QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
                shown = Form2;
                opener = Form5;
            }
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(shown->windowTitle(), window);
        // Qt names the transient parent to the window manager only for dialogs.
        QCOMPARE(shown->windowType(), Qt::Dialog);
        QVERIFY(shown->windowHandle());
        QCOMPARE(shown->windowHandle()->transientParent(), opener->windowHandle());
        // The tie to the opener is kept by the native windows alone. There is no parent in the
        // widget tree, so the opener does not own the form as a child.
        QVERIFY(!shown->parentWidget());
        // Testing a flag gives a flags value, not a bool; the conversion lets QCOMPARE see the
        // same type on both sides.
        QCOMPARE(bool(shown->windowFlags() & Qt::WindowCloseButtonHint), closeBox);
        QCOMPARE(bool(shown->windowFlags() & Qt::WindowMinimizeButtonHint), minimiseBox);
        QVERIFY(!(shown->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The main window stays a window of its own.
        QCOMPARE(Form1->windowType(), Qt::Window);
        QVERIFY(!Form1->windowHandle()->transientParent());
    }

    void activatingTheWindowUnderABoxBringsTheBox_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("main window") << u"main window"_s;
        QTest::newRow("Generate dialog") << u"Generate dialog"_s;
    }

    void activatingTheWindowUnderABoxBringsTheBox()
    {
        QFETCH(QString, opener);
        if (opener == u"Generate dialog")
            openGenerateDialog();
        // Starts false, so a step that does not run fails the test as well.
        bool boxActive = false;
        ModalDriver driver;
        // The step runs while the box is open. It captures locals by reference, which holds
        // because the click that raises the box returns before this function does.
        driver.then([&](QWidget *modal) {
            QWidget *under = opener == u"main window" ? static_cast<QWidget *>(Form1) : Form5;
            under->activateWindow();
            // Qt delivers the activation, then ours hands it on.
            QTest::qWait(200);
            // Read before the box is dismissed, since closing it would move the focus elsewhere.
            boxActive = QGuiApplication::focusWindow() == modal->windowHandle();
            ModalDriver::dismiss(modal);
        });
        // Comes after the Generate dialog has been opened, so the dialog appears normally and only
        // the following click is refused.
        noImages();
        if (opener == u"main window")
            QTest::mouseClick(Form1->ui->FlatButton2, Qt::LeftButton);
        else
            QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(boxActive);
    }

    void returnPressesTheFocusedButton_data()
    {
        // The key is stored as a plain int and turned back into Qt::Key where it is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Return on Settings") << int(Qt::Key_Return) << u"Settings"_s;
        // Qt gives the keypad's Enter a code of its own, different from Return, so a handler for
        // one does not cover the other.
        QTest::newRow("Enter on Settings") << int(Qt::Key_Enter) << u"Settings"_s;
        QTest::newRow("Return on Generate") << int(Qt::Key_Return) << u"Generate"_s;
        QTest::newRow("Return on the About OK") << int(Qt::Key_Return) << u"About OK"_s;
        QTest::newRow("Return on the code window's OK") << int(Qt::Key_Return) << u"Code OK"_s;
    }

    // Each branch brings the program to the point where the button can be pressed, and sets done
    // to the state that pressing it must produce. For buttons that open a window this is a visible
    // dialog over a disabled Form1; for OK buttons it is the reverse.
    void returnPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QPushButton *pressed = nullptr;
        std::function<bool()> done;
        if (button == u"Settings") {
            pressed = Form1->ui->FlatButton4;
            done = [] { return ImageAppeareance->isVisible() && !Form1->isEnabled(); };
        } else if (button == u"Generate") {
            pressed = Form1->ui->FlatButton1;
            done = [] { return Form5->isVisible() && !Form1->isEnabled(); };
        } else if (button == u"About OK") {
            Form1->Acercade1->trigger();
            QVERIFY(QTest::qWaitForWindowExposed(Form3));
            pressed = Form3->ui->FlatButton1;
            done = [] { return !Form3->isVisible() && Form1->isEnabled(); };
        } else {
            openGenerateDialog();
            QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowExposed(Form2));
            pressed = Form2->ui->FlatButton1;
            // OK in the code window closes the Generate dialog too, so Form1 has to be enabled
            // again after a single key press.
            done = [] { return !Form2->isVisible() && !Form5->isVisible() && Form1->isEnabled(); };
        }
        pressed->setFocus();
        // A real keypad Enter arrives with the keypad modifier, so it must not be mistaken for
        // Enter with a modifier key held, which presses nothing.
        QTest::keyClick(pressed, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Checked without waiting: the button has to act while the key event is being delivered.
        QVERIFY(done());
    }

    // The counterpart of the "Return on Settings" row: same button and same key, but with Ctrl
    // held the settings window must stay closed and Form1 enabled.
    void returnWithAModifierPressesNothing()
    {
        QTest::keyClick(Form1->ui->FlatButton4, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!ImageAppeareance->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void tabLeavesEveryMemo_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab from the head line") << false;
        QTest::newRow("Shift+Tab from the body lines") << true;
    }

    void tabLeavesEveryMemo()
    {
        QFETCH(bool, backwards);
        openGenerateDialog();
        QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        Form2->activateWindow();
        // QApplication reports a focus widget only for the active window, so the focus checks
        // below need Form2 to be active first.
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        auto &code = *Form2->ui;
        TFlatMemo *from = backwards ? code.FlatMemo2 : code.FlatMemo1;
        TFlatMemo *to = backwards ? code.FlatMemo1 : code.FlatMemo2;
        // A memo that takes Tab as input changes its text, so the text is compared as well as the
        // focus.
        const QString before = from->toPlainText();
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        // Going backwards is sent as Tab with Shift, which QWidget handles in the same way as
        // Backtab.
        QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_COMPARE(QApplication::focusWidget(), to);
        QCOMPARE(from->toPlainText(), before);
        QVERIFY(!from->toPlainText().contains(u'\t'));
    }

    void keyboardReachesTheMenuBar_data()
    {
        QTest::addColumn<bool>("loneAlt");
        QTest::newRow("F10") << false;
        QTest::newRow("Alt pressed and released") << true;
    }

    void keyboardReachesTheMenuBar()
    {
        QFETCH(bool, loneAlt);
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // The focus is on an ordinary check box, so the key has to find its way from there to the
        // menu bar.
        QWidget *focus = Form1->ui->onclickimagecheck;
        focus->setFocus();
        if (loneAlt) {
            // Nothing comes between press and release; that is what tells a lone Alt from the
            // start of a shortcut.
            QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focus, Qt::Key_Alt);
        } else {
            QTest::keyClick(focus, Qt::Key_F10);
        }
        QTRY_COMPARE(Form1->menuBar()->activeAction(), Form1->Archivo1->menuAction());
        QTRY_VERIFY(Form1->Archivo1->isVisible());
        // An open menu is a popup that grabs keyboard and mouse, so it is closed before the next
        // row starts.
        Form1->Archivo1->close();
    }

    void altWithAnotherKeyLeavesTheMenuBar()
    {
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QWidget *focus = Form1->ui->imagename;
        focus->setFocus();
        QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
        // The Q between press and release makes this an Alt combination, so letting go of Alt must
        // not open the menu.
        QTest::keyClick(focus, Qt::Key_Q, Qt::AltModifier);
        QTest::keyRelease(focus, Qt::Key_Alt);
        // Gives a menu that opens with a delay time to appear; without the wait, the two negative
        // checks could pass too early.
        QTest::qWait(50);
        QVERIFY(!Form1->menuBar()->activeAction());
        QVERIFY(!Form1->Archivo1->isVisible());
    }

    void disabledMenuBarStaysShutWhileADialogIsOpen()
    {
        QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
        QVERIFY(!Form1->isEnabled());
        // openMenuBar() reports whether it opened the menu, and it must decline while Form1 is
        // disabled under the settings window.
        QVERIFY(!Form1->openMenuBar());
        QVERIFY(!Form1->Archivo1->isVisible());
    }

    void openDialogIsOneDialogForEveryUse()
    {
        QList<QWidget *> dialogs;
        // None of these files is created: the dialog is expected to hand over the names even
        // though nothing exists there.
        const QStringList chosen{m_folder->filePath(u"a.gif"_s), m_folder->filePath(u"b.gif"_s),
                                 m_folder->filePath(u"c.gif"_s)};
        // In the same order as chosen, because the loop pairs both lists by index: the first
        // button sets buttonup, the second buttondown, the third buttonclick.
        const QList<QAbstractButton *> openButtons{Form1->ui->FlatSpeedButton1, Form1->ui->FlatSpeedButton2,
                                                   Form1->ui->FlatButton5};
        for (qsizetype i = 0; i < chosen.size(); ++i) {
            ModalDriver driver;
            driver.then(ModalDriver::inspect([&dialogs](QWidget *modal) { dialogs << modal; },
                                             ModalDriver::chooseFile(chosen.at(i))));
            QTest::mouseClick(openButtons.at(i), Qt::LeftButton);
            QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        }

        QCOMPARE(dialogs.size(), 3);
        QVERIFY(dialogs.at(0) == dialogs.at(1) && dialogs.at(1) == dialogs.at(2));
        // Equal pointers alone could come from a dialog deleted and built again at the same
        // address. A single QFileDialog child, still there after three uses, shows that it was
        // kept.
        QCOMPARE(Form1->findChildren<QFileDialog *>().size(), 1);
        QCOMPARE(dialogs.at(0)->windowHandle()->transientParent(), Form1->windowHandle());
        QCOMPARE(Form1->ui->buttonup->FileName(), chosen.at(0));
        QCOMPARE(Form1->ui->buttondown->FileName(), chosen.at(1));
        QCOMPARE(Form1->ui->buttonclick->FileName(), chosen.at(2));
    }

    void typedNameIsTakenAsTyped_data()
    {
        // In both columns %1 stands for the temporary folder, whose path is known only when the
        // row runs.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full path with quotes") << u"%1/say \"hi\".gif"_s << u"%1/say \"hi\".gif"_s;
        QTest::newRow("name with quotes, in the folder shown") << u"\"quoted\" name.gif"_s
                                                               << u"%1/\"quoted\" name.gif"_s;
        QTest::newRow("one quote") << u"%1/5\" disc.png"_s << u"%1/5\" disc.png"_s;
        QTest::newRow("no quote") << u"%1/plain.gif"_s << u"%1/plain.gif"_s;
    }

    void typedNameIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The temporary folder may be reached through a symbolic link; its resolved path is used
        // for both the start folder and the expected name, so the two agree.
        const QString folder = QDir(m_folder->path()).canonicalPath();
        // An empty FileName leaves InitialDir to decide where the dialog starts, which the row
        // with a bare name depends on.
        Form1->OpenDialog1.FileName.clear();
        Form1->OpenDialog1.InitialDir = folder;
        ModalDriver driver;
        // Only a text that contains %1 goes through arg(), which warns when there is no marker to
        // replace. The name typed without a folder is expected back as folder/"quoted" name.gif,
        // quotes kept.
        driver.then(ModalDriver::chooseFile(typed.contains(u"%1"_s) ? typed.arg(folder) : typed));
        QTest::mouseClick(Form1->ui->FlatSpeedButton1, Qt::LeftButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(Form1->ui->buttonup->FileName(), expected.arg(folder));
    }

    void typedFolderWithAQuoteIsOpened()
    {
        const QString folder = QDir(m_folder->path()).canonicalPath();
        QVERIFY(QDir(folder).mkdir(u"the \"best\" pictures"_s));
        const QString inner = folder + u"/the \"best\" pictures"_s;
        Form1->OpenDialog1.FileName.clear();
        Form1->OpenDialog1.InitialDir = folder;
        ModalDriver driver;
        // Both names go to the same open dialog: the first is a folder, the second a bare file
        // name. The result can match only if the dialog moved into the quoted folder in between.
        driver.then(ModalDriver::followedBy(ModalDriver::chooseFile(inner), ModalDriver::chooseFile(u"x.gif"_s)));
        QTest::mouseClick(Form1->ui->FlatSpeedButton1, Qt::LeftButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(Form1->ui->buttonup->FileName(), inner + u"/x.gif"_s);
    }

    void urlKeepsALongPastedAddress()
    {
        // A QLineEdit holds 32767 characters unless told otherwise. This address has 23 + 100000 =
        // 100023, so with that default it would be cut.
        const QString address = u"https://example.org/?q="_s + QString(100000, u'a');
        Form1->ui->url->clear();
        Form1->ui->url->insert(address);
        QCOMPARE(Form1->ui->url->text(), address);
        // A limit given to an edit still holds.
        Form1->ui->imagename->clear();
        // insert() respects the maximum length as typing does: of the 80 letters offered, 50 stay.
        Form1->ui->imagename->insert(QString(80, u'n'));
        QCOMPARE(Form1->ui->imagename->text().size(), 50);
    }
};

QTEST_MAIN(DesktopSessionTest)
#include "tst_desktopsession.moc"
