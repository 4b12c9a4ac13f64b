// File > Export…: a folder with the saved script, the pictures and a page
// around the code window's lines.

#include "ExportWriter.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "PictureFiles.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "WriterFixtures.h"

#include "ui_Unit1.h"
#include "ui_Unit2.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every entry of a folder, with the content of its files; folders end in "/".
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // The map is sorted by name, so two snapshots compare directly, whatever order the folder was
    // read in.
    QMap<QString, QByteArray> contents;
    // Hidden and system entries are included so that temporary files left by an export show up in
    // a comparison.
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Folders are not entered: they count by name alone, so a change inside one does not show
        // here.
        if (entry.isDir())
            contents.insert(entry.fileName() + u'/', {});
        else
            contents.insert(entry.fileName(), readAll(entry.filePath()));
    }
    return contents;
}

// The inode and modification time of every entry: what a rewrite changes.
QMap<QString, std::pair<quint64, qint64>> folderStamps(const QString &folder)
{
    QMap<QString, std::pair<quint64, qint64>> stamps;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        struct stat info {};
        // lstat describes a link itself rather than the file it leads to. Seconds and nanoseconds
        // are joined into one number, so 2 s and 5 ns become 2000000005. An entry that cannot be
        // read is left out.
        if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &info) == 0)
            stamps.insert(name,
                { quint64(info.st_ino), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec });
    }
    return stamps;
}

// The lines of FlatMemo1 are the head and those of FlatMemo2 the body; the exported page must
// carry each in its own part.
struct CodeWindowLines
{
    QStringList head;
    QStringList body;
};

} // namespace

// Each test queues its answers on a ModalDriver, calls runExport, and then looks at three things:
// the errors the program reported, the pages it opened, and the files in the target folder. The
// pictures and the three buttons' file names are set up by the overrides below; a test that needs
// other settings changes them before the export.
class ExportTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_pictures;
    // The export's target is kept apart from the source pictures, so it starts empty and whatever
    // is found in it was put there by the test or the export.
    std::unique_ptr<QTemporaryDir> m_folder;

    QString picture(const QString &name) const { return m_pictures->filePath(name); }
    QString target(const QString &name) const { return m_folder->filePath(name); }

    // Runs File > Export… with the steps for the dialogs it opens.
    void runExport(ModalDriver &driver)
    {
        // The driver must have its steps by now, since the dialogs open while the action and the
        // events after it are handled.
        Form1->Exportar1->trigger();
        QCoreApplication::processEvents();
        // A failed check leaves only this helper: the test counts as failed, but its caller
        // carries on with the next line.
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // Form1 is disabled while a dialog is open over it, so it must be usable again once the
        // export is over.
        QVERIFY(Form1->isEnabled());
    }

    // The script as File > Save writes it for the same settings.
    QByteArray savedScript()
    {
        // A folder of its own keeps saved.js out of m_folder, where it would upset the lists of
        // exported files. It is deleted on return, after the content has been read.
        QTemporaryDir saveFolder;
        const QString saved = saveFolder.filePath(u"saved.js"_s);
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(saved));
        Form1->Guardar1->trigger();
        QCoreApplication::processEvents();
        // QVERIFY cannot be used in a function that returns a value. The reasons are returned in
        // place of the script, so the caller's comparison fails and shows them.
        if (!driver.finished())
            return "<save failed: " + (driver.problems() + m_program->errors).join(u'\n').toUtf8() + '>';
        return readAll(saved);
    }

    // What Get code shows for the same settings.
    static CodeWindowLines codeWindowLines()
    {
        // The code window is reached by a click on Form1 and then one on Form5, and its two memos
        // are read after both.
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        CodeWindowLines lines{Form2->ui->FlatMemo1->lines(), Form2->ui->FlatMemo2->lines()};
        QTest::mouseClick(Form2->ui->FlatButton1, Qt::LeftButton);
        return lines;
    }

    static void setMode(bool linked, bool secondary, bool onClick)
    {
        auto &ui = *Form1->ui;
        ui.secondimagecheck->setChecked(secondary);
        ui.onclickimagecheck->setChecked(onClick);
        // This box is looked at after the other two are set. While it is disabled it keeps its
        // state, and linked then has no effect.
        if (ui.linktourl->isEnabled())
            ui.linktourl->setChecked(linked);
    }

    void prepareFixtures() override
    {
        m_pictures = std::make_unique<QTemporaryDir>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pictures->isValid() && m_folder->isValid());
        // The pictures share a size but differ in colour, so one copied under another's name is
        // caught when the bytes are compared.
        QVERIFY(writePicture(picture(u"off.png"_s), {48, 32}, Qt::red));
        QVERIFY(writePicture(picture(u"over.png"_s), {48, 32}, Qt::green));
        QVERIFY(writePicture(picture(u"press.png"_s), {48, 32}, Qt::blue));
    }

    void prepareWindows() override
    {
        auto &ui = *Form1->ui;
        // All three buttons get a picture here, though an export takes only those whose boxes are
        // ticked. Tests that need another picture set it again afterwards.
        ui.buttonup->setFileName(picture(u"off.png"_s));
        ui.buttondown->setFileName(picture(u"over.png"_s));
        ui.buttonclick->setFileName(picture(u"press.png"_s));
    }

    void releaseFixtures() override
    {
        // Resetting the pointers deletes both folders with everything the test left in them.
        m_folder.reset();
        m_pictures.reset();
    }

