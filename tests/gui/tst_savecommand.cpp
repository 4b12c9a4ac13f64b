// The save command, run from the Generate dialog and from File > Save.

#include "Application.h"
#include "ExampleCode.h"
#include "FileLbl.h"
#include "GuiTestBase.h"
#include "ModalDriver.h"
#include "OrdinaryFileRights.h"
#include "Unit1.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Windows.h"
#include "core/ProjectDocument.h"
#include "rules/ModernCode.h"

#include "ui_Unit1.h"
#include "ui_Unit5.h"
#include "ui_Unit6.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that must
// tell the two apart check for the file's existence separately.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Opening with WriteOnly truncates, so earlier content never mixes with the new. A short write
// counts as failure, and the file is closed when the local QFile goes out of scope on return.
bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The system's own text for an errno value, in the encoding of the locale. The expected wording is
// thus taken from the system at run time instead of being spelled out in the tests.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every file below a folder with its content, to see that nothing changed.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    // Hidden entries are listed too, so a temporary file left behind under a dotted name would
    // show up as a difference.
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            const auto inner = folderContents(entry.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                contents.insert(entry.fileName() + u'/' + it.key(), it.value());
            // A folder gets a key of its own, ending in a slash and with empty content. With a
            // "locked" folder holding one script the keys are "locked/" and
            // "locked/yourscript.js"; without the first, an empty folder that appeared or vanished
            // would go unnoticed.
            contents.insert(entry.fileName() + u'/', {});
        } else {
            contents.insert(entry.fileName(), readAll(entry.filePath()));
        }
    }
    return contents;
}

// Writes beyond a size fail with EFBIG for every user, root included.
class FileSizeLimit
{
    // A copy would restore the saved limit and signal handler a second time, at a moment nobody
    // expects.
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

public:
    // Only the soft limit is lowered. The hard limit keeps its saved value, so the destructor may
    // raise the soft one again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. Ignored, it lets the write call return with EFBIG,
        // which is the error the program has to report.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is lifted before the signal handler comes back. The other way round, a write in
    // between could still hit the limit and end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // False when setrlimit refused the new value; a test has to check it, since nothing would then
    // make the write fail.
    bool isActive() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class SaveCommandTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Lives as long as the test object, unlike m_folder, because the settings path set in the
    // constructor points into it for the whole run.
    QTemporaryDir m_home;

public:
    SaveCommandTest()
    {
        // The code style chosen goes to a settings file of this test's own,
        // so that the tests that run beside it keep the classic default.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
    }

private:
    // Valid only while m_folder is set, which is from prepareFixtures() to the reset in
    // releaseFixtures().
    QString path(const QString &name) const { return m_folder->filePath(name); }

    // What the saved file must hold for the settings of useTestPictures():
    // the script as shipped, CR LF, then the image objects, each line ending
    // in CR LF.
    static QByteArray expectedScriptFile()
    {
        QByteArray expected = readAll(QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js"));
        expected += "\r\n" + crlfLines(exampleImageObjects());
        return expected;
    }

    // expectedScriptFile() counts on exactly these two names, so a change here needs the same
    // change in the example image objects.
    static void useTestPictures()
    {
        Form1->ui->buttonup->setFileName(u"/home/user/pics/off.gif"_s);
        Form1->ui->buttondown->setFileName(u"/home/user/pics/on.gif"_s);
    }

    // Runs Save from the opener, "Generate dialog" or "main window", and
    // lets an error box that the handler left behind come up.
    static QWidget *runSave(const QString &opener)
    {
        // Callers queue their ModalDriver steps before calling this, since the dialogs come up
        // during the command and driver.finished() is checked as soon as it returns.
        QWidget *openerWindow = Form1;
        if (opener == u"main window") {
            Form1->Guardar1->trigger();
        } else {
            QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
            // A Generate dialog that never appears gives a null opener, which
            // verifyOpenerAfterwards() turns into a test failure.
            if (!QTest::qWaitForWindowExposed(Form5))
                return nullptr;
            QTest::mouseClick(Form5->ui->FlatButton1, Qt::LeftButton);
            openerWindow = Form5;
        }
        QCoreApplication::processEvents();
        return openerWindow;
    }

    static void addOpeners()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("Generate dialog") << u"Generate dialog"_s;
        QTest::newRow("main window") << u"main window"_s;
    }

