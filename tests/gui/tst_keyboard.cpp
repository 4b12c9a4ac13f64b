// The program from the keyboard alone and through the accessibility
// interfaces screen readers read: names, label relations, the File menu's
// Open items and their shortcuts, access keys, Escape and close requests,
// where the focus goes when a window closes, and the focus the large buttons
// show.

#include "Accessibility.h"
#include "Colors.h"
#include "DesktopPalettes.h"
#include "Dialogs.h"
#include "FileLbl.h"
#include "FlatControls.h"
#include "FlatSpinEdit.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "PictureFiles.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"
#include "Unit6.h"
#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Resolves a data row's window and object name to a widget. Only "main" means Form1; any other
// string, "settings" in the rows here, searches ImageAppeareance. The result is null when no child
// has that object name, so callers verify it before use.
QWidget *control(const QString &window, const QString &name)
{
    // Both sides are cast to QWidget because the conditional operator needs one common type for
    // the two form classes.
    QWidget *form
        = window == u"main" ? static_cast<QWidget *>(Form1) : static_cast<QWidget *>(ImageAppeareance);
    return form->findChild<QWidget *>(name);
}

// Sends a key where the keyboard is: an open menu, else the focused control.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The target is looked up afresh at each press, so a run of presses follows the focus as
    // earlier keys move it. An open popup comes first because it takes the keyboard while it is
    // shown, although the focus widget beneath it is still set.
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    // A failure here is recorded and leaves this helper only; the test that called press() carries
    // on with its next line.
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

// Returns false if the window has not become active before the wait times out.
// QApplication::focusWidget() and shortcuts depend on the active window, so tests call this before
// they set the focus or send keys.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

// Drives the program's global forms directly and compares what they expose with the rows of each
// _data slot. The pictures, scripts and folders the tests name live in m_folder, which exists only
// between prepareFixtures() and releaseFixtures().
class KeyboardTest : public GuiTestBase
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_folder;

    // emplace() destroys a folder still held before it makes a new one, so the tests that follow
    // start from an empty directory of their own.
    void prepareFixtures() override
    {
        m_folder.emplace();
        QVERIFY(m_folder->isValid());
    }
    // Destroying the QTemporaryDir also removes the directory with everything written into it, so
    // no path taken from m_folder is usable after this.
    void releaseFixtures() override { m_folder.reset(); }

