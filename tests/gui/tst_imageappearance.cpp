/*
 * Drives the image appearance dialog with key and mouse events and checks the result both in its
 * controls and through appearanceSettings(). init builds a new Form1 and ImageAppeareance for each
 * data row and cleanup deletes them, so the tests share nothing but these two global pointers
 * while they run. The helpers type into the edits and open the dialog from the main form, and each
 * function ending in _data supplies the rows for the test of the same name. Tests that press Tab
 * first wait for the dialog to be active, because keyboard focus moves only within an active
 * window.
 */
#include "FlatSpinEdit.h"
#include "Unit1.h"
#include "Unit6.h"
#include "Windows.h"

#include "ui_Unit1.h"
#include "ui_Unit6.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

// Looks the control up by object name, so that a data row can name it as text. The result is null
// if there is no such control, and the caller has to check it.
TFlatSpinEditInteger *spinEdit(const QString &name)
{
    return ImageAppeareance->findChild<TFlatSpinEditInteger *>(name);
}

// What the user sees as the locale's decimal separator, typed as one key.
QString decimalSeparator()
{
    // May be a comma or a point depending on the machine, so the tests build their text and their
    // expectation from the same value.
    return QLocale::system().decimalPoint();
}

// Types one key per character; QTest's own typing knows only ASCII keys.
void type(QWidget *widget, const QString &typed)
{
    for (const QChar character : typed) {
        // Below 128 the conversion to a char loses nothing. Any other character, such as é, goes
        // out as the text of a key event without a known key code.
        if (character.unicode() < 128)
            QTest::keyClick(widget, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

// Empties the edit with Ctrl+A and Backspace and then types, so the change passes through the
// control's key handling and not through setText(). An empty string for typed just leaves the edit
// empty.
void replaceTextByTyping(QLineEdit *edit, const QString &typed)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    type(edit, typed);
}

void clickSettings()
{
    // The click returns while the dialog is still open, so the caller can go on to work in it.
    QTest::mouseClick(Form1->ui->FlatButton4, Qt::LeftButton);
}

} // namespace

class ImageAppearanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, so changes a row makes to the controls do not reach
    // the next one.
    void init()
    {
        Form1 = new TForm1;
        ImageAppeareance = new TImageAppeareance;
    }

    // Deletes in the reverse order of creation and clears the pointers, so neither is left
    // pointing at a deleted form.
    void cleanup()
    {
        delete ImageAppeareance;
        ImageAppeareance = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    void untouchedDialogHoldsTheInitialSettings()
    {
        const auto &ui = *ImageAppeareance->ui;
        QCOMPARE(ImageAppeareance->windowTitle(), u"Image Appeareance"_qs);
        QCOMPARE(ImageAppeareance->client()->size(), QSize(339, 188));
        QCOMPARE(ui.FlatGroupBox3->title(), u"Image Appearance"_qs);

        for (TFlatSpinEditInteger *spin : { ui.HSpaceValue, ui.VSpaceValue, ui.BorderValue }) {
            QCOMPARE(spin->text(), u"0"_qs);
            QCOMPARE(spin->Value(), 0);
            // Both limits being 0 does not hold the value at 0: the stepping rows reach -1 and
            // 1000001 with the same controls.
            QCOMPARE(spin->MinValue(), 0);
            QCOMPARE(spin->MaxValue(), 0);
            QCOMPARE(spin->Increment(), 1);
            QVERIFY(!spin->isReadOnly());
        }

        // Nothing is selected at first, which is different from the first item being selected.
        // Once an item is chosen, no key leads back here, as the Baseline test checks.
        QCOMPARE(ui.AlignmentValue->currentIndex(), -1);
        QCOMPARE(ui.AlignmentValue->text(), QString());
        QVERIFY(ui.AlignmentValue->isDropDownList());
        QStringList items;
        for (int i = 0; i < ui.AlignmentValue->count(); ++i)
            items << ui.AlignmentValue->itemText(i);
        // The order counts as well as the words: the popup test clicks row 2 and expects Baseline
        // there.
        QCOMPARE(items,
            QStringList({ u"Middle"_qs, u"Top"_qs, u"Baseline"_qs, u"Bottom"_qs, u"Left"_qs, u"Right"_qs }));

        QVERIFY(!ui.SetAltCheck->isChecked());
        QVERIFY(!ui.AltTag->isEnabled());
        QCOMPARE(ui.AltTag->text(), u"Type image description here"_qs);

        // The numbers come back as text, not as integers, which is what lets an empty or
        // half-typed entry be told from 0.
        const Hoverlux::AppearanceSettings read = ImageAppeareance->appearanceSettings();
        QCOMPARE(read.hSpace, u"0"_qs);
        QCOMPARE(read.vSpace, u"0"_qs);
        QCOMPARE(read.border, u"0"_qs);
        QCOMPARE(read.alignment, QString());
        QVERIFY(!read.altEnabled);
    }

    // Each row gives the object name, the parent's object name, the place within that parent and
    // the text shown.
    void controlsSitInTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");

        const QString group = u"FlatGroupBox3"_qs;
        QTest::newRow("group box") << group << u"TImageAppeareance"_qs << QRect(5, 6, 332, 147)
                                   << u"Image Appearance"_qs;
        QTest::newRow("horizontal space label")
            << u"HSpace"_qs << group << QRect(8, 17, 82, 13) << u"Horizontal space:"_qs;
        QTest::newRow("horizontal space") << u"HSpaceValue"_qs << group << QRect(121, 16, 52, 20) << u"0"_qs;
        QTest::newRow("border label") << u"Borderlabel"_qs << group << QRect(9, 42, 34, 13) << u"Border:"_qs;
        QTest::newRow("border") << u"BorderValue"_qs << group << QRect(121, 40, 52, 20) << u"0"_qs;
        QTest::newRow("alignment label")
            << u"alignmentlabel"_qs << group << QRect(177, 43, 49, 13) << u"Alignment:"_qs;
        QTest::newRow("alignment") << u"AlignmentValue"_qs << group << QRect(232, 40, 89, 21) << QString();
        QTest::newRow("vertical space label")
            << u"VSpace"_qs << group << QRect(8, 66, 70, 13) << u"Vertical space:"_qs;
        QTest::newRow("vertical space") << u"VSpaceValue"_qs << group << QRect(121, 64, 52, 20) << u"0"_qs;
        QTest::newRow("alternative text switch")
            << u"SetAltCheck"_qs << group << QRect(8, 96, 111, 17) << u"Set alternative text:"_qs;
        QTest::newRow("alternative text")
            << u"AltTag"_qs << group << QRect(8, 120, 313, 19) << u"Type image description here"_qs;
        QTest::newRow("OK") << u"FlatButton1"_qs << u"TImageAppeareance"_qs << QRect(144, 160, 57, 25)
                            << u"OK"_qs;
    }

    void controlsSitInTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, place);
        QFETCH(QString, caption);

        auto *control = ImageAppeareance->findChild<QWidget *>(name);
        QVERIFY(control);
        // Checked ahead of the place because geometry() is relative to the parent: the same
        // rectangle under another parent would be another spot on the screen.
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), place);
        QString shown;
        // Each kind of control keeps its visible text behind a different method. The spin edits
        // are line edits, so they take the second branch. A control of none of these kinds would
        // leave shown empty.
        if (auto *label = qobject_cast<QLabel *>(control))
            shown = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            shown = edit->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            shown = button->text();
        else if (auto *box = qobject_cast<QGroupBox *>(control))
            shown = box->title();
        else if (auto *list = qobject_cast<TFlatComboBox *>(control))
            shown = list->text();
        QCOMPARE(shown, caption);
    }

    void stepsFromTheWholeNumberOrFromZero_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("expected");

        // Gives one row for the separator of the machine running the test, beside the fixed comma
        // and point.
        const QString dp = decimalSeparator();
        struct Case
        {
            const char *row;
            QString start;
            bool up;
            QString expected;
        };
        // Text that is a whole number steps by 1 from that number; other text counts as 0. So
        // "+007" is 7 and goes up to 8, while "1,5" goes up to 1 and not to 2, and "1.5" goes down
        // to -1. Empty text, a lone sign and "1-2" count as 0 in the same way.
        const Case cases[] = {
            { "down from 0 goes below zero", u"0"_qs, false, u"-1"_qs },
            { "up from 0", u"0"_qs, true, u"1"_qs },
            { "down from a negative number", u"-1"_qs, false, u"-2"_qs },
            { "no upper limit", u"1000000"_qs, true, u"1000001"_qs },
            { "signed and padded number", u"+007"_qs, true, u"8"_qs },
            { "empty text up", QString(), true, u"1"_qs },
            { "empty text down", QString(), false, u"-1"_qs },
            { "lone plus up", u"+"_qs, true, u"1"_qs },
            { "lone minus down", u"-"_qs, false, u"-1"_qs },
            { "lone minus up", u"-"_qs, true, u"1"_qs },
            { "decimal comma up", u"1,5"_qs, true, u"1"_qs },
            { "decimal point down", u"1.5"_qs, false, u"-1"_qs },
            { "locale decimal up", u"2"_qs + dp + u"5"_qs, true, u"1"_qs },
            { "signs inside digits", u"1-2"_qs, true, u"1"_qs },
        };
        const QString names[] = { u"HSpaceValue"_qs, u"VSpaceValue"_qs, u"BorderValue"_qs };
        for (const Case &c : cases) {
            // Fourteen cases, two ways of stepping and three controls make 84 rows. The row name
            // carries all three parts, so a failure can be told apart.
            for (const bool byKey : { false, true }) {
                for (const QString &name : names) {
                    QTest::addRow("%s, %s, %s", c.row, byKey ? "key" : "arrow", qPrintable(name))
                        << name << c.start << c.up << byKey << c.expected;
                }
            }
        }
    }

    void stepsFromTheWholeNumberOrFromZero()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(bool, up);
        QFETCH(bool, byKey);
        QFETCH(QString, expected);

        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
        TFlatSpinEditInteger *spin = spinEdit(name);
        QVERIFY(spin);
        // Set by the program and not typed, so the starting text does not depend on which keys the
        // control accepts.
        spin->setText(start);
        // The key and the arrow button must give the same result, so both are compared with one
        // expected text.
        if (byKey)
            QTest::keyClick(spin, up ? Qt::Key_Up : Qt::Key_Down);
        else
            QTest::mouseClick(up ? spin->upButton() : spin->downButton(), Qt::LeftButton);
        QCOMPARE(spin->text(), expected);
    }

    // Each step starts from the text the last one left: three down from 0 give -3, and five up
    // from there give 2. This also mixes the mouse with the keys and crosses zero.
    void repeatedStepsKeepGoing()
    {
        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
        TFlatSpinEditInteger *spin = ImageAppeareance->ui->BorderValue;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(spin->downButton(), Qt::LeftButton);
        QCOMPARE(spin->text(), u"-3"_qs);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->text(), u"2"_qs);
    }

    // Each of these consists of characters the control accepts, though several, such as "007-+",
    // are no number.
    void typedTextStaysAsTyped_data()
    {
        QTest::addColumn<QString>("typed");

        QTest::newRow("emptied") << QString();
        QTest::newRow("lone minus") << u"-"_qs;
        QTest::newRow("lone plus") << u"+"_qs;
        QTest::newRow("decimal") << u"1"_qs + decimalSeparator() + u"5"_qs;
        QTest::newRow("number") << u"12"_qs;
        QTest::newRow("leading zeros and signs") << u"007-+"_qs;
    }

    void typedTextStaysAsTyped()
    {
        QFETCH(QString, typed);

        ImageAppeareance->show();
        // Waits for the active window and not just for exposure, as the Tab below has to move the
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(ImageAppeareance));
        TFlatSpinEditInteger *spin = ImageAppeareance->ui->HSpaceValue;
        replaceTextByTyping(spin, typed);
        QCOMPARE(spin->text(), typed);

        // Leaving the control, and closing and reopening the dialog, correct nothing.
        QTest::keyClick(spin, Qt::Key_Tab);
        // Makes sure the edit really lost the focus; otherwise the check that leaving corrects
        // nothing would prove nothing.
        QVERIFY(!spin->hasFocus());
        ImageAppeareance->close();
        ImageAppeareance->show();
        QCOMPARE(spin->text(), typed);
        // The reader gets the text exactly as typed, so code that needs a number has to deal with
        // text such as "-" itself.
        QCOMPARE(ImageAppeareance->appearanceSettings().hSpace, typed);
    }

    // The typed characters follow the initial "0". With "1a2" the 1 and the 2 are added and the a
    // is refused, which gives "012" and one beep. The beeps column counts Refused signals, one for
    // each refused character.
    void refusedKeysLeaveTheTextAlone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("beeps");

        QTest::newRow("letter") << u"x"_qs << u"0"_qs << 1;
        QTest::newRow("space") << u" "_qs << u"0"_qs << 1;
        QTest::newRow("exponent") << u"e"_qs << u"0"_qs << 1;
        QTest::newRow("other punctuation") << u"*/=%"_qs << u"0"_qs << 4;
        QTest::newRow("letter beyond ascii") << u"é"_qs << u"0"_qs << 1;
        QTest::newRow("refused among allowed") << u"1a2"_qs << u"012"_qs << 1;
        QTest::newRow("allowed characters") << u"+-9"_qs << u"0+-9"_qs << 0;
    }

    void refusedKeysLeaveTheTextAlone()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, beeps);

        TFlatSpinEditInteger *spin = ImageAppeareance->ui->VSpaceValue;
        // Set up before any typing, since a spy records only signals sent after its creation.
        QSignalSpy refusals(spin, &TFlatSpinEditInteger::Refused);
        spin->setFocus();
        // Puts the cursor behind the "0" with nothing selected. With a selection the first
        // accepted key would replace the "0", and with the cursor in front the order would differ.
        spin->end(false);
        type(spin, typed);
        QCOMPARE(spin->text(), expected);
        QCOMPARE(refusals.count(), beeps);
    }

    void enterIsRefused_data()
    {
        QTest::addColumn<int>("key");
        // The column holds a plain int, so the key is cast here and cast back to Qt::Key in the
        // test.
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }

    void enterIsRefused()
    {
        QFETCH(int, key);

        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowExposed(ImageAppeareance));
        TFlatSpinEditInteger *spin = ImageAppeareance->ui->BorderValue;
        spin->setText(u"4"_qs);
        // Watches the base class signal: Enter must be stopped before the line edit reports it,
        // and not merely leave the text unchanged.
        QSignalSpy returned(spin, &QLineEdit::returnPressed);
        QSignalSpy refusals(spin, &TFlatSpinEditInteger::Refused);
        QTest::keyClick(spin, Qt::Key(key));
        QCOMPARE(spin->text(), u"4"_qs);
        QCOMPARE(returned.count(), 0);
        // Enter is reported the same way as a refused letter, once for the one key press.
        QCOMPARE(refusals.count(), 1);
        QVERIFY(ImageAppeareance->isVisible());
    }

    void choosingBaselineGivesExactlyBaseline_data()
    {
        QTest::addColumn<bool>("byPopup");
        QTest::newRow("from the list") << true;
        QTest::newRow("by keyboard") << false;
    }

    void choosingBaselineGivesExactlyBaseline()
    {
        QFETCH(bool, byPopup);

        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowActive(ImageAppeareance));
        TFlatComboBox *alignment = ImageAppeareance->ui->AlignmentValue;
        if (byPopup) {
            alignment->showPopup();
            QAbstractItemView *list = alignment->view();
            // The popup appears and disappears with event processing, so its state is polled here
            // and after the click and not read once.
            QTRY_VERIFY(list->isVisible());
            // Row 2 is the third item, Baseline. Its rectangle is in viewport coordinates, which
            // is why the click goes to the viewport.
            const QRect item = list->visualRect(list->model()->index(2, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            QTRY_VERIFY(!list->isVisible());
        } else {
            alignment->setFocus();
            // Two letters are needed to name the item, because Bottom begins with B as well.
            QTest::keyClicks(alignment, u"Ba"_qs);
        }
        QCOMPARE(alignment->text(), u"Baseline"_qs);
        QCOMPARE(ImageAppeareance->appearanceSettings().alignment, u"Baseline"_qs);

        // No key leads back to having no item selected, nor to any text that is not an item.
        alignment->setFocus();
        // From Baseline at index 2, two Up keys reach index 0 and the third has nowhere further to
        // go. The index must stay at 0 or above after each key, not only at the end.
        for (const Qt::Key key : { Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Home, Qt::Key_PageUp,
                 Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Escape }) {
            QTest::keyClick(alignment, key);
            QVERIFY(alignment->currentIndex() >= 0);
        }
        QTest::keyClicks(alignment, u"x"_qs);
        QVERIFY(alignment->currentIndex() >= 0);
        // No item begins with x, so the list stays on Middle, where the keys above left it.
        QCOMPARE(alignment->text(), u"Middle"_qs);
        // Still the six original items, so typing has not added one.
        QCOMPARE(alignment->count(), 6);
    }

    void alternativeTextFollowsItsSwitch()
    {
        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowActive(ImageAppeareance));
        const auto &ui = *ImageAppeareance->ui;

        QTest::mouseClick(ui.SetAltCheck, Qt::LeftButton);
        QVERIFY(ui.SetAltCheck->isChecked());
        QVERIFY(ui.AltTag->isEnabled());
        // The description is ordinary text and not a placeholder: ticking the box enables the edit
        // but does not clear it.
        QCOMPARE(ui.AltTag->text(), u"Type image description here"_qs);

        // Possible only after the tick, since a disabled edit takes no typing.
        replaceTextByTyping(ui.AltTag, u"A red button"_qs);
        QCOMPARE(ImageAppeareance->appearanceSettings().alt, u"A red button"_qs);
        QVERIFY(ImageAppeareance->appearanceSettings().altEnabled);

        QTest::mouseClick(ui.SetAltCheck, Qt::LeftButton);
        QVERIFY(!ui.SetAltCheck->isChecked());
        QVERIFY(!ui.AltTag->isEnabled());
        // Switching off only disables the edit; the text is kept for the next time it is switched
        // on.
        QCOMPARE(ui.AltTag->text(), u"A red button"_qs);

        // A change of state by the program runs the handler too.
        ui.SetAltCheck->setChecked(true);
        QVERIFY(ui.AltTag->isEnabled());
        QCOMPARE(ui.AltTag->text(), u"A red button"_qs);
    }

    void tabVisitsTheControlsInOrder_data()
    {
        QTest::addColumn<bool>("altOn");
        QTest::addColumn<QStringList>("order");

        // The first control is repeated at the end to show that Tab wraps round. AltTag is missing
        // from this row because Tab skips a disabled control.
        QTest::newRow("alternative text off")
            << false
            << QStringList({ u"HSpaceValue"_qs, u"VSpaceValue"_qs, u"BorderValue"_qs, u"AlignmentValue"_qs,
                   u"SetAltCheck"_qs, u"FlatButton1"_qs, u"HSpaceValue"_qs });
        // AltTag comes before the check box that enables it, although it lies below it in the
        // dialog.
        QTest::newRow("alternative text on")
            << true
            << QStringList({ u"HSpaceValue"_qs, u"VSpaceValue"_qs, u"BorderValue"_qs, u"AlignmentValue"_qs,
                   u"AltTag"_qs, u"SetAltCheck"_qs, u"FlatButton1"_qs, u"HSpaceValue"_qs });
    }

    void tabVisitsTheControlsInOrder()
    {
        QFETCH(bool, altOn);
        QFETCH(QStringList, order);

        // Set before the dialog is shown, so AltTag is already enabled or disabled when the focus
        // starts its round.
        ImageAppeareance->ui->SetAltCheck->setChecked(altOn);
        ImageAppeareance->show();
        QVERIFY(QTest::qWaitForWindowActive(ImageAppeareance));
        // The dialog opens with the focus on the first control.
        QTRY_COMPARE(QApplication::focusWidget(), ImageAppeareance->ui->HSpaceValue);
        QStringList visited { QApplication::focusWidget()->objectName() };
        // Stops after as many controls as expected and not on returning to the first, so a wrong
        // order ends in a failed comparison and not in an endless loop.
        while (visited.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    // Each row closes the dialog one way the first time and the other way the second time, so both
    // rows cover both ways.
    void settingsOpensAndBothWaysCloseKeepingTheValues_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }

    void settingsOpensAndBothWaysCloseKeepingTheValues()
    {
        QFETCH(bool, byCloseBox);

        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        clickSettings();
        QVERIFY(ImageAppeareance->isVisible());
        // The main window is disabled while the dialog is open, and each way of closing has to
        // enable it again.
        QVERIFY(!Form1->isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(ImageAppeareance));

        const auto &ui = *ImageAppeareance->ui;
        replaceTextByTyping(ui.HSpaceValue, u"12"_qs);
        // One step down from the initial 0, which is the "-1" read back below.
        QTest::mouseClick(ui.VSpaceValue->downButton(), Qt::LeftButton);
        replaceTextByTyping(ui.BorderValue, QString());
        ui.AlignmentValue->setFocus();
        // "Bo" singles out Bottom, as "B" alone would also fit Baseline.
        QTest::keyClicks(ui.AlignmentValue, u"Bo"_qs);
        // Has to come before the typing in AltTag, which is disabled until the box is ticked.
        QTest::mouseClick(ui.SetAltCheck, Qt::LeftButton);
        replaceTextByTyping(ui.AltTag, u"Hover me"_qs);

        if (byCloseBox)
            ImageAppeareance->close();
        else
            QTest::mouseClick(ui.FlatButton1, Qt::LeftButton);
        QVERIFY(!ImageAppeareance->isVisible());
        QVERIFY(Form1->isEnabled());

        // Hidden, the dialog still answers its readers with the changed values.
        Hoverlux::AppearanceSettings read = ImageAppeareance->appearanceSettings();
        QCOMPARE(read.hSpace, u"12"_qs);
        QCOMPARE(read.vSpace, u"-1"_qs);
        // The emptied border stays empty through closing and is not turned back into "0".
        QCOMPARE(read.border, QString());
        QCOMPARE(read.alignment, u"Bottom"_qs);
        QVERIFY(read.altEnabled);
        QCOMPARE(read.alt, u"Hover me"_qs);

        // Opens the same dialog object again, so the controls must show what was entered and not
        // the initial settings.
        clickSettings();
        QVERIFY(ImageAppeareance->isVisible());
        QVERIFY(!Form1->isEnabled());
        QCOMPARE(ui.HSpaceValue->text(), u"12"_qs);
        QCOMPARE(ui.VSpaceValue->text(), u"-1"_qs);
        QCOMPARE(ui.BorderValue->text(), QString());
        QCOMPARE(ui.AlignmentValue->text(), u"Bottom"_qs);
        QVERIFY(ui.SetAltCheck->isChecked());
        QVERIFY(ui.AltTag->isEnabled());
        QCOMPARE(ui.AltTag->text(), u"Hover me"_qs);

        // Closed the other way this time, the main window comes back all the same.
        if (byCloseBox)
            QTest::mouseClick(ui.FlatButton1, Qt::LeftButton);
        else
            ImageAppeareance->close();
        QVERIFY(!ImageAppeareance->isVisible());
        QVERIFY(Form1->isEnabled());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(ImageAppearanceTest)
#include "tst_imageappearance.moc"