    // The opener after the command: usable again, the Generate dialog still
    // open over the disabled main window.
    static void verifyOpenerAfterwards(QWidget *opener)
    {
        // A failed check here leaves only this helper, not the test that called it; the test is
        // still marked as failed. The null check comes first because the next lines use the
        // pointer.
        QVERIFY(opener);
        QVERIFY(opener->isEnabled());
        QVERIFY(opener->isVisible());
        // The main window must be enabled exactly when it was the opener. After a save from the
        // Generate dialog the comparison is with false, as that dialog is still modal over it.
        QCOMPARE(Form1->isEnabled(), opener == Form1);
    }

    void prepareFixtures() override
    {
        // Each call puts a new, empty folder in place, so tests can demand that a folder holds
        // nothing but the file they saved.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void prepareWindows() override { useTestPictures(); }

    // The order matters: path() needs m_folder, so the permissions are put back before the reset.
    // Without write permission on "locked", the file inside it could not be removed with the
    // temporary folder. Where a test made no such folder the call fails, and its result is ignored
    // on purpose.
    void releaseFixtures() override
    {
        // dialogAsksForTheFileOfTheStyle() switches to the modern style in one row; the classic
        // default is put back so that later tests do not depend on the order they run in.
        Hoverlux::ProjectDocument::rememberCodeStyle(Hoverlux::CodeStyle::Classic);
        QFile::setPermissions(path(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_folder.reset();
    }

private Q_SLOTS:
    void savesTheScriptByteForByte_data() { addOpeners(); }

    void savesTheScriptByteForByte()
    {
        QFETCH(QString, opener);
        const QString target = path(u"yourscript.js"_s);

        QString proposedName;
        QStringList filters;
        // Both flags start false and the strings empty, so if the modal window turns out not to be
        // a file dialog, the checks after runSave() fail instead of passing unseen.
        bool saveDialog = false;
        bool openersDisabled = false;
        ModalDriver driver;
        driver.then(ModalDriver::inspect(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                if (!dialog)
                    return;
                saveDialog = dialog->acceptMode() == QFileDialog::AcceptSave;
                filters = dialog->nameFilters();
                // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog
                // has no such child, and the proposed name would stay empty.
                if (auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s))
                    proposedName = edit->text();
                // Looked at while the save dialog is open. From the main window only Form1 has to
                // be disabled; from the Generate dialog, both Form1 and Form5.
                openersDisabled = !Form1->isEnabled() && (opener == u"main window" || !Form5->isEnabled());
            },
            ModalDriver::chooseFile(target)));
        QWidget *openerWindow = runSave(opener);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QVERIFY(saveDialog);
        QCOMPARE(proposedName, u"yourscript.js"_s);
        QCOMPARE(filters.size(), 1);
        QVERIFY2(filters.constFirst().contains(u"(*.js)"_s), qPrintable(filters.constFirst()));
        QVERIFY(openersDisabled);

        QCOMPARE(m_program->errors, QStringList());
        QCOMPARE(readAll(target), expectedScriptFile());
        // Listing hidden files as well shows that the save left just the script, with no temporary
        // file beside it.
        QCOMPARE(
            QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"yourscript.js"_s });
        verifyOpenerAfterwards(openerWindow);
    }

    void cancellingWritesNothing_data() { addOpeners(); }