private Q_SLOTS:
    // An empty "spoken" means the row makes no claim about the name, as for the two combo boxes;
    // an empty "label" means no caption is expected to be tied to the control. Roles travel as int
    // and are compared as int.
    void controlsAreNamedAfterTheirCaptions_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("label");
        const int edit = QAccessible::EditableText;
        const int button = QAccessible::Button;
        // The spin edits are spin buttons, with a value to read.
        const int spin = QAccessible::SpinBox;
        QTest::newRow("image name") << u"main"_s << u"imagename"_s << u"Image name"_s << edit << u"Label1"_s;
        QTest::newRow("linked URL") << u"main"_s << u"url"_s << u"Linked URL"_s << edit << u"Label7"_s;
        // Qt names a combo box after its value; the label reaches it as its
        // labelled-by relation.
        QTest::newRow("link target") << u"main"_s << u"frameselect"_s << QString()
                                     << int(QAccessible::ComboBox) << u"Label6"_s;
        QTest::newRow("primary Open")
            << u"main"_s << u"FlatSpeedButton1"_s << u"Open primary picture"_s << button << QString();
        QTest::newRow("secondary Open")
            << u"main"_s << u"FlatSpeedButton2"_s << u"Open secondary picture"_s << button << QString();
        QTest::newRow("on-click Open")
            << u"main"_s << u"FlatButton5"_s << u"Open on-click picture"_s << button << QString();
        QTest::newRow("horizontal space")
            << u"settings"_s << u"HSpaceValue"_s << u"Horizontal space"_s << spin << u"HSpace"_s;
        QTest::newRow("vertical space")
            << u"settings"_s << u"VSpaceValue"_s << u"Vertical space"_s << spin << u"VSpace"_s;
        QTest::newRow("border") << u"settings"_s << u"BorderValue"_s << u"Border"_s << spin
                                << u"Borderlabel"_s;
        QTest::newRow("alignment") << u"settings"_s << u"AlignmentValue"_s << QString()
                                   << int(QAccessible::ComboBox) << u"alignmentlabel"_s;
        QTest::newRow("alternative text")
            << u"settings"_s << u"AltTag"_s << u"Alternative text"_s << edit << QString();
    }

    // Checks role, then name, then the tie to the caption. The tie is checked from both ends: the
    // label's buddy must be the control, and the control's accessible interface must list that
    // label.
    void controlsAreNamedAfterTheirCaptions()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QFETCH(int, role);
        QFETCH(QString, label);
        QWidget *widget = control(window, name);
        QVERIFY(widget);
        // The interface belongs to Qt's accessibility cache; the test only reads it and must not
        // delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(int(face->role()), role);
        if (!spoken.isEmpty())
            QCOMPARE(face->text(QAccessible::Name), spoken);
        // The three Open buttons and the alternative text field stop here, since their names do
        // not come from a separate label.
        if (label.isEmpty())
            return;
        // The caption is searched for from the control's own top-level window, so label and
        // control have to sit in the same one.
        auto *caption = widget->window()->findChild<QLabel *>(label);
        QVERIFY(caption);
        QCOMPARE(caption->buddy(), widget);
        bool labelled = false;
        // Each entry pairs a related interface with its relation. The results are combined with
        // "or", so a further label on the same control does no harm as long as the expected one is
        // among them.
        for (const auto &[other, relation] : face->relations(QAccessible::Label))
            labelled = labelled || other->object() == caption;
        QVERIFY2(labelled, "the caption is not the control's labelled-by relation");
    }

    void checkBoxesAreNamedWithoutTheColon_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::newRow("secondary") << u"main"_s << u"secondimagecheck"_s << u"Set secondary image"_s;
        QTest::newRow("on-click") << u"main"_s << u"onclickimagecheck"_s << u"Set onclick image"_s;
        QTest::newRow("link") << u"main"_s << u"linktourl"_s << u"Image links to URL"_s;
        QTest::newRow("alternative text") << u"settings"_s << u"SetAltCheck"_s << u"Set alternative text"_s;
    }

    // The accessible name has to match exactly while the visible text only has to begin with it.
    // So a box may show "Set secondary image:" and still be announced without the colon, but the
    // two wordings cannot drift apart.
    void checkBoxesAreNamedWithoutTheColon()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, name);
        auto *check = qobject_cast<QCheckBox *>(control(window, box));
        QVERIFY(check);
        QCOMPARE(QAccessible::queryAccessibleInterface(check)->text(QAccessible::Name), name);
        QVERIFY(check->text().startsWith(name));
    }

    // The code window's boxes are named after the captions above them and
    // labelled by them; Generate's buttons carry the explanation beside them.
    void codeBoxesAndGenerateButtonsAreExplained()
    {
        Form1->ui->secondimagecheck->setChecked(true);
        // The windows open in a chain: this button shows Form5, and Form5's second button shows
        // Form2. Each is waited for before its widgets are read.
        Form1->ui->FlatButton1->click();
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        const struct
        {
            QWidget *button;
            QLabel *explanation;
        } buttons[] = { { Form5->ui->FlatButton1, Form5->ui->Label1 },
            { Form5->ui->FlatButton2, Form5->ui->Label2 } };
        for (const auto &button : buttons) {
            // Without this check an empty explanation would equal an empty description and the
            // comparison below would pass with nothing explained.
            QVERIFY(!button.explanation->text().isEmpty());
            QCOMPARE(QAccessible::queryAccessibleInterface(button.button)->text(QAccessible::Description),
                button.explanation->text());
        }
        Form5->ui->FlatButton2->click();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        const struct
        {
            QWidget *box;
            QLabel *caption;
            QString name;
        } boxes[] = { { Form2->ui->FlatMemo1, Form2->ui->Label1, u"Between <HEAD> and </HEAD>"_s },
            { Form2->ui->FlatMemo2, Form2->ui->Label2,
                u"Add this code to your .htm file where you want your image to appear"_s } };
        for (const auto &box : boxes) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box.box);
            QCOMPARE(face->text(QAccessible::Name), box.name);
            QCOMPARE(box.caption->buddy(), box.box);
            const auto labels = face->relations(QAccessible::Label);
            // One matching entry is enough; other labels related to the box are ignored.
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                [&box](const auto &relation) { return relation.first->object() == box.caption; }));
        }
        Form2->FlatButton1Click();
    }

    // "%1" is filled with the chosen file's full path, while the announcement has the bare file
    // name. The texts break off after ", " or ": " because only the beginning is compared. "noted"
    // is true just for 20x10, as the primary picture is 48 by 32; the unreadable file has no size
    // to differ.
    void pictureFactsAreDescribedAndAnnounced_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<bool>("noted");
        QTest::newRow("readable, same size")
            << u"48x32"_s << u"%1, 48 \u00d7 32 pixels, "_s << u"chosen.png, 48 \u00d7 32 pixels"_s << false;
        QTest::newRow("readable, other size")
            << u"20x10"_s << u"%1, 20 \u00d7 10 pixels, "_s << u"chosen.png, 20 \u00d7 10 pixels"_s << true;
        QTest::newRow("unreadable") << u"garbage"_s << u"%1: this picture cannot be read: "_s
                                    << u"chosen.png cannot be read: "_s << false;
    }

    // Ctrl+2 chooses the secondary picture: its facts become the description
    // of the row's switch and Open button, the size note that of Preview and
    // Generate, and a notification says the file name and size.
    void pictureFactsAreDescribedAndAnnounced()
    {
        QFETCH(QString, content);
        QFETCH(QString, described);
        QFETCH(QString, announced);
        QFETCH(bool, noted);
        const QString up = m_folder->filePath(u"up.png"_s);
        // The primary picture is put in place without a dialog, so the announcement checked at the
        // end can only concern the secondary one. Its 48 by 32 pixels are what the "same size" row
        // relies on.
        QVERIFY(writePicture(up, { 48, 32 }, Qt::red));
        Form1->ui->buttonup->setFileName(up);
        Form1->ui->secondimagecheck->setChecked(true);
        const QString chosen = m_folder->filePath(u"chosen.png"_s);
        // The unreadable row needs a file that exists and has a picture's name but not its
        // content. The QFile closes at the end of this block, so the text is on disk before the
        // dialog opens. Other rows are split at the "x": "20x10" gives width 20 and height 10.
        if (content == u"garbage") {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        } else {
            const QStringList sides = content.split(u'x');
            QVERIFY(writePicture(chosen, { sides[0].toInt(), sides[1].toInt() }, Qt::green));
        }
        QVERIFY(activate(Form1));
        Form1->ui->url->setFocus();
        ModalDriver driver;
        // The answer is queued before the key that opens the dialog. finished() is asked as soon
        // as keyClick returns, so by then the dialog must have been opened and answered.
        driver.then(ModalDriver::chooseFile(chosen));
        QTest::keyClick(Form1->ui->url, Qt::Key_2, Qt::ControlModifier);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));

        const QString expected = described.arg(chosen);
        const auto description = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };
        // Polled, because the description may arrive after the dialog has closed. The checks below
        // read their values once and depend on this wait.
        QTRY_VERIFY2(description(Form1->ui->FlatSpeedButton2).startsWith(expected),
            qPrintable(description(Form1->ui->FlatSpeedButton2)));
        QCOMPARE(description(Form1->ui->secondimagecheck), description(Form1->ui->FlatSpeedButton2));
        // The primary row must keep describing its own file; choosing the secondary picture may
        // not overwrite it.
        QVERIFY2(description(Form1->ui->FlatSpeedButton1).startsWith(up + u", 48 \u00d7 32 pixels, "_s),
            qPrintable(description(Form1->ui->FlatSpeedButton1)));
        // Comparing contains() with "noted" tests both ways: the size note must be there for 20x10
        // and must be absent from the two other rows.
        for (QWidget *command : { static_cast<QWidget *>(Form1->ui->FlatButton2),
                 static_cast<QWidget *>(Form1->ui->FlatButton1) })
            QCOMPARE(description(command).contains(u"differ in size"_s), noted);
        QCOMPARE(description(Form1->ui->FlatSpeedButton2).contains(u"differ in size"_s), noted);

        // The announcement is a widget that is visible yet measures 0 by 0: it takes part in the
        // accessible tree as a notification while nothing of it shows on the screen.
        QWidget *announcement = Hoverlux::announcementOf(Form1);
        QVERIFY(announcement);
        QVERIFY(announcement->isVisible());
        QCOMPARE(announcement->size(), QSize(0, 0));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(announcement);
        QCOMPARE(face->role(), QAccessible::Notification);
        QVERIFY2(
            face->text(QAccessible::Name).startsWith(announced), qPrintable(face->text(QAccessible::Name)));
        // Neither the dialog nor the announcement may take the focus away from the field where
        // Ctrl+2 was pressed.
        QCOMPARE(QApplication::focusWidget(), Form1->ui->url);
    }

    void pathLabelsSayTheWholePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("primary") << u"buttonup"_s << u"Primary image path"_s;
        QTest::newRow("secondary") << u"buttondown"_s << u"Set secondary image"_s;
        QTest::newRow("on-click") << u"buttonclick"_s << u"Set onclick image"_s;
    }

    // The name says which path it is and the description says the path itself, first for whatever
    // the label holds at the start and then for a newly set one.
    void pathLabelsSayTheWholePath()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        auto *label = Form1->findChild<TFileLabel *>(name);
        QVERIFY(label);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), spoken);
        QCOMPARE(face->text(QAccessible::Description), label->FileName());
        // Far longer than the label shows.
        const QString path
            = m_folder->filePath(u"a/very/long/folder/name/that/the/label/cuts/short/picture.gif"_s);
        // No such file is created, as only the text matters. The interface obtained before the
        // change is read again, so its description has to follow the label instead of being fixed
        // when the interface was made.
        label->setFileName(path);
        QCOMPARE(face->text(QAccessible::Description), path);
    }

    void stepButtonsHaveNames()
    {
        // The search takes in each spin edit of the settings window, so one added later is held to
        // the same two names.
        for (auto *spin : ImageAppeareance->findChildren<TFlatSpinEditInteger *>()) {
            QCOMPARE(QAccessible::queryAccessibleInterface(spin->upButton())->text(QAccessible::Name),
                u"Increase"_s);
            QCOMPARE(QAccessible::queryAccessibleInterface(spin->downButton())->text(QAccessible::Name),
                u"Decrease"_s);
        }
    }

    // An alert whose text a screen reader finds once: in the label it holds,
    // which Orca reads as the alert's text, and not again as its description.
    void messageBoxesAreAlertsWithTheirText()
    {
        // Starts at a value that is no role, so the comparison at the end fails if the inspection
        // never runs.
        int role = -1;
        QString description;
        QStringList texts;
        ModalDriver driver;
        // The lambda works while the box is open, and the interfaces it visits belong to that box.
        // It therefore copies role and texts into the locals above, which are compared once the
        // box is gone.
        driver.then(ModalDriver::inspect(
            [&](QWidget *modal) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(modal);
                role = face->role();
                description = face->text(QAccessible::Description);
                // Walks the accessible tree breadth first: a node is taken from the front and its
                // children are added at the back, until none is left. Each node is asked for both
                // name and description, so a message given as the label's name and again as the
                // box's description would yield two entries, and the comparison with a list of one
                // would fail.
                QList<QAccessibleInterface *> pending { face };
                while (!pending.isEmpty()) {
                    QAccessibleInterface *node = pending.takeFirst();
                    for (const auto t : { QAccessible::Name, QAccessible::Description }) {
                        if (node->text(t).contains(u"Choose images first"_s))
                            texts << node->text(t);
                    }
                    for (int i = 0; i < node->childCount(); ++i)
                        pending << node->child(i);
                }
            },
            ModalDriver::answer(QMessageBox::Ok)));
        Hoverlux::showMessage(Form1, u"Choose images first"_s);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(texts, QStringList { u"Choose images first"_s });
        QVERIFY(description.isEmpty());
    }

    // "row" is the index into the three parallel arrays of the test, so the order here and there
    // must agree: primary, secondary, on-click.
    void openItemsFollowExportWithTheirShortcuts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::newRow("primary") << 0 << int(Qt::Key_1);
        QTest::newRow("secondary") << 1 << int(Qt::Key_2);
        QTest::newRow("on-click") << 2 << int(Qt::Key_3);
    }

    // Ctrl+1..3 does what the row's "Open" does, and the focus comes back to
    // the control that had it.
    void openItemsFollowExportWithTheirShortcuts()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        // The three arrays run in parallel; an entry added to or moved in one must be added or
        // moved in the others.
        QAction *const items[] = { Form1->OpenPrimary1, Form1->OpenSecondary1, Form1->OpenOnClick1 };
        TFileLabel *const labels[] = { Form1->ui->buttonup, Form1->ui->buttondown, Form1->ui->buttonclick };
        QAbstractButton *const buttons[]
            = { Form1->ui->FlatSpeedButton1, Form1->ui->FlatSpeedButton2, Form1->ui->FlatButton5 };
        const QList<QAction *> menu = Form1->Archivo1->actions();
        // The items must follow Export directly and in order. For the on-click row, 2, the
        // position has to be Export's plus 3; a separator put between them would shift it and
        // fail.
        QCOMPARE(menu.indexOf(items[row]), menu.indexOf(Form1->Exportar1) + 1 + row);
        QCOMPARE(items[row]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(key)));
        // The first two Open buttons must refuse the keyboard focus, which makes the shortcut
        // their way in from the keyboard. The on-click button is exempt.
        QVERIFY(buttons[row]->focusPolicy() == Qt::NoFocus || row == 2);

        QVERIFY(activate(Form1));
        Form1->ui->url->setFocus();
        // The file is never written; the test is about which label receives the path, not about
        // the picture.
        const QString chosen = m_folder->filePath(u"chosen.gif"_s);
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(chosen));
        QTest::keyClick(Form1->ui->url, Qt::Key(key), Qt::ControlModifier);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(labels[row]->FileName(), chosen);
        for (int other = 0; other < 3; ++other) {
            if (other != row)
                QVERIFY(labels[other]->FileName() != chosen);
        }
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ui->url);

        // The item is usable exactly while its button is.
        buttons[row]->setEnabled(false);
        // Checked in both directions and without opening the menu, so the item's state has to
        // change along with the button's and not only when the menu is shown.
        QVERIFY(!items[row]->isEnabled());
        buttons[row]->setEnabled(true);
        QVERIFY(items[row]->isEnabled());
    }

    // Typed key by key, the name brings up the completion popup; Return
    // closes the dialog, and the popup must go with it.
    void typedNameLeavesNoCompletionPopup()
    {
        // Links in the path of the temporary folder are resolved first, so that the path the
        // dialog hands back can be compared as plain text at the end.
        const QString folder = QDir(m_folder->path()).canonicalPath();
        // Opening for writing is enough to create the files. Both begin with "picture-", so the
        // four letters typed later match two entries.
        for (const char *name : { "picture-one.gif", "picture-two.gif" }) {
            QFile file(folder + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Form1->OpenDialog1.FileName.clear();
        Form1->OpenDialog1.InitialDir = folder;
        QVERIFY(activate(Form1));
        bool popupShown = false;
        ModalDriver driver;
        // Runs while the dialog is open. Each early return leaves popupShown false, so a dialog
        // without the expected parts cannot pass the test.
        driver.then([&](QWidget *modal) {
            // "fileNameEdit" and "listView" are object names inside Qt's own file dialog; a native
            // dialog would have no such children.
            auto *edit = modal->findChild<QLineEdit *>(u"fileNameEdit"_s);
            if (!edit)
                return;
            // Completions come once the dialog has read the folder, in a
            // thread of its own.
            auto *list = modal->findChild<QAbstractItemView *>(u"listView"_s);
            // Both files have to be listed under the folder shown before typing starts, or there
            // would be nothing to complete.
            if (!list
                || !QTest::qWaitFor(
                    [list] { return list->model()->rowCount(list->rootIndex()) >= 2; }, 10000))
                return;
            edit->setFocus();
            // The name is typed in two parts: "pict" has to bring up the popup, and the remainder
            // goes to the field while the popup may still be open, giving "picture-one.gif" in
            // full.
            QTest::keyClicks(edit, u"pict"_s);
            QAbstractItemView *popup = edit->completer() ? edit->completer()->popup() : nullptr;
            popupShown = popup && QTest::qWaitFor([popup] { return popup->isVisible(); }, 10000);
            QTest::keyClicks(edit, u"ure-one.gif"_s);
            // Return goes to the popup if one is open, as it would from a real keyboard.
            QTest::keyClick(
                QApplication::activePopupWidget() ? QApplication::activePopupWidget() : edit, Qt::Key_Return);
            // The popup may have used up the first Return for itself; a dialog that is still
            // visible then gets a second one in the field.
            if (modal->isVisible())
                QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(Form1->ui->FlatSpeedButton1, Qt::LeftButton);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(popupShown);
        QCOMPARE(Form1->ui->buttonup->FileName(), folder + u"/picture-one.gif"_s);
        QVERIFY(!QApplication::activePopupWidget());
        // Besides there being no active popup, the list of each completer in the dialog is looked
        // at directly, since a popup could stay on the screen without being the active one.
        for (QCompleter *completer : Form1->OpenDialog1.dialog()->findChildren<QCompleter *>())
            QVERIFY(!completer->popup()->isVisible());
    }

    void accessKeysOpenTheMenus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << u"File"_s;
        QTest::newRow("Alt+H") << int(Qt::Key_H) << u"Help"_s;
    }

    // The key is sent to a text field on purpose: the menu has to open, and the field's text must
    // stay as it was, so the letter was not typed as well.
    void accessKeysOpenTheMenus()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        QMenu *opened = menu == u"File" ? Form1->Archivo1 : Form1->Ayuda1;
        QVERIFY(activate(Form1));
        Form1->ui->imagename->setFocus();
        QTest::keyClick(Form1->ui->imagename, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(opened->isVisible());
        QCOMPARE(Form1->ui->imagename->text(), u"Hoverlux1"_s);
        // Every caption keeps its words and has an access key of its own.
        QSet<QChar> keys;
        // The access key is the character after "&", put in lower case so that "&S" and "&s" count
        // as the same key. "Ope&n Project…" contributes "n" and "Save Projec&t" contributes "t". A
        // separator without text has no mnemonic and would fail here, so neither menu can have
        // one.
        for (QAction *action : opened->actions()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!keys.contains(action->text().at(action->text().indexOf(u'&') + 1).toLower()),
                qPrintable(action->text()));
            keys.insert(action->text().at(action->text().indexOf(u'&') + 1).toLower());
        }
        // A menu left open would remain the active popup and receive the keys sent by press().
        opened->close();
    }

    // The line under each access key can be seen: it does not vanish into a
    // letter that reaches below the line, as the "j" of "Project" does.
    void accessKeysAreSeenUnderlined()
    {
        QList<QAction *> items = Form1->menuBar()->actions();
        items << Form1->Archivo1->actions() << Form1->Ayuda1->actions();
        QStringList hidden;
        for (QAction *item : std::as_const(items)) {
            const QString text = item->text();
            const qsizetype mark = text.indexOf(u'&');
            // Items without a usable access key are passed over: separators, texts with no "&",
            // and an "&" with no character after it.
            if (item->isSeparator() || mark < 0 || mark + 1 >= text.size())
                continue;
            const QString letter = text.mid(mark + 1, 1);
            QFont font = item->menu() ? Form1->menuBar()->font() : Form1->Archivo1->font();
            // Paints the one letter with a margin of 2 pixels on each side. It changes the font
            // captured from outside, so the underline is still set when the letter's width is
            // measured below; the width is that of the letter either way.
            const auto drawn = [&](bool underlined) {
                font.setUnderline(underlined);
                const QFontMetrics metrics(font);
                QImage image(
                    metrics.horizontalAdvance(letter) + 4, metrics.height() + 4, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(2, 2 + metrics.ascent(), letter);
                return image;
            };
            const QImage plain = drawn(false);
            const QImage underlined = drawn(true);
            int added = 0;
            // Counts the pixels that are dark with the underline and light without it. Parts of
            // the line that fall on the letter's own strokes are dark in both images and add
            // nothing.
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x)
                    added += qGray(underlined.pixel(x, y)) < 128 && qGray(plain.pixel(x, y)) >= 128;
            }
            // Most of the letter's width shows a line that was not there.
            if (added * 3 < QFontMetrics(font).horizontalAdvance(letter) * 2)
                hidden << text;
        }
        // Captions are gathered first and checked once, so a failure lists all the hidden ones
        // together.
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u", "_s)));
    }

    void commandsGiveTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Export") << u"export"_s;
        QTest::newRow("Save") << u"save"_s;
        QTest::newRow("Open picture") << u"open"_s;
        QTest::newRow("Open picture, cancelled") << u"open-cancelled"_s;
        QTest::newRow("message box") << u"message"_s;
    }

    // A command that disables the window for its dialogs, or shows a box,
    // leaves the window active again with the focus where it was.
    void commandsGiveTheKeyboardBack()
    {
        QFETCH(QString, command);
        const QString up = m_folder->filePath(u"up.png"_s);
        const QString down = m_folder->filePath(u"down.png"_s);
        QVERIFY(writePicture(up, { 48, 32 }, Qt::red) && writePicture(down, { 48, 32 }, Qt::green));
        Form1->ui->buttonup->setFileName(up);
        Form1->ui->buttondown->setFileName(down);
        Form1->ui->secondimagecheck->setChecked(true);
        QVERIFY(activate(Form1));
        Form1->ui->url->setFocus();
        ModalDriver driver;
        if (command == u"export") {
            // The folder has to exist before the dialog is told to choose it.
            QVERIFY(QDir(m_folder->path()).mkdir(u"export"_s));
            driver.then(ModalDriver::chooseFile(m_folder->filePath(u"export"_s)));
            Form1->Exportar1->trigger();
        } else if (command == u"save") {
            driver.then(ModalDriver::chooseFile(m_folder->filePath(u"saved.js"_s)));
            Form1->Guardar1->trigger();
        } else if (command == u"open") {
            driver.then(ModalDriver::chooseFile(m_folder->filePath(u"chosen.gif"_s)));
            Form1->OpenPrimary1->trigger();
        } else if (command == u"open-cancelled") {
            driver.then(ModalDriver::cancel());
            Form1->OpenPrimary1->trigger();
        } else {
            driver.then(ModalDriver::answer(QMessageBox::Ok));
            // The box is given the field as its parent here, not the form, so the focus must also
            // return when a control inside the window asks for the message.
            Hoverlux::showMessage(Form1->ui->url, u"Choose images first"_s);
        }
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(Form1->isEnabled());
        // The window has to be active before the focus can be read, hence this order. The cast
        // gives both sides of the comparison the same type.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(Form1));
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ui->url);
    }

    // "item" must equal the menu text exactly, with its "&" and the single "…" character. "Save
    // Project" is expected to open the dialog titled "Save Project As", because no project is in
    // play in this test.
    void projectItemsTakeDocumentShortcuts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Open Project")
            << u"Ope&n Project…"_s << QKeySequence(Qt::CTRL | Qt::Key_O) << u"Open Project"_s;
        QTest::newRow("Save Project, none in play")
            << u"Save Projec&t"_s << QKeySequence(Qt::CTRL | Qt::Key_S) << u"Save Project As"_s;
        QTest::newRow("Save Project As")
            << u"Save Project &As…"_s << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
            << u"Save Project As"_s;
    }

    // The keys of a document's File menu, pressed in a field, open the
    // item's dialog; the script's own "Save" keeps its place and no key.
    void projectItemsTakeDocumentShortcuts()
    {
        QFETCH(QString, item);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, dialog);
        QAction *found = nullptr;
        // The item is found by its caption; if the wording changes, "found" stays null and the
        // test stops at the check below.
        for (QAction *action : Form1->Archivo1->actions()) {
            if (action->text() == item)
                found = action;
        }
        QVERIFY(found);
        QCOMPARE(found->shortcut(), keys);
        // The script's "Save" stays first in the menu and must have no shortcut: Qt treats a key
        // shared by two active actions as ambiguous and triggers neither, so Ctrl+S has to belong
        // to the project item alone.
        QCOMPARE(Form1->Archivo1->actions().indexOf(Form1->Guardar1), 0);
        QVERIFY(Form1->Guardar1->shortcut().isEmpty());

        QVERIFY(activate(Form1));
        Form1->ui->url->setFocus();
        QString title;
        ModalDriver driver;
        driver.then(ModalDriver::inspect(
            [&](QWidget *modal) { title = modal->windowTitle(); }, ModalDriver::cancel()));
        // The sequence's first chord is split into what keyClick wants: Ctrl+Shift+S becomes the S
        // key with the Ctrl and Shift modifiers.
        QTest::keyClick(Form1->ui->url, Qt::Key(keys[0].key()), keys[0].keyboardModifiers());
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(title, dialog);
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ui->url);
    }

    // F10, then right along the bar to "Exit", then Return or Space ends the
    // program as a click does; Down and Up, the keys that open a menu, leave
    // it running with "Exit" still highlighted.
    void exitOnTheBarWorksFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0;
        QTest::newRow("Down runs nothing") << int(Qt::Key_Down) << 7;
        QTest::newRow("Up runs nothing") << int(Qt::Key_Up) << 7;
    }

    void exitOnTheBarWorksFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, exitCode);
        QVERIFY(activate(Form1));
        Form1->ui->imagename->setFocus();
        bool reached = false;
        // The keys are sent from inside exec(), because a request to quit has no effect while no
        // event loop is running. The zero timer fires once the loop has started.
        QTimer::singleShot(0, Form1, [&] {
            QTest::keyClick(Form1->ui->imagename, Qt::Key_F10);
            // "reached" stays true only if F10 lands on File and two steps to the right land on
            // "Exit", so a bar in another order fails even when the exit code is right.
            reached = Form1->menuBar()->activeAction() == Form1->Archivo1->menuAction();
            press(Qt::Key_Right);
            press(Qt::Key_Right);
            reached = reached && Form1->menuBar()->activeAction() == Form1->Salir1;
            press(Qt::Key(key));
            // Not ended: end the loop anyway.
            QTimer::singleShot(exitCode ? 300 : 2000, [] { QCoreApplication::exit(7); });
        });
        // For Return and Space the fallback waits 2000 ms, ample time for the program to end with
        // 0 first; if it does not, 7 is returned and the row fails. Down and Up are expected to
        // end nothing, so 300 ms is enough.
        QCOMPARE(QCoreApplication::exec(), exitCode);
        QVERIFY(reached);
        if (exitCode) {
            QCOMPARE(Form1->menuBar()->activeAction(), Form1->Salir1);
            // Leaves the menu bar, so that it no longer holds the keyboard when the test ends.
            QTest::keyClick(Form1->menuBar(), Qt::Key_Escape);
        }
    }

    void escapeClosesSecondaryWindowsKeepingChanges_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Settings") << u"settings"_s;
        QTest::newRow("Settings by Return on OK") << u"settings-ok"_s;
        QTest::newRow("Generate") << u"generate"_s;
        QTest::newRow("About") << u"about"_s;
    }

    // Opened from the keyboard, closed by Escape: the window is hidden, what
    // was changed in it stays, and the focus is back on the control that
    // opened it rather than on the window's first.
    void escapeClosesSecondaryWindowsKeepingChanges()
    {
        QFETCH(QString, window);
        QVERIFY(activate(Form1));
        TForm *dialog = nullptr;
        QWidget *opener = nullptr;
        // The prefix covers both settings rows, which differ only in how the window is closed.
        const bool settings = window.startsWith(u"settings");
        if (settings) {
            dialog = ImageAppeareance;
            opener = Form1->ui->FlatButton4;
        } else if (window == u"generate") {
            dialog = Form5;
            opener = Form1->ui->FlatButton1;
        } else {
            dialog = Form3;
            // About is opened through its menu action, which leaves the focus alone, so the
            // control to return to is simply the one focused beforehand.
            opener = Form1->ui->url;
        }
        opener->setFocus();
        if (window == u"about")
            Form1->Acercade1->trigger();
        else
            QTest::keyClick(opener, Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The main window is held back by being disabled while the other is open, so it must be
        // enabled again before it can take the focus.
        QVERIFY(!Form1->isEnabled());
        QVERIFY(activate(dialog));
        if (settings) {
            // One step up makes the border "1". The value is read again after closing, so Escape
            // must keep it just as OK does.
            ImageAppeareance->ui->BorderValue->setFocus();
            QTest::keyClick(ImageAppeareance->ui->BorderValue, Qt::Key_Up);
        }
        if (window == u"settings-ok") {
            ImageAppeareance->ui->FlatButton1->setFocus();
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_Escape);
        }
        // Not polled: the window must be hidden and the main one enabled by the time the key press
        // returns. Only the focus is given time to settle.
        QVERIFY(!dialog->isVisible());
        QVERIFY(Form1->isEnabled());
        if (settings)
            QCOMPARE(ImageAppeareance->ui->BorderValue->text(), u"1"_s);
        QTRY_COMPARE(QApplication::focusWidget(), opener);

        // Escape on the main window closes nothing.
        press(Qt::Key_Escape);
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->ui->imagename->text(), u"Hoverlux1"_s);
    }

    // Generate, Get code, then the code window's OK from the keyboard: the
    // focus comes back to Generate, not to the image name.
    void focusComesBackThroughTwoWindows()
    {
        QVERIFY(activate(Form1));
        Form1->ui->secondimagecheck->setChecked(true);
        Form1->ui->FlatButton1->setFocus();
        QTest::keyClick(Form1->ui->FlatButton1, Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        QVERIFY(activate(Form5));
        Form5->ui->FlatButton2->setFocus();
        QTest::keyClick(Form5->ui->FlatButton2, Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QVERIFY(activate(Form2));
        // One Escape in the code window has to clear the whole chain: Form2 and Form5 are both
        // hidden and Form1 is enabled when the key press returns.
        press(Qt::Key_Escape);
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form5->isVisible());
        QVERIFY(Form1->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ui->FlatButton1);
        // Types into whatever has the focus. Had it slipped to the image name, the "x" would show
        // up in that text.
        QTest::keyClicks(QApplication::focusWidget(), u"x"_s);
        QCOMPARE(Form1->ui->imagename->text(), u"Hoverlux1"_s);
    }

    void largeButtonsShowTheFocus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("button");
        QTest::newRow("Save, light") << false << u"FlatButton1"_s;
        QTest::newRow("Get code, light") << false << u"FlatButton2"_s;
        QTest::newRow("Save, dark") << true << u"FlatButton1"_s;
        QTest::newRow("Get code, dark") << true << u"FlatButton2"_s;
    }

    // The focused button differs from the unfocused one, and what differs
    // stands out from the button face.
    void largeButtonsShowTheFocus()
    {
        QFETCH(bool, dark);
        QFETCH(QString, button);
        // The palette belongs to the whole application, so the old one is kept to be put back for
        // the tests that follow. The dark one is set before Form5 opens.
        const QPalette before = QApplication::palette();
        if (dark)
            QApplication::setPalette(darkDesktopPalette());
        Form1->ui->FlatButton1->click();
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        QVERIFY(activate(Form5));
        auto *large = Form5->findChild<TFlatButton *>(button);
        // The focus is parked on a third button, so that the first picture shows the tested one
        // without it even if the window opened with it focused.
        Form5->ui->FlatButton3->setFocus();
        const QImage plain = large->grab().toImage();
        large->setFocus();
        QTRY_VERIFY(large->hasFocus());
        const QImage focused = large->grab().toImage();
        const QColor face = large->palette().color(QPalette::Button);
        int standingOut = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                const QColor now = focused.pixelColor(x, y);
                // A pixel has to pass both tests: a change too faint against the button face does
                // not count, nor does a caption that contrasts well but was there before.
                if (now != plain.pixelColor(x, y) && Hoverlux::contrastRatio(now, face) >= 3.0)
                    ++standingOut;
            }
        }
        // Put back before the last check, which leaves the function at once if it fails.
        QApplication::setPalette(before);
        // A dotted line around the button's inside, at least.
        QVERIFY2(standingOut >= large->width(), qPrintable(QString::number(standingOut)));
    }
};

// Supplies main() with a QApplication and runs the private slots, feeding each from the slot of
// the same name ending in "_data" where there is one. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
