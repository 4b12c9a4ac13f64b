// File > Code style: where it sits, what Get code and Save then give, that a
// project keeps it and the next run remembers it.

#include "GuiTestBase.h"
#include "ProjectMenu.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "core/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "rules/ModernCode.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Drives the style choice through Form1's menu actions and reads the outcome back from the code
// window, the dialogs, a saved project or a newly made set of windows. Tests that ask for modern
// code call nameTheImage() first, because Get code refuses a linked image without a name in that
// style.
class CodeStyleTest : public GuiTestBase
{
    Q_OBJECT

    QTemporaryDir m_home;

public:
    // m_home is a member, so its folder exists by the time the body runs. The path has to be set
    // this early because QSettings objects made before setPath() keep their old location.
    CodeStyleTest()
    {
        // The remembered style goes to a settings file of this test's own,
        // so that the tests that run beside it keep the classic default.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
    }

protected:
    // The tests share one settings file and several leave the modern style chosen. Writing the
    // classic style back keeps one test's choice from becoming the next one's starting point.
    void releaseFixtures() override
    {
        Hoverlux::ProjectDocument::rememberCodeStyle(Hoverlux::CodeStyle::Classic);
    }

private:
    // Goes from Form1 through the Generate dialog to the code window and returns what both memos
    // hold. QVERIFY cannot be used in a function that returns a value, so a window that fails to
    // show is reported as a line of text, which then turns up in the caller's failed comparison.
    static QStringList codeWindowLines()
    {
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        if (!QTest::qWaitForWindowExposed(Form5))
            return { u"no Generate dialog"_s };
        QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        if (!QTest::qWaitForWindowExposed(Form2))
            return { u"no code window"_s };
        // The first memo's lines come first, so constFirst() is the line that brings in the script
        // or style sheet. They are copied before the window is left.
        const QStringList lines = Form2->ui->FlatMemo1->lines() + Form2->ui->FlatMemo2->lines();
        QTest::mouseClick(Form2->ui->FlatButton1, Qt::LeftButton);
        return lines;
    }

    static void nameTheImage()
    {
        ImageAppeareance->ui->SetAltCheck->setChecked(true);
        ImageAppeareance->ui->AltTag->setText(u"Next page"_s);
    }

private Q_SLOTS:
    void submenuOffersBothStylesClassicFirst()
    {
        QCOMPARE(Form1->CodeStyle1->menuAction()->text().remove(u'&'), u"Code style"_s);
        const QList<QAction *> items = Form1->Archivo1->actions();
        // Compares neighbouring positions: with Code style at 5, the pictures folder must be at 6
        // and Exit at 7. Separators are actions too, so one between them would fail the check.
        QCOMPARE(items.indexOf(Form1->CodeStyle1->menuAction()) + 1, items.indexOf(Form1->PicturesFolder1));
        QCOMPARE(items.indexOf(Form1->PicturesFolder1) + 1, items.indexOf(Form1->Exit1));
        QCOMPARE(
            Form1->CodeStyle1->actions(), (QList<QAction *> { Form1->ClassicStyle1, Form1->ModernStyle1 }));
        QCOMPARE(Form1->ClassicStyle1->text().remove(u'&'), u"Classic script"_s);
        QCOMPARE(Form1->ModernStyle1->text().remove(u'&'), u"Modern (no script)"_s);
        QVERIFY(Form1->ClassicStyle1->actionGroup() && Form1->ClassicStyle1->actionGroup()->isExclusive());
        // Emitted by hand because the menu is not popped up here; whatever brings the check marks
        // up to date on opening then runs before they are read.
        Q_EMIT Form1->Archivo1->aboutToShow();
        QVERIFY(Form1->ClassicStyle1->isChecked());
        QVERIFY(!Form1->ModernStyle1->isChecked());
    }