private Q_SLOTS:

    void exportItemFollowsPreview()
    {
        QStringList items;
        // The ampersands that mark shortcut letters are removed before the comparison. A separator
        // would show up as an empty entry.
        for (const QAction *action : Form1->Archivo1->actions())
            items << QString(action->text()).remove(u'&');
        QCOMPARE(items,
            (QStringList{u"Save"_s, u"Preview"_s, u"Export\u2026"_s, u"Open primary picture\u2026"_s,
                u"Open secondary picture\u2026"_s, u"Open on-click picture\u2026"_s, u"Open Project\u2026"_s,
                u"Save Project"_s, u"Save Project As\u2026"_s, u"Recent Projects"_s, u"Exit"_s}));
        // The size of the client area is pinned too, so a change to the menu that altered the
        // window's layout would be noticed.
        QCOMPARE(Form1->client()->size(), QSize(371, 266));
    }

    void writesAFolderReadyToUpload_data()
    {
        // The last column names the pictures that must be copied: off.png in each row, over.png
        // with the secondary box and press.png with the on-click box.
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<bool>("onClick");
        QTest::addColumn<QStringList>("pictures");

        QTest::newRow("linked, secondary and on-click") << true << true << true
                                                        << QStringList{u"off.png"_s, u"over.png"_s, u"press.png"_s};
        QTest::newRow("linked, secondary") << true << true << false << QStringList{u"off.png"_s, u"over.png"_s};
        QTest::newRow("linked, on-click") << true << false << true << QStringList{u"off.png"_s, u"press.png"_s};
        QTest::newRow("unlinked, secondary") << false << true << false << QStringList{u"off.png"_s, u"over.png"_s};
    }

    void writesAFolderReadyToUpload()
    {
        QFETCH(bool, linked);
        QFETCH(bool, secondary);
        QFETCH(bool, onClick);
        QFETCH(QStringList, pictures);

        setMode(linked, secondary, onClick);
        // The umlauts, angle brackets and ampersand make the name and the alternate text depend on
        // correct encoding and escaping, both in the script and in the page.
        Form1->ui->imagename->setText(u"Knöpfchen"_s);
        auto &appearance = *ImageAppeareance->ui;
        appearance.BorderValue->setText(u"2"_s);
        appearance.HSpaceValue->setText(u"5"_s);
        appearance.SetAltCheck->setChecked(true);
        appearance.AltTag->setText(u"Grüne <Taste> & mehr"_s);

        // What Save writes for these settings, before any other dialog is answered.
        const QByteArray script = savedScript();
        // These are noted while the dialog is open and checked after the export, when the dialog
        // is gone and Form1 is enabled again.
        bool dialogOverDisabledOpener = false;
        QString dialogMode;
        ModalDriver driver;
        driver.then(ModalDriver::inspect(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                dialogOverDisabledOpener = dialog && !Form1->isEnabled();
                if (dialog && dialog->fileMode() == QFileDialog::Directory)
                    dialogMode = u"folder"_s;
            },
            ModalDriver::chooseFile(m_folder->path())));
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        QVERIFY(dialogOverDisabledOpener);
        QCOMPARE(dialogMode, u"folder"_s);

        // The whole list is compared, so an extra file fails the test as surely as a missing one.
        // With all boxes ticked it holds three pictures, the page and the script.
        QStringList expectedNames = pictures + QStringList{u"rollover.html"_s, u"yourscript.js"_s};
        expectedNames.sort();
        QCOMPARE(entries(m_folder->path()), expectedNames);
        // The page is opened exactly once, from the folder it was written to.
        QCOMPARE(m_program->opened, QStringList{target(u"rollover.html"_s)});

        QCOMPARE(readAll(target(u"yourscript.js"_s)), script);
        // The saved script is the template from the source tree behind a UTF-8 byte order mark,
        // followed by whatever the settings add.
        QVERIFY(script.startsWith(readAll(QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js")).prepend("\xEF\xBB\xBF")));
        for (const QString &name : pictures)
            QCOMPARE(readAll(target(name)), readAll(picture(name)));

        const CodeWindowLines code = codeWindowLines();
        // The head is a single line, which the check against the page's head further down relies
        // on when it takes the first line alone.
        QCOMPARE(code.head.size(), 1);
        const QString page = QString::fromUtf8(readAll(target(u"rollover.html"_s)));
        QVERIFY2(page.startsWith(u"<!DOCTYPE html>\r\n"_s), qPrintable(page));
        QVERIFY(page.contains(u"<meta charset=\"utf-8\">\r\n"_s));
        QVERIFY(page.contains(u"<title>Knöpfchen</title>\r\n"_s));
        // The tags on both sides are part of the text searched for, so nothing else can stand
        // between them and the code window's lines, and the line ends must be CR LF throughout.
        QVERIFY2(page.contains(u"</head>\r\n<body>\r\n"_s + code.body.join(u"\r\n"_s) + u"\r\n</body>\r\n</html>\r\n"_s),
                 qPrintable(page));
        QVERIFY(page.contains(code.head.constFirst() + u"\r\n</head>"_s));
        // With no lines at all, the check above would accept a page whose body has nothing in it.
        QVERIFY(!code.body.isEmpty());
        QVERIFY(page.endsWith(u"</html>\r\n"_s));
    }

    void refusesWithoutImages()
    {
        // With neither the secondary nor the on-click box ticked there is nothing for a rollover
        // to show.
        setMode(true, false, false);
        QString text;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &text));
        runExport(driver);
        QCOMPARE(text, u"Choose images first"_s);
        // The message is the only dialog, so the user is not asked for a folder first.
        QCOMPARE(driver.seen().size(), 1);
        QVERIFY(entries(m_folder->path()).isEmpty());
        QCOMPARE(m_program->opened, QStringList());
    }

    void cancellingWritesNothing()
    {
        ModalDriver driver;
        // Cancelling the folder dialog counts as a choice, not a failure: no error, no file and no
        // page opened.
        driver.then(ModalDriver::cancel());
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        QVERIFY(entries(m_folder->path()).isEmpty());
        QCOMPARE(m_program->opened, QStringList());
    }

    void typedFolderNotThereYetIsMade_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("one folder") << u"site"_s;
        // Neither level exists yet, so the export has to make site before it can make next inside
        // it.
        QTest::newRow("a folder in a folder") << u"site/next"_s;
    }

    void typedFolderNotThereYetIsMade()
    {
        QFETCH(QString, typed);
        const QString folder = target(typed);
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(folder));
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        // No mode is set here, so this is what the windows' starting settings export: the primary
        // and the secondary picture.
        QCOMPARE(entries(folder), (QStringList{u"off.png"_s, u"over.png"_s, u"rollover.html"_s, u"yourscript.js"_s}));
        QCOMPARE(m_program->opened, QStringList{folder + u"/rollover.html"_s});
    }

    void foldersMadeForAFailedExportGoAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("one folder") << u"site"_s;
        QTest::newRow("a folder in a folder") << u"site/next"_s;
    }

    void foldersMadeForAFailedExportGoAgain()
    {
        QFETCH(QString, typed);
        // The large picture is refused part way.
        QVERIFY(writeNoisePicture(picture(u"over.png"_s), {200, 200}));
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(target(typed)));
        {
            // The cap is 65536 bytes, which the noise picture exceeds. The block limits it to the
            // export, so the checks afterwards run without it.
            FileSizeCap cap(64 * 1024);
            QVERIFY(cap.active());
            runExport(driver);
        }
        const QStringList errors = takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.constFirst().contains(systemText(EFBIG)), qPrintable(errors.constFirst()));
        // An empty map means that site is gone as well as next, along with any hidden temporary
        // file.
        QCOMPARE(folderContents(m_folder->path()), (QMap<QString, QByteArray>()));
        QCOMPARE(m_program->opened, QStringList());
    }

    void folderThatCannotBeMadeIsRefusedWithTheReason()
    {
        // A plain file stands where a parent folder would have to be, so making plain/site fails
        // with ENOTDIR.
        writeFile(target(u"plain"_s), "a file, not a folder");
        QString text;
        ModalDriver driver;
        // The choice and the cancel belong to the same folder dialog, which is still there after
        // the refusal. The message box in between is a step of its own.
        driver.then(ModalDriver::followedBy(ModalDriver::chooseFile(target(u"plain/site"_s)), ModalDriver::cancel()))
            .then(ModalDriver::answer(QMessageBox::Ok, &text));
        runExport(driver);
        QCOMPARE(text, u"Cannot make the folder %1: %2"_s.arg(target(u"plain/site"_s), systemText(ENOTDIR)));
        QCOMPARE(entries(m_folder->path()), QStringList{u"plain"_s});
        QCOMPARE(m_program->opened, QStringList());
    }

    void existingFilesAreReplacedOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("declined") << false;
        QTest::newRow("allowed") << true;
    }

    void existingFilesAreReplacedOnlyWhenAllowed()
    {
        QFETCH(bool, allow);
        // Two of the four files to be exported are already there with other content, and mine.txt
        // is a file the export has no business with.
        writeFile(target(u"yourscript.js"_s), "earlier script");
        writeFile(target(u"over.png"_s), "earlier picture");
        writeFile(target(u"mine.txt"_s), "not the export's");
        const auto before = folderContents(m_folder->path());
        const QByteArray script = savedScript();

        QString question;
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(m_folder->path()))
            .then(ModalDriver::answer(allow ? QMessageBox::Yes : QMessageBox::No, &question));
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        // Two dialogs are expected, the folder choice and the question.
        QCOMPARE(driver.seen().size(), 2);
        // The question gives each file a line of its own, so names are matched as whole lines and
        // not as parts of other text.
        const QStringList listed = question.split(u'\n');
        QVERIFY2(listed.contains(u"yourscript.js"_s) && listed.contains(u"over.png"_s), qPrintable(question));
        // These two have nothing in their way, so the user is not asked about them.
        QVERIFY2(!listed.contains(u"off.png"_s) && !listed.contains(u"rollover.html"_s), qPrintable(question));

        if (!allow) {
            // No refuses the export as a whole: off.png and rollover.html are not written either,
            // though nothing stood in their place.
            QCOMPARE(folderContents(m_folder->path()), before);
            QCOMPARE(m_program->opened, QStringList());
            return;
        }
        QCOMPARE(readAll(target(u"over.png"_s)), readAll(picture(u"over.png"_s)));
        QCOMPARE(readAll(target(u"yourscript.js"_s)), script);
        QCOMPARE(readAll(target(u"mine.txt"_s)), QByteArray("not the export's"));
        QCOMPARE(entries(m_folder->path()),
                 (QStringList{u"mine.txt"_s, u"off.png"_s, u"over.png"_s, u"rollover.html"_s, u"yourscript.js"_s}));
    }

    void exportAgainAsksOnlyAboutWhatChanged_data()
    {
        QTest::addColumn<QString>("changed"); // the picture changed before the second export, if any
        QTest::newRow("nothing changed") << QString();
        QTest::newRow("one picture changed") << u"over.png"_s;
    }

    // Files that already hold what the export writes are neither asked about nor touched.
    void exportAgainAsksOnlyAboutWhatChanged()
    {
        QFETCH(QString, changed);
        // All boxes are ticked so that each kind of file takes part: three pictures, the script
        // and the page, the five counted below.
        setMode(true, true, true);
        {
            ModalDriver first;
            first.then(ModalDriver::chooseFile(m_folder->path()));
            runExport(first);
        }
        QCOMPARE(m_program->errors, QStringList());
        const auto before = folderStamps(m_folder->path());
        QCOMPARE(before.size(), 5);
        // The pause moves the clock on, so a file written again gets a new modification time even
        // if it should be given the same inode.
        QTest::qWait(20);
        if (!changed.isEmpty())
            QVERIFY(writePicture(picture(changed), { 48, 32 }, Qt::yellow));

        QString question;
        ModalDriver again;
        again.then(ModalDriver::chooseFile(m_folder->path()));
        // An answer is queued only when a question is due. Without a change the folder dialog must
        // be the one dialog seen.
        if (!changed.isEmpty())
            again.then(ModalDriver::answer(QMessageBox::Yes, &question));
        runExport(again);
        QCOMPARE(m_program->errors, QStringList());
        QCOMPARE(again.seen().size(), changed.isEmpty() ? 1 : 2);
        if (!changed.isEmpty())
            QVERIFY2(question.split(u'\n').contains(changed) && !question.contains(u"off.png"_s),
                qPrintable(question));
        const auto after = folderStamps(m_folder->path());
        QCOMPARE(after.keys(), before.keys());
        for (const QString &name : after.keys()) {
            // The changed picture must have a new stamp and the others their old one, which tells
            // a file left alone from one rewritten with the same bytes.
            if (name == changed)
                QVERIFY2(after.value(name) != before.value(name), qPrintable(name));
            else
                QVERIFY2(after.value(name) == before.value(name), qPrintable(name + u" was written again"_s));
        }
        QCOMPARE(readAll(target(u"over.png"_s)), readAll(picture(u"over.png"_s)));
        // The page is opened after both exports, even though its file was not touched by the
        // second.
        QCOMPARE(m_program->opened, (QStringList { target(u"rollover.html"_s), target(u"rollover.html"_s) }));
    }

    // While "Replace them?" is open, whoever owns the folder around the chosen
    // one swaps it for a link to another folder of the user's: Yes writes
    // nothing there, nor anywhere else, and says why.
    void folderSwappedWhileTheQuestionIsOpenIsNotWritten_data()
    {
        QTest::addColumn<bool>("link"); // else another folder put under the name
        QTest::newRow("swapped for a link") << true;
        QTest::newRow("swapped for another folder") << false;
    }

    void folderSwappedWhileTheQuestionIsOpenIsNotWritten()
    {
        QFETCH(bool, link);
        const QString chosen = target(u"shared/out"_s);
        const QString docs = target(u"docs"_s);
        QVERIFY(QDir().mkpath(chosen) && QDir().mkpath(docs));
        // The earlier script in the chosen folder is what makes the question appear, and with it
        // the moment for the swap.
        writeFile(chosen + u"/yourscript.js"_s, "earlier script");
        // These carry the names the export would write, so a write that followed the link would
        // show as changed content.
        writeFile(docs + u"/rollover.html"_s, "the user's own page");
        writeFile(docs + u"/yourscript.js"_s, "the user's own script");
        const auto docsBefore = folderContents(docs);
        const auto chosenBefore = folderContents(chosen);

        QString question;
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(chosen))
            .then(ModalDriver::inspect(
                [&](QWidget *) {
                    // This runs while the question is on screen and before Yes is given. The
                    // chosen folder moves to shared/moved with its content, and the link or a new
                    // folder takes over its path.
                    QVERIFY(QDir().rename(chosen, target(u"shared/moved"_s)));
                    if (link)
                        QVERIFY(QFile::link(docs, chosen));
                    else
                        QVERIFY(QDir().mkpath(chosen));
                },
                ModalDriver::answer(QMessageBox::Yes, &question)));
        runExport(driver);
        QVERIFY2(question.contains(u"yourscript.js"_s), qPrintable(question));
        const QStringList errors = takeErrors();
        // One message is expected and no second: the export stops before its first file.
        QCOMPARE(errors, QStringList{u"Cannot export into %1: it is no longer the folder that was chosen (it was "
                                     u"moved or replaced meanwhile); nothing was written"_s.arg(chosen)});
        QCOMPARE(folderContents(docs), docsBefore);
        QCOMPARE(folderContents(target(u"shared/moved"_s)), chosenBefore);
        // In the other row this path leads through the link to docs, which has been compared
        // already.
        if (!link)
            QVERIFY(folderContents(chosen).isEmpty());
        QCOMPARE(m_program->opened, QStringList());
    }

    void failurePartWayLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("error");

        // The first picture is written, then the large one is refused.
        QTest::newRow("disk refuses a picture") << u"over.png"_s << EFBIG;
        // Script and pictures are in place when the page finds a folder there.
        QTest::newRow("folder under the page's name") << u"rollover.html"_s << EISDIR;
    }

    void failurePartWayLeavesTheFolderAsItWas()
    {
        QFETCH(QString, failing);
        QFETCH(int, error);

        QVERIFY(writeNoisePicture(picture(u"over.png"_s), {200, 200}));
        // If the picture were no larger than the cap, the export would succeed and the row would
        // show nothing.
        QVERIFY(QFileInfo(picture(u"over.png"_s)).size() > 64 * 1024);
        // The earlier script gives the rollback something to restore, and it brings up the
        // question that Yes answers below.
        writeFile(target(u"yourscript.js"_s), "earlier script");
        // The error code also tells the rows apart: EISDIR puts a folder under the page's name,
        // EFBIG sets the cap.
        const bool folderInTheWay = error == EISDIR;
        if (folderInTheWay)
            QVERIFY(QDir(m_folder->path()).mkdir(failing));
        // Taken after the obstacle is made, so that folder, listed as "rollover.html/", must still
        // be there at the end.
        const auto before = folderContents(m_folder->path());

        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(m_folder->path())).then(ModalDriver::answer(QMessageBox::Yes));
        {
            // The cap exists only in the row that needs it. In the other row over.png has to be
            // copied whole for the export to get as far as the page.
            std::optional<FileSizeCap> cap;
            if (!folderInTheWay) {
                cap.emplace(64 * 1024);
                QVERIFY(cap->active());
            }
            runExport(driver);
        }
        const QStringList errors = takeErrors();
        QCOMPARE(errors.size(), 1);
        const QString &message = errors.constFirst();
        QVERIFY2(message.contains(target(failing)), qPrintable(message));
        QVERIFY2(message.contains(systemText(error)), qPrintable(message));
        // The earlier script must be back with its old bytes, and the files written before the
        // failure must be gone.
        QCOMPARE(folderContents(m_folder->path()), before);
        QCOMPARE(m_program->opened, QStringList());
    }

    // An export killed part way (here by the cap on file sizes, mid-picture)
    // is rolled back by the next one, which says so before its question.
    void interruptedExportIsFinishedAndToldFirst()
    {
        QVERIFY(writeNoisePicture(picture(u"over.png"_s), {200, 200}));
        writeFile(target(u"yourscript.js"_s), "earlier script");
        // The script comes first and is small enough to pass; the picture behind it hits the cap.
        // The script entry carries its content directly, the picture entry the path to copy from.
        const QList<Hoverlux::ExportFile> crashing{{u"yourscript.js"_s, "half-exported script", {}},
                                                  {u"over.png"_s, {}, picture(u"over.png"_s)}};
        QVERIFY2(killedPartWay(64 * 1024, [&] { Hoverlux::writeExport(crashing, m_folder->path()); }),
                 "the export was not killed part way");
        // More than the earlier script must be lying there, or there would be no interrupted
        // export for the next one to find.
        QVERIFY(entries(m_folder->path()).size() > 1);

        QString told;
        QString question;
        ModalDriver driver;
        // The order of the steps is part of the test: folder, then the notice about the rollback,
        // then the question about replacing.
        driver.then(ModalDriver::chooseFile(m_folder->path()))
            .then(ModalDriver::answer(QMessageBox::Ok, &told))
            .then(ModalDriver::answer(QMessageBox::Yes, &question));
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        QVERIFY2(told.contains(m_folder->path()) && told.contains(u"interrupted"_s) && told.contains(u"as it was"_s),
                 qPrintable(told));
        // The script is asked about because the rollback has put the earlier one back, and it
        // differs from the new one.
        QVERIFY2(question.split(u'\n').contains(u"yourscript.js"_s), qPrintable(question));
        QCOMPARE(entries(m_folder->path()),
                 (QStringList{u"off.png"_s, u"over.png"_s, u"rollover.html"_s, u"yourscript.js"_s}));
        // The picture that was cut off the first time is now complete, as no cap applies to this
        // export.
        QCOMPARE(readAll(target(u"over.png"_s)), readAll(picture(u"over.png"_s)));
    }

    void problemsFoundBeforeAskingForAFolder_data()
    {
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("onClick");
        QTest::addColumn<QString>("clickPath");
        QTest::addColumn<QString>("expected");

        // The two pictures come from different folders, but the export puts them side by side,
        // where one name can stand for only one of them.
        QTest::newRow("two pictures, one file name") << u"other/off.png"_s << false << QString()
                                                     << u"would both be exported as off.png"_s;
        QTest::newRow("picture is a folder") << u"over.png"_s << true << u"folder.png"_s
                                             << u"folder.png: "_s + systemText(EISDIR);
    }

    void problemsFoundBeforeAskingForAFolder()
    {
        QFETCH(QString, secondary);
        QFETCH(bool, onClick);
        QFETCH(QString, clickPath);
        QFETCH(QString, expected);

        // Both rows get the same extra folders and picture; the row's paths decide which of them
        // are used.
        QVERIFY(QDir(m_pictures->path()).mkpath(u"other"_s));
        QVERIFY(QDir(m_pictures->path()).mkpath(u"folder.png"_s));
        QVERIFY(writePicture(picture(u"other/off.png"_s), {48, 32}, Qt::cyan));
        auto &ui = *Form1->ui;
        ui.buttondown->setFileName(picture(secondary));
        // An empty path leaves the on-click button with press.png from the setup.
        if (!clickPath.isEmpty())
            ui.buttonclick->setFileName(picture(clickPath));
        setMode(true, true, onClick);

        // No steps are queued, and no dialog may be seen: the problem must be reported before the
        // user is asked for a folder.
        ModalDriver driver;
        runExport(driver);
        QCOMPARE(driver.seen(), QStringList());
        const QStringList errors = takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.constFirst().contains(expected), qPrintable(errors.constFirst()));
        QVERIFY(entries(m_folder->path()).isEmpty());
    }

    void missingScriptIsReportedAsAnExportFailure()
    {
        // The name has to be fetched while the file still exists, since it cannot be asked for
        // afterwards.
        const QString scriptFile = Form1->scriptFileName();
        QVERIFY(QFile::remove(scriptFile));

        ModalDriver driver;
        runExport(driver);
        QCOMPARE(driver.seen(), QStringList());
        // The stored script reports no name once its file is gone.
        QCOMPARE(takeErrors(), QStringList{u"The rollover script cannot be exported: its temporary file is missing"_s});
        QVERIFY(entries(m_folder->path()).isEmpty());
        QCOMPARE(m_program->opened, QStringList());
    }

    void onePictureChosenTwiceIsCopiedOnce()
    {
        // Both buttons name the very same file, which is no clash, unlike two files called off.png
        // in different folders. A single copy serves both.
        Form1->ui->buttondown->setFileName(picture(u"off.png"_s));
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(m_folder->path()));
        runExport(driver);
        QCOMPARE(m_program->errors, QStringList());
        QCOMPARE(entries(m_folder->path()), (QStringList{u"off.png"_s, u"rollover.html"_s, u"yourscript.js"_s}));
    }
};

// The macro supplies main with the application object and runs the private slots as tests. The moc
// file has to be included below because the class is declared in this source file and not in a
// header.
QTEST_MAIN(ExportTest)
#include "tst_export.moc"