    void cancellingWritesNothing()
    {
        QFETCH(QString, opener);
        ModalDriver driver;
        driver.then(ModalDriver::cancel());
        QWidget *openerWindow = runSave(opener);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(m_program->errors, QStringList());
        // Folders and hidden entries count too, so even a temporary file made before the cancel
        // would fail this.
        QVERIFY(QDir(m_folder->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        verifyOpenerAfterwards(openerWindow);
    }

    void dialogAsksForTheFileOfTheStyle_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("classic") << false << u"yourscript.js"_s << u"JavaScript files (*.js)"_s << u"js"_s
                                 << expectedScriptFile();
        // The modern row expects the stylesheet exactly as modernStylesheet() returns it, with
        // nothing appended, whereas the classic row expects the script followed by the image
        // objects.
        QTest::newRow("modern") << true << u"hoverlux.css"_s << u"Style sheets (*.css)"_s << u"css"_s
                                << Hoverlux::modernStylesheet();
    }

    // The dialog lists the files of the kind saved, and a name typed without
    // a suffix gets that kind's.
    void dialogAsksForTheFileOfTheStyle()
    {
        QFETCH(bool, modern);
        QFETCH(QString, proposedName);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, content);
        (modern ? Form1->ModernStyle1 : Form1->ClassicStyle1)->trigger();
        // What the modern code needs that the classic one does without.
        ImageAppeareance->ui->SetAltCheck->setChecked(true);
        ImageAppeareance->ui->AltTag->setText(u"Next page"_s);

        QString proposed;
        QStringList filters;
        QString defaultSuffix;
        ModalDriver driver;
        driver.then(ModalDriver::inspect(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                if (!dialog)
                    return;
                if (auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s))
                    proposed = edit->text();
                filters = dialog->nameFilters();
                defaultSuffix = dialog->defaultSuffix();
            },
            ModalDriver::chooseFile(path(u"rollover"_s))));
        // Only the Generate dialog is used here: the rows vary the code style, not the opener.
        runSave(u"Generate dialog"_s);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(proposed, proposedName);
        QCOMPARE(filters, QStringList { filter });
        QCOMPARE(defaultSuffix, suffix);
        // The name typed was "rollover". In the modern row the folder must hold "rollover.css"
        // alone, so a file saved without the suffix fails the test even if its content is right.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { u"rollover."_s + suffix });
        QCOMPARE(readAll(path(u"rollover."_s + suffix)), content);
    }

    void replacingIsConfirmedFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }

    void replacingIsConfirmedFirst()
    {
        QFETCH(bool, confirm);
        const QString target = path(u"yourscript.js"_s);
        // Content that no save would produce, so the final comparison tells plainly whether the
        // file was replaced.
        QVERIFY(writeFile(target, "earlier content"));

        QString question;
        ModalDriver driver;
        // Declined, the save dialog stays open for another name; cancel it.
        driver.then(ModalDriver::followedBy(ModalDriver::chooseFile(target), ModalDriver::cancel()))
            .then(ModalDriver::answer(confirm ? QMessageBox::Yes : QMessageBox::No, &question));
        QWidget *openerWindow = runSave(u"Generate dialog"_s);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        // The question has to name the file that is about to be replaced.
        QVERIFY2(question.contains(u"yourscript.js"_s), qPrintable(question));

        QCOMPARE(m_program->errors, QStringList());
        QCOMPARE(readAll(target), confirm ? expectedScriptFile() : QByteArray("earlier content"));
        verifyOpenerAfterwards(openerWindow);
    }

    void refusesWithoutImages_data() { addOpeners(); }

    void refusesWithoutImages()
    {
        QFETCH(QString, opener);
        // The two picture names set by useTestPictures() stay in place; clearing this box alone
        // has to bring the refusal.
        Form1->ui->secondimagecheck->setChecked(false);

        QString text;
        ModalDriver driver;
        driver.then(ModalDriver::answer(QMessageBox::Ok, &text));
        QWidget *openerWindow = runSave(opener);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(text, u"Choose images first"_s);
        // One modal window in all means that the refusal comes instead of the save dialog, not
        // before or after it.
        QCOMPARE(driver.seen().size(), 1);
        QVERIFY(QDir(m_folder->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        verifyOpenerAfterwards(openerWindow);
    }

    // Each row pairs a target with the errno its failure must give: ENOTDIR because a part of the
    // path is a plain file, EFBIG from the lowered size limit, EACCES from a folder without write
    // permission.
    void failedWriteIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("sizeLimit");
        QTest::addColumn<bool>("readOnlyFolder");

        QTest::newRow("folder is a file") << u"notafolder/yourscript.js"_s << ENOTDIR << false << false;
        QTest::newRow("disk refuses the bytes") << u"yourscript.js"_s << EFBIG << true << false;
        QTest::newRow("folder not writable") << u"locked/yourscript.js"_s << EACCES << false << true;
    }

    void failedWriteIsReportedAndChangesNothing()
    {
        QFETCH(QString, target);
        QFETCH(int, error);
        QFETCH(bool, sizeLimit);
        QFETCH(bool, readOnlyFolder);

        // The same files are laid out for every row, whichever target it uses, so one snapshot
        // serves to show that neither the target nor its neighbours changed.
        QVERIFY(writeFile(path(u"notafolder"_s), "a file, not a folder"));
        QVERIFY(writeFile(path(u"yourscript.js"_s), "earlier content"));
        QVERIFY(QDir(m_folder->path()).mkdir(u"locked"_s));
        QVERIFY(writeFile(path(u"locked/yourscript.js"_s), "earlier content"));
        // Done after the file inside is written, which would fail afterwards. Read and execute
        // rights stay, so the folder can still be listed and its file read for the two snapshots.
        QVERIFY(QFile::setPermissions(path(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner));
        const auto before = folderContents(m_folder->path());
        // The locked folder is locked for root too.
        std::optional<OrdinaryFileRights> ordinary;
        if (readOnlyFolder) {
            ordinary.emplace();
            // Proves that the folder really refuses new files under the present rights. If the
            // probe opened, the row would not test a failed write at all.
            QVERIFY(!QFile(path(u"locked/probe"_s)).open(QIODevice::WriteOnly));
        }

        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(path(target)));
        // Only an existing target brings the question about replacing. That is so for
        // "yourscript.js" and "locked/yourscript.js", but not for "notafolder/yourscript.js"; a
        // step queued for it there would never be used up.
        if (QFileInfo::exists(path(target)))
            driver.then(ModalDriver::answer(QMessageBox::Yes));
        {
            // The inner block keeps the limit to the save itself. It is lifted before the results
            // are read, so nothing the test does later is bound by it.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit) {
                // 64 bytes leave room for the 15 of "earlier content" but not for the generated
                // script, so the save fails for its size.
                limit.emplace(64);
                QVERIFY(limit->isActive());
            }
            runSave(u"Generate dialog"_s);
        }
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        const QStringList errors = takeErrors();
        QCOMPARE(errors.size(), 1);

        const QString &message = errors.constFirst();
        // The message must give both the full path of the target and the system's reason, so the
        // user can tell which file failed and why.
        QVERIFY2(message.contains(path(target)), qPrintable(message));
        QVERIFY2(message.contains(systemReason(error)), qPrintable(message));
        // Equal maps mean that the earlier content survived and that no partial or temporary file
        // was added.
        QCOMPARE(folderContents(m_folder->path()), before);
        QVERIFY(Form5->isEnabled());
    }

    void missingScriptIsReported()
    {
        const QString scriptFile = Form1->scriptFileName();
        // Removed before the command runs, and checked, since a script still in place would let
        // the save succeed.
        QVERIFY(QFile::remove(scriptFile));

        ModalDriver driver;
        // The dialog is still answered with a name: the missing script is reported after the
        // choice, not instead of the dialog.
        driver.then(ModalDriver::chooseFile(path(u"yourscript.js"_s)));
        runSave(u"main window"_s);
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        const QStringList errors = takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.constFirst().contains(u"rollover script"_s), qPrintable(errors.constFirst()));
        // The target must not be left behind, not even as an empty file.
        QVERIFY(!QFileInfo::exists(path(u"yourscript.js"_s)));
        QVERIFY(Form1->isEnabled());
    }
};

QTEST_MAIN(SaveCommandTest)
#include "tst_savecommand.moc"
