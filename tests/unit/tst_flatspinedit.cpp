/*
 * Checks a whole-number edit field with arrow buttons by driving it as a user would, with keys,
 * mouse, clipboard and context menu, and by reading it back as text, as a number and through the
 * accessibility interface. The text is what the field holds, and the number is derived from it, so
 * the text may be empty or out of bounds until a step or a written value brings it back. The
 * Refused signal stands for the beep and is counted to tell refused input from accepted input.
 * Most tests are tables, one row for each rule.
 */
#include "FlatSpinEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <limits>

class FlatSpinEditTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last column is what Value() reads, which is 0 for text that is no whole number. The
    // second column tells a real zero from such text.
    void wholeNumberOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isWhole");
        QTest::addColumn<int>("number");

        QTest::newRow("zero") << u"0"_qs << true << 0;
        QTest::newRow("negative") << u"-12"_qs << true << -12;
        QTest::newRow("plus sign") << u"+12"_qs << true << 12;
        QTest::newRow("leading zeros") << u"0042"_qs << true << 42;
        QTest::newRow("largest int") << u"2147483647"_qs << true << std::numeric_limits<int>::max();
        // One above the largest int is still a whole number; it is held at the limit instead of
        // wrapping to a negative one.
        QTest::newRow("beyond int held at the top")
            << u"2147483648"_qs << true << std::numeric_limits<int>::max();
        QTest::newRow("beyond int held at the bottom")
            << u"-99999999999999999999999"_qs << true << std::numeric_limits<int>::min();
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("lone minus") << u"-"_qs << false << 0;
        QTest::newRow("lone plus") << u"+"_qs << false << 0;
        QTest::newRow("two signs") << u"+-1"_qs << false << 0;
        QTest::newRow("sign after digits") << u"1-"_qs << false << 0;
        QTest::newRow("decimal point") << u"1.5"_qs << false << 0;
        QTest::newRow("decimal comma") << u"1,5"_qs << false << 0;
        QTest::newRow("spaces") << u" 1"_qs << false << 0;
        // Arabic-Indic digits. Unicode counts them as digits, so a test by character class would
        // let them through; just 0 to 9 are meant.
        QTest::newRow("digits beyond ascii") << u"\u0661\u0662"_qs << false << 0;
    }

    void wholeNumberOfText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isWhole);
        QFETCH(int, number);

        const std::optional<int> whole = TFlatSpinEditInteger::wholeNumber(text);
        QCOMPARE(whole.has_value(), isWhole);
        if (isWhole)
            QCOMPARE(*whole, number);

        TFlatSpinEditInteger spin;
        QSignalSpy refusals(&spin, &TFlatSpinEditInteger::Refused);
        // Text set by the program is kept exactly as given, even where the number read from it is
        // held: "2147483648" stays, while Value() gives 2147483647.
        spin.setText(text);
        QCOMPARE(spin.Value(), number);
        QCOMPARE(spin.text(), text);
        // Only the user's input is refused, never the program's.
        QCOMPARE(refusals.count(), 0);
    }

    // The direction is 1 for up and -1 for down, and the same row is used for key and button.
    void stepping_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("increment");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unbounded below zero") << 0 << 0 << 1 << u"0"_qs << -1 << u"-1"_qs;
        // Equal bounds switch the limits off, whatever their value, so 3 may go on to 4.
        QTest::newRow("equal bounds other than zero are no bounds") << 3 << 3 << 1 << u"3"_qs << 1 << u"4"_qs;
        QTest::newRow("held at the maximum") << 1 << 5 << 1 << u"5"_qs << 1 << u"5"_qs;
        QTest::newRow("held at the minimum") << 1 << 5 << 1 << u"1"_qs << -1 << u"1"_qs;
        // The step is taken first and the result held: 9 - 1 = 8, which becomes 5.
        QTest::newRow("out of bounds text comes back in") << 1 << 5 << 1 << u"9"_qs << -1 << u"5"_qs;
        QTest::newRow("empty text steps from zero into bounds") << 1 << 5 << 1 << QString() << 1 << u"1"_qs;
        // With the minimum above the maximum, the minimum wins: 3 + 1 = 4 ends at 5, not at 1.
        QTest::newRow("crossed bounds") << 5 << 1 << 1 << u"3"_qs << 1 << u"5"_qs;
        QTest::newRow("larger increment") << 0 << 0 << 5 << u"2"_qs << 1 << u"7"_qs;
        QTest::newRow("larger increment down") << 0 << 0 << 5 << u"2"_qs << -1 << u"-3"_qs;
        // 8 + 4 = 12 is held at 10; the step is shortened, not refused.
        QTest::newRow("increment overshoots the bound") << 0 << 10 << 4 << u"8"_qs << 1 << u"10"_qs;
        QTest::newRow("top of int does not wrap") << 0 << 0 << 1 << u"2147483647"_qs << 1 << u"2147483647"_qs;
        QTest::newRow("bottom of int does not wrap")
            << 0 << 0 << 1 << u"-2147483648"_qs << -1 << u"-2147483648"_qs;
        // -5 - 2147483647 lies below the smallest int, so the sum must be formed in a wider type
        // or checked beforehand.
        QTest::newRow("huge increment does not wrap")
            << 0 << 0 << std::numeric_limits<int>::max() << u"-5"_qs << -1 << u"-2147483648"_qs;
        // The text is first held at 2147483647, and the step down then starts from there.
        QTest::newRow("number beyond int") << 0 << 0 << 1 << u"5000000000"_qs << -1 << u"2147483646"_qs;
    }

    void stepping()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, increment);
        QFETCH(QString, start);
        QFETCH(int, direction);
        QFETCH(QString, expected);

        // Set as the stored form data sets them.
        TFlatSpinEditInteger spin;
        // setProperty() returns false for a name that is not declared as a property, so the checks
        // also guard the names used in stored data.
        QVERIFY(spin.setProperty("MinValue", minValue));
        QVERIFY(spin.setProperty("MaxValue", maxValue));
        QVERIFY(spin.setProperty("Increment", increment));
        spin.setText(start);
        QTest::keyClick(&spin, direction > 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(spin.text(), expected);

        // The key has already changed the text, so it is set again before the same step is made
        // with the mouse. Clicking needs the window on the screen.
        spin.setText(start);
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        QTest::mouseClick(direction > 0 ? spin.upButton() : spin.downButton(), Qt::LeftButton);
        QCOMPARE(spin.text(), expected);
    }

    void valueIsWrittenAsPlainDecimal()
    {
        TFlatSpinEditInteger spin;
        QCOMPARE(spin.text(), u"0"_qs);
        QVERIFY(spin.setProperty("Value", -42));
        QCOMPARE(spin.text(), u"-42"_qs);
        QCOMPARE(spin.property("Value").toInt(), -42);
        spin.setMinValue(0);
        spin.setMaxValue(10);
        // Unlike setText(), writing the number obeys the bounds: 12345 comes out as 10.
        spin.setValue(12345);
        QCOMPARE(spin.text(), u"10"_qs);
    }

    // Each refusal of the user's input beeps once.
    void refusalsBeep_data()
    {
        // A key of 0 means that none is pressed after the typing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("beeps");

        QTest::newRow("letter") << u"x"_qs << 0 << u"0"_qs << 1;
        // Each refused letter counts by itself while the digits around it are taken, so "1ab2"
        // after the initial 0 gives "012" and two beeps.
        QTest::newRow("letters among digits") << u"1ab2"_qs << 0 << u"012"_qs << 2;
        QTest::newRow("return") << QString() << int(Qt::Key_Return) << u"0"_qs << 1;
        QTest::newRow("keypad enter") << QString() << int(Qt::Key_Enter) << u"0"_qs << 1;
        // Typing is judged by character, not by the text it makes: "0+-5" is no whole number, yet
        // nothing is refused.
        QTest::newRow("allowed characters") << u"+-5"_qs << 0 << u"0+-5"_qs << 0;
        QTest::newRow("stepping") << QString() << int(Qt::Key_Up) << u"1"_qs << 0;
        QTest::newRow("deleting") << QString() << int(Qt::Key_Backspace) << QString() << 0;
    }

    void refusalsBeep()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, beeps);

        TFlatSpinEditInteger spin;
        // Puts the cursor behind the initial "0" without selecting it, so that typed characters
        // are added to it.
        spin.end(false);
        QSignalSpy refusals(&spin, &TFlatSpinEditInteger::Refused);
        QTest::keyClicks(&spin, typed);
        if (key)
            QTest::keyClick(&spin, Qt::Key(key));
        QCOMPARE(spin.text(), expected);
        QCOMPARE(refusals.count(), beeps);
    }

    void readOnlyDoesNotStep()
    {
        TFlatSpinEditInteger spin;
        spin.setReadOnly(true);
        // Tries both ways of stepping, by the key and by the direct call, as each has to respect
        // the read-only state.
        QTest::keyClick(&spin, Qt::Key_Up);
        spin.stepDown();
        QCOMPARE(spin.text(), u"0"_qs);
    }

    void arrowButtonsTakeNoFocus()
    {
        TFlatSpinEditInteger spin;
        // Clicking an arrow leaves the focus in the field, so the user can go on typing.
        QCOMPARE(spin.upButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(spin.downButton()->focusPolicy(), Qt::NoFocus);
    }

    void pasteIsTakenWholeOrRefusedWhole_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("expected");

        // Only the locale's decimal separator could be typed.
        const QString separator = QLocale::system().decimalPoint();
        const QString localDecimal = u"-1"_qs + separator + u"5"_qs;
        // Picks the separator the locale does not use, so the row expects a refusal under any
        // locale: with a decimal comma it is "1.5", otherwise "1,5".
        const QString otherDecimal = separator == u","_qs ? u"1.5"_qs : u"1,5"_qs;
        for (const bool byKey : { true, false }) {
            const char *way = byKey ? "ctrl+v" : "menu";
            QTest::addRow("digits, %s", way) << u"123"_qs << byKey << u"123"_qs;
            QTest::addRow("sign and decimal, %s", way) << localDecimal << byKey << localDecimal;
            QTest::addRow("other decimal separator, %s", way) << otherDecimal << byKey << u"7"_qs;
            QTest::addRow("number with unit, %s", way) << u"12px"_qs << byKey << u"7"_qs;
            QTest::addRow("trailing line break, %s", way) << u"12\n"_qs << byKey << u"7"_qs;
            QTest::addRow("words, %s", way) << u"ten"_qs << byKey << u"7"_qs;
        }
    }

    void pasteIsTakenWholeOrRefusedWhole()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, byKey);
        QFETCH(QString, expected);

        QClipboard *clipboard = QApplication::clipboard();
        clipboard->setText(pasted);
        // Without a working clipboard the paste would bring nothing, and the rows would fail for a
        // reason outside the field.
        if (clipboard->text() != pasted)
            QSKIP("The platform keeps no clipboard");

        TFlatSpinEditInteger spin;
        spin.setText(u"7"_qs);
        // With the 7 selected, an accepted paste replaces it and a refused one leaves it standing,
        // so the text alone tells which happened.
        spin.selectAll();
        QSignalSpy refusals(&spin, &TFlatSpinEditInteger::Refused);
        if (byKey) {
            QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
        } else {
            spin.show();
            QVERIFY(QTest::qWaitForWindowExposed(&spin));
            QContextMenuEvent menuRequest(
                QContextMenuEvent::Keyboard, QPoint(2, 2), spin.mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(&spin, &menuRequest);
            // The menu opens while the event is handled and does not block, so it can be fetched
            // here as the active popup.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *pasting = nullptr;
            for (QAction *action : menu->actions()) {
                // Compares the beginning only, as the shortcut may follow in the same text.
                if (action->text().startsWith(u"&Paste"_qs))
                    pasting = action;
            }
            QVERIFY(pasting);
            pasting->trigger();
            menu->close();
        }
        QCOMPARE(spin.text(), expected);
        // A refused paste beeps once as a whole, not once for each bad character.
        QCOMPARE(refusals.count(), expected == pasted ? 0 : 1);
    }

    void shortcutsStillWork()
    {
        TFlatSpinEditInteger spin;
        spin.setText(u"123"_qs);
        // With Ctrl held, A and Z are commands and must get past the filter that refuses letters.
        QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(spin.hasSelectedText());
        QTest::keyClick(&spin, Qt::Key_Backspace);
        QCOMPARE(spin.text(), QString());
        // QLineEdit::setText() clears the undo history, so the deletion is the one step to take
        // back and "123" returns.
        QTest::keyClick(&spin, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(spin.text(), u"123"_qs);
    }

    void screenReadersReadTheValue_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("readMinimum");
        QTest::addColumn<int>("readMaximum");
        QTest::newRow("bounded") << 0 << 50 << 0 << 50;
        // With the limits switched off, a screen reader is given the full range of int instead of
        // a range from 0 to 0.
        QTest::newRow("equal bounds are none")
            << 0 << 0 << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
    }

    // A spin button to screen readers, with its value, bounds and step, and
    // the text as typed. (The offscreen platform has no accessibility bridge,
    // so the value-change events are read over AT-SPI in the desktop tests.)
    void screenReadersReadTheValue()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, readMinimum);
        QFETCH(int, readMaximum);
        TFlatSpinEditInteger edit;
        edit.setMinValue(minimum);
        edit.setMaxValue(maximum);
        edit.setIncrement(5);
        edit.setValue(10);

        // Qt keeps the interface in its cache and owns it, so it is not deleted here.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&edit);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::SpinBox);
        QAccessibleValueInterface *value = face->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 10);
        QCOMPARE(value->minimumValue().toInt(), readMinimum);
        QCOMPARE(value->maximumValue().toInt(), readMaximum);
        QCOMPARE(value->minimumStepSize().toInt(), 5);

        // Up takes 10 to 15, and Backspace at the end leaves "1". The interface fetched earlier
        // has to give the new value, so it must read the field each time.
        QTest::keyClick(&edit, Qt::Key_Up);
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), u"1"_qs);
        QCOMPARE(value->currentValue().toInt(), 1);
        QVERIFY(face->textInterface());
        QCOMPARE(face->textInterface()->text(0, face->textInterface()->characterCount()), u"1"_qs);

        // A screen reader can also set the value, and the text follows.
        value->setCurrentValue(20);
        QCOMPARE(edit.text(), u"20"_qs);
    }
};

// Widgets, clipboard and menus need a full QApplication, which this macro creates.
QTEST_MAIN(FlatSpinEditTest)
#include "tst_flatspinedit.moc"
