// The one-line edits as the user fills them: typing, pasting with the
// keyboard or the context menu's Paste, and how text that cannot stand is
// dropped.

#include "ProgramWindows.h"
#include "Unit1.h"
#include "Unit6.h"

#include "ui_Unit1.h"
#include "ui_Unit6.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A name that matches none of the first three lands on the AltTag edit, which is how the rows
// naming AltTag are served, so data rows must spell the names exactly.
QLineEdit *editNamed(const QString &name)
{
    if (name == u"imagename")
        return Form1->ui->imagename;
    if (name == u"url")
        return Form1->ui->url;
    // Text, cursor and paste act on the line edit inside this control, not on the control itself.
    if (name == u"frameselect")
        return Form1->ui->frameselect->lineEdit();
    return ImageAppeareance->ui->AltTag;
}

// Gives the edit its text with the cursor at the mark "|" (at the end without one).
void prepare(QLineEdit *edit, QString text)
{
    // The position is taken before the mark goes; the text in front of it does not shift, so it
    // stays right. "A|Z" gives the text "AZ" with the cursor at 1.
    const qsizetype cursor = text.indexOf(u'|');
    text.remove(u'|');
    // The text must come first, because setText moves the cursor to the end.
    edit->setText(text);
    edit->setCursorPosition(int(cursor < 0 ? text.size() : cursor));
}