    void getCodeAndSaveFollowTheChoice()
    {
        nameTheImage();
        // No style has been chosen in this test yet, so this also checks that classic is the
        // default.
        QCOMPARE(codeWindowLines().constFirst(),
            u"<script src=\"yourscript.js\" language=\"JavaScript\"></script>"_s);

        Form1->ModernStyle1->trigger();
        QVERIFY(Form1->ModernStyle1->isChecked());
        const QStringList lines = codeWindowLines();
        QCOMPARE(lines.constFirst(), Hoverlux::modernHeadLine());
        QVERIFY2(lines.at(1).startsWith(u"<a class=\"hoverlux\" href=\""_s), qPrintable(lines.join(u'\n')));
        // The one fragment covers both onmouseover and onmouseout.
        QVERIFY(!lines.join(u'\n').contains(u"onmouse"_s));

        // Without a name for the linked image, Get code refuses and says why.
        ImageAppeareance->ui->SetAltCheck->setChecked(false);
        // The steps are done singly here because codeWindowLines() would wait for a code window
        // that must not come.
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        bool refused = false;
        // Queued before the click, since a message box may hold the click in an event loop of its
        // own; the timer then fires inside that loop and answers the box. The QTRY_VERIFY below
        // also allows for the answer coming after the click has returned.
        QTimer::singleShot(0, [&refused] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                refused = box->text().contains(u"\"Set alternative text:\""_s);
                box->accept();
            }
        });
        QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        QTRY_VERIFY(refused);
        QVERIFY(!Form2->isVisible());
        // After the refusal the Generate dialog is still open, so it is left through its other
        // button.
        QTest::mouseClick(Form5->ui->FlatButton3, Qt::LeftButton);
    }

    void captionsNameTheFileOfTheStyle_data()
    {
        // The captions are written out in full rather than taken from the program, so a change of
        // wording on either side shows as a failure.
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("saveCaption");
        QTest::addColumn<QString>("getCodeCaption");
        QTest::addColumn<QString>("codeCaption");
        QTest::newRow("classic")
            << false
            << u"Save the rollover script to a *.js file which will be included into your html page."_s
            << u"Get the code needed to include the *.js files into your html page and activate the rollover."_s
            << u"Insert this code in your *.htm file and put the *.js scripts and the images on its same folder:"_s;
        QTest::newRow("modern")
            << true
            << u"Save the rollover style sheet to a *.css file which will be included into your html page."_s
            << u"Get the code needed to include the *.css file into your html page and activate the rollover."_s
            << u"Insert this code in your *.htm file and put the *.css style sheet "
               u"and the images on its same folder:"_s;
    }

    // The Generate dialog, shown once in the other style and then in this
    // one, and the code window say which file goes beside the page, in the
    // room the captions have.
    void captionsNameTheFileOfTheStyle()
    {
        QFETCH(bool, modern);
        QFETCH(QString, saveCaption);
        QFETCH(QString, getCodeCaption);
        QFETCH(QString, codeCaption);
        // Both rows pass through the modern style, whichever they end in, so the name is needed
        // for each.
        nameTheImage();
        (modern ? Form1->ClassicStyle1 : Form1->ModernStyle1)->trigger();
        // First pass, in the other style. For the modern row classic is chosen, the first line is
        // not the modern head line, and false equals !true; for the classic row both sides are
        // true.
        QCOMPARE(codeWindowLines().constFirst() == Hoverlux::modernHeadLine(), !modern);
        (modern ? Form1->ModernStyle1 : Form1->ClassicStyle1)->trigger();

        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        const auto &steps = *Form5->ui;
        // Reads what a screen reader is told about the button, which must match the caption
        // printed beside it.
        const auto description = [](QWidget *button) {
            return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
        };
        QCOMPARE(steps.Label1->text(), saveCaption);
        QCOMPARE(description(steps.FlatButton1), saveCaption);
        QCOMPARE(steps.Label2->text(), getCodeCaption);
        QCOMPARE(description(steps.FlatButton2), getCodeCaption);
        // Their room was fitted to the font at the first showing, in the other style.
        for (QLabel *label : { steps.Label1, steps.Label2 })
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));

        QTest::mouseClick(steps.FlatButton2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        // At a width of QWIDGETSIZE_MAX nothing needs to wrap, so heightForWidth() gives the
        // height of unwrapped text; the bound below is twice that.
        QLabel *code = Form2->ui->Label3;
        QCOMPARE(code->text(), codeCaption);
        // Two lines at most, which is what the form has room for.
        QVERIFY(code->heightForWidth(code->width()) <= 2 * code->heightForWidth(QWIDGETSIZE_MAX));
        QTest::mouseClick(Form2->ui->FlatButton1, Qt::LeftButton);
    }

    // Captions set after the first showing get the room they need too: here
    // in a face twice the size the first showing was fitted to.
    void captionsChangedAfterTheFirstShowingAreFitted()
    {
        nameTheImage();
        Form1->ClassicStyle1->trigger();
        // The first showing, with the normal font and the classic captions. The dialog must be
        // hidden again before the fonts change, so that the later click is a second showing.
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        const auto &steps = *Form5->ui;
        QTest::mouseClick(steps.FlatButton3, Qt::LeftButton);
        QTRY_VERIFY(!Form5->isVisible());
        // QFontInfo gives the pixel size really in use; QFont::pixelSize() is -1 for a font set in
        // points. A label drawn at 11 pixels goes to 22.
        const auto enlarge = [](QLabel *label) {
            QFont larger = label->font();
            larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
            label->setFont(larger);
        };
        enlarge(steps.Label1);
        enlarge(steps.Label2);
        enlarge(Form2->ui->Label3);

        // The change of style brings new captions, which now have to be fitted in the larger face.
        Form1->ModernStyle1->trigger();
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        for (QLabel *label : { steps.Label1, steps.Label2 })
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
        QTest::mouseClick(steps.FlatButton2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QLabel *code = Form2->ui->Label3;
        // Measured against the label's own height, as its room has to grow with the font.
        QVERIFY2(code->heightForWidth(code->width()) <= code->height(), qPrintable(code->text()));
        QTest::mouseClick(Form2->ui->FlatButton1, Qt::LeftButton);
    }

    void choiceIsRememberedForTheNextRun()
    {
        Form1->ModernStyle1->trigger();
        // The next run: every window made anew.
        m_program.reset();
        // The old windows are gone before these are made, so the style read below cannot come from
        // them.
        m_program.emplace();
        // Compared as int, which QCOMPARE can print when the values differ.
        QCOMPARE(int(Form1->codeStyle()), int(Hoverlux::CodeStyle::Modern));
        Q_EMIT Form1->Archivo1->aboutToShow();
        QVERIFY(Form1->ModernStyle1->isChecked());
        QCOMPARE(int(Form1->currentProject().codeStyle), int(Hoverlux::CodeStyle::Modern));
    }

    // Typed into the question; a folder that leaves the page's is refused
    // with a message and the earlier folder kept.
    void picturesFolderIsAskedForAndChecked()
    {
        QStringList messages;
        QString typed;
        // Declared after messages and typed, so it is destroyed before the strings its slot refers
        // to.
        QTimer answer;
        answer.setInterval(20);
        // The question and the message box are modal and may keep trigger() from returning. The
        // timer goes on ticking in their event loops and answers whichever is on top: it types the
        // folder into the question, or notes the message and accepts it.
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *input = qobject_cast<QInputDialog *>(modal)) {
                input->setTextValue(typed);
                input->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->text();
                box->accept();
            }
        });
        answer.start();

        typed = u"images/"_s;
        Form1->PicturesFolder1->trigger();
        QCOMPARE(Form1->picturesFolder(), u"images/"_s);
        QCOMPARE(Form1->currentProject().picturesFolder, u"images/"_s);
        QCOMPARE(messages, QStringList());

        // The question is accepted as before, then the refusal appears as a second box. A count of
        // exactly one message also shows that the question was not put again with the same answer.
        typed = u"../up/"_s;
        Form1->PicturesFolder1->trigger();
        QCOMPARE(Form1->picturesFolder(), u"images/"_s);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.constFirst().contains(u"must lie below the page's folder"_s),
            qPrintable(messages.join(u'\n')));
    }

    void projectKeepsTheStyleAndAChangeIsUnsaved()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"site.hoverlux"_s);
        Form1->ModernStyle1->trigger();
        Form1->projects->save(path);
        // Read straight from the file, so this does not depend on what the windows believe they
        // saved.
        QCOMPARE(int(Hoverlux::readProjectFile(path).codeStyle), int(Hoverlux::CodeStyle::Modern));
        QVERIFY(!Form1->projects->hasUnsavedChanges());
        Form1->ClassicStyle1->trigger();
        QVERIFY(Form1->projects->hasUnsavedChanges());

        // Opening the project sets the style it holds, and the menu shows it.
        Form1->projects->open(path);
        // Classic was the last choice made in the menu, so Modern here comes from the file.
        QCOMPARE(int(Form1->codeStyle()), int(Hoverlux::CodeStyle::Modern));
        Q_EMIT Form1->Archivo1->aboutToShow();
        QVERIFY(Form1->ModernStyle1->isChecked());
        // A style set by opening a project must not count as a change to it, unlike one chosen in
        // the menu.
        QVERIFY(!Form1->projects->hasUnsavedChanges());
    }
};

QTEST_MAIN(CodeStyleTest)
#include "tst_codestyle.moc"