// Types each character as a key press, letters beyond ASCII included.
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the event's text and the key code says nothing, so "ö" needs no key
    // of its own.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class EditFiltersTest : public QObject
{
    Q_OBJECT

    std::optional<ProgramWindows> m_program;

private Q_SLOTS:
    void init()
    {
        // The windows must exist before Form1 or ImageAppeareance is touched. QtTest calls init
        // before each data row, so no row sees text or undo steps left by another.
        m_program.emplace();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        ImageAppeareance->ui->SetAltCheck->setChecked(true);
        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
    }

    void cleanup() { m_program.reset(); }

    void typedImageNameKeepsToAScriptName_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");

        QTest::newRow("letters, digits, _ and $") << QString() << u"my_Button$2"_s << u"my_Button$2"_s;
        QTest::newRow("letters beyond ASCII") << QString() << u"Knöpfchen"_s << u"Knöpfchen"_s;
        QTest::newRow("hyphen, quotes and dot dropped") << QString() << u"my-\"btn'.x"_s << u"mybtnx"_s;
        QTest::newRow("blank dropped") << QString() << u"my btn"_s << u"mybtn"_s;
        // The 1 would stand first in an empty edit and is dropped; s and t then go in as usual.
        QTest::newRow("leading digit dropped") << QString() << u"1st"_s << u"st"_s;
        QTest::newRow("digit after a letter kept") << u"a"_s << u"1"_s << u"a1"_s;
        QTest::newRow("digit before the first letter dropped") << u"|abc"_s << u"9"_s << u"abc"_s;
        // With 49 characters in place, y takes the fiftieth, the hyphen is not allowed, and z
        // finds the edit full.
        QTest::newRow("at the fiftieth character the limit holds")
            << QString(49, u'x') << u"y-z"_s << QString(49, u'x') + u"y"_s;
    }

    void typedImageNameKeepsToAScriptName()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);

        QLineEdit *edit = Form1->ui->imagename;
        Form1->activateWindow();
        edit->setFocus();
        prepare(edit, before);
        typeText(edit, typed);
        QCOMPARE(edit->text(), after);
    }

    void pastedTextIsFiltered_data()
    {
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");

        QTest::newRow("name: hyphen and blank dropped")
            << u"imagename"_s << QString() << u"my-roll over"_s << u"myrollover"_s;
        QTest::newRow("name: leading digit dropped")
            << u"imagename"_s << QString() << u"2nd-btn"_s << u"ndbtn"_s;
        // The cursor stands after the a, so the 2 is not the first character of the name and may
        // stay, unlike in the row above.
        QTest::newRow("name: digits after the cursor's letter kept")
            << u"imagename"_s << u"a|"_s << u"2nd"_s << u"a2nd"_s;
        // Only "bc" comes before the line break, and it goes in at the cursor, between A and Z.
        QTest::newRow("name: line break ends the paste")
            << u"imagename"_s << u"A|Z"_s << u"bc\nde"_s << u"AbcZ"_s;
        QTest::newRow("name: fifty characters at most")
            << u"imagename"_s << QString() << QString(60, u'n') << QString(50, u'n');
        QTest::newRow("url: line break ends the paste")
            << u"url"_s << u"http://a/|#top"_s << u"page.htm\r\nsecond line"_s << u"http://a/page.htm#top"_s;
        QTest::newRow("url: controls dropped, quotes kept")
            << u"url"_s << QString() << u"x.htm\"\x01?a=1&b\t=2"_s << u"x.htm\"?a=1&b=2"_s;
        QTest::newRow("url: line separator ends the paste")
            << u"url"_s << QString() << u"a.htm\u2028b.htm"_s << u"a.htm"_s;
        QTest::newRow("alt: paragraph gives its first line")
            << u"AltTag"_s << QString() << u"Go to \"About\" & more\nand more"_s
            << u"Go to \"About\" & more"_s;
        QTest::newRow("alt: paragraph separator ends the paste")
            << u"AltTag"_s << u"<|>"_s << u"b\u2029c"_s << u"<b>"_s;
        QTest::newRow("target: line break ends the paste")
            << u"frameselect"_s << QString() << u"_top\nx"_s << u"_top"_s;
        // The literal is split after \x7F because the a of "ank" is a hex digit and would be read
        // as part of the escape.
        QTest::newRow("target: controls dropped") << u"frameselect"_s << QString()
                                                  << u"\x1B_bl\x7F"
                                                     "ank"_s
                                                  << u"_blank"_s;
    }

    void pastedTextIsFiltered()
    {
        QFETCH(QString, editName);
        QFETCH(QString, before);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);

        QLineEdit *edit = editNamed(editName);
        // The edits sit in two different windows, so the one that holds this edit is brought
        // forward.
        edit->window()->activateWindow();
        edit->setFocus();

        prepare(edit, before);
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), after);

        // The context menu's Paste calls the same slot.
        prepare(edit, before);
        edit->paste();
        QCOMPARE(edit->text(), after);
    }

    // Deleting the first letter must not leave a name that begins with a digit,
    // nor take the digit with it.
    void deletionThatWouldLeaveADigitFirstIsRefused()
    {
        QLineEdit *edit = Form1->ui->imagename;
        Form1->activateWindow();
        edit->setFocus();
        // Backspace here would take the a and leave "1b", so the text has to stay as it is.
        prepare(edit, u"a|1b"_s);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"a1b"_s);

        // The cursor is still at 1 after the refusal, so Delete takes the digit itself. The last
        // two keys then show that letters can go one by one until the name is empty.
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), u"ab"_s);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"b"_s);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString());
    }

    void undoRestoresTheNameBeforeAPaste()
    {
        QLineEdit *edit = Form1->ui->imagename;
        Form1->activateWindow();
        edit->setFocus();
        QCOMPARE(edit->text(), u"Hoverlux1"_s);
        // The cursor goes to the end without selecting anything; a selection would be replaced by
        // the paste.
        edit->end(false);
        // The hyphen is dropped and the line break ends the paste, so x alone arrives. One undo
        // must take it back.
        QGuiApplication::clipboard()->setText(u"-x\ny"_s);
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), u"Hoverlux1x"_s);
        QTest::keySequence(edit, QKeySequence::Undo);
        QCOMPARE(edit->text(), u"Hoverlux1"_s);
    }
};

QTEST_MAIN(EditFiltersTest)
#include "tst_editfilters.moc"
