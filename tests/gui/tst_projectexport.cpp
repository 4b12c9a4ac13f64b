// The command line rebuilds from a project what File > Export… writes from
// the window, byte for byte, without any display.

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
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Maps each name to its bytes, one level deep. Folders get a trailing slash and no content, so an
// unexpected one still makes two maps differ. Hidden and system entries are included to catch
// temporary files or pipes left behind.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        contents.insert(entry.isDir() ? entry.fileName() + u'/' : entry.fileName(), entry.isDir() ? QByteArray() : readAll(entry.filePath()));
    return contents;
}

// Outcome of one run of the program; an exit code of -1 means that it did not start, did not end
// in time or crashed.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program as a build rule runs it: no display of any kind.
Run runHeadless(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the display or platform plugin that this test itself runs
    // with, and the run would prove nothing about working without one.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    // The arguments go over as a list, with no shell between, so folder names with spaces need no
    // quoting.
    process.start(QStringLiteral(HOVERLUX_BIN_DIR "/hoverlux"), arguments);
    // Also false if the program could not be started; the default Run then carries -1.
    if (!process.waitForFinished(60000))
        return {};
    // After a crash exitCode() has no meaning, so it is replaced by -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// Each file's inode and its modification and change times: what any rewrite changes.
QMap<QString, QList<qint64>> folderStamps(const QString &folder)
{
    QMap<QString, QList<qint64>> stamps;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        struct stat info {};
        // lstat looks at a link itself and not at what it leads to. A file put in place by
        // renaming gets another inode, and one rewritten in place gets a new change time even if
        // its modification time is set back.
        if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &info) == 0)
            stamps.insert(name,
                { qint64(info.st_ino), qint64(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                    qint64(info.st_ctim.tv_sec), info.st_ctim.tv_nsec });
    }
    return stamps;
}

} // namespace

// Builds a small tree for each test: a site folder that holds the project and its pictures folder,
// with press.png and a private file outside it. The same settings go in twice, through setWindow
// and through projectJson, and the two exports are compared.
class ProjectExportTest : public GuiTestBase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    QString path(const QString &name) const { return m_root->filePath(name); }

    void prepareFixtures() override
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(u"site/pictures"_s));
        // These two lie below the project's folder and can be named relative to it; press.png lies
        // above it and is named by its full path.
        QVERIFY(writePicture(path(u"site/pictures/off.png"_s), {48, 32}, Qt::red));
        QVERIFY(writePicture(path(u"site/pictures/over.png"_s), {48, 32}, Qt::green));
        QVERIFY(writePicture(path(u"press.png"_s), {48, 32}, Qt::blue));
        // Another user's shared project may name any file of this user's.
        writeFile(path(u"secret.txt"_s), "the user's secret\n");
        QVERIFY(QFile::setPermissions(path(u"secret.txt"_s), QFile::ReadOwner | QFile::WriteOwner));
        // A symbolic link with a picture's extension that leads to the private text file.
        QVERIFY(QFile::link(path(u"secret.txt"_s), path(u"site/link.gif"_s)));
    }

    void releaseFixtures() override { m_root.reset(); }

    // The project for these settings as one would write it by hand, pictures
    // relative to the project where they lie below it.
    QByteArray projectJson(const QString &name, bool onClick, bool linked) const
    {
        // Must say the same as setWindow, value for value, or the two exports differ for reasons
        // that lie in the test. The last key is one the program does not know and has to pass over
        // without an error.
        QJsonObject object {
            {"format"_L1, u"hoverlux-project"_s}, {"version"_L1, 1}, {"imageName"_L1, name},
            {"primaryPicture"_L1, u"pictures/off.png"_s}, {"secondaryPicture"_L1, u"pictures/over.png"_s},
            {"onClickPicture"_L1, path(u"press.png"_s)}, {"useSecondaryPicture"_L1, true},
            {"useOnClickPicture"_L1, onClick}, {"linkToUrl"_L1, linked}, {"url"_L1, u"https://example.org/?a=1&b=\"2\""_s},
            {"linkTarget"_L1, u"_blank"_s}, {"horizontalSpace"_L1, u"5"_s}, {"verticalSpace"_L1, u"-1"_s},
            {"border"_L1, u"2"_s}, {"alignment"_L1, u"Left"_s}, {"useAltText"_L1, true},
            {"altText"_L1, u"Grüne <Taste> & mehr"_s}, {"laterVersionsMayAdd"_L1, u"this"_s},
        };
        return QJsonDocument(object).toJson();
    }

    void setWindow(const QString &name, bool onClick, bool linked)
    {
        auto &ui = *Form1->ui;
        ui.imagename->setText(name);
        ui.buttonup->setFileName(path(u"site/pictures/off.png"_s));
        ui.buttondown->setFileName(path(u"site/pictures/over.png"_s));
        ui.buttonclick->setFileName(path(u"press.png"_s));
        // The first click turns the switch on; if it should be off, a second click turns it off
        // again, so its handler has run in both directions.
        QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        if (!onClick)
            QTest::mouseClick(ui.onclickimagecheck, Qt::LeftButton);
        // A switched-on on-click picture locks the link switch, and a disabled control ignores
        // clicks. On-click together with an unlinked picture can therefore not be set up this way,
        // and no row asks for it.
        if (ui.linktourl->isChecked() != linked)
            QTest::mouseClick(ui.linktourl, Qt::LeftButton);
        ui.url->setText(u"https://example.org/?a=1&b=\"2\""_s);
        ui.frameselect->setCurrentIndex(1);
        auto &appearance = *ImageAppeareance->ui;
        appearance.HSpaceValue->setText(u"5"_s);
        // One step down from the start gives the -1 that projectJson writes.
        QTest::mouseClick(appearance.VSpaceValue->downButton(), Qt::LeftButton);
        appearance.BorderValue->setText(u"2"_s);
        // Entry 4 is the Left of projectJson, as entry 1 of the target list above is its _blank.
        appearance.AlignmentValue->setCurrentIndex(4);
        QTest::mouseClick(appearance.SetAltCheck, Qt::LeftButton);
        appearance.AltTag->setText(u"Grüne <Taste> & mehr"_s);
    }

private Q_SLOTS:
    void commandLineExportIsTheWindowsExport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onClick");
        QTest::addColumn<bool>("linked");

        // The umlaut has to come out alike from both ways of exporting, in the page as well as in
        // the script.
        QTest::newRow("linked, secondary and on-click") << u"Knöpfchen"_s << true << true;
        QTest::newRow("unlinked, secondary") << u"plain_1"_s << false << false;
    }

    void commandLineExportIsTheWindowsExport()
    {
        QFETCH(QString, name);
        QFETCH(bool, onClick);
        QFETCH(bool, linked);

        setWindow(name, onClick, linked);
        const QString fromWindow = path(u"from window"_s);
        // The folder is made first, because the dialog's answer chooses an existing one.
        QVERIFY(QDir().mkpath(fromWindow));
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(fromWindow));
        Form1->Exportar1->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
        QCOMPARE(m_program->errors, QStringList());

        const QString project = path(u"site/button.hoverlux"_s);
        writeFile(project, projectJson(name, onClick, linked));
        // A folder that does not exist yet is made.
        const QString fromProject = path(u"out/from project"_s);
        const Run run = runHeadless({u"--export"_s, fromProject, project});
        // Compared before the exit code, so that a failure shows the program's own message.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const auto expected = folderContents(fromWindow);
        // Makes sure the window wrote something, as two empty folders would be equal too.
        QVERIFY(expected.contains(u"rollover.html"_s) && expected.contains(u"yourscript.js"_s));
        QCOMPARE(folderContents(fromProject), expected);

        // The code window's lines, as --print-code writes them.
        QTest::mouseClick(Form1->ui->FlatButton1, Qt::LeftButton);
        // The code window's memos are read only after this click in the window that comes between.
        QTest::mouseClick(Form5->ui->FlatButton2, Qt::LeftButton);
        // The lines of both memos, one after the other, are what the command line prints, with a
        // line end after the last one too.
        const QStringList lines = Form2->ui->FlatMemo1->lines() + Form2->ui->FlatMemo2->lines();
        QTest::mouseClick(Form2->ui->FlatButton1, Qt::LeftButton);
        const Run printed = runHeadless({u"--print-code"_s, project});
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(QString::fromUtf8(printed.out), lines.join(u'\n') + u'\n');
    }

    void commandLineExportOverAnUpToDateFolderTouchesNothing_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("without --force") << false;
        QTest::newRow("with --force") << true;
    }

    // A build rule run again: the folder already holds every file, so nothing is refused or written.
    void commandLineExportOverAnUpToDateFolderTouchesNothing()
    {
        QFETCH(bool, force);
        const QString project = path(u"site/button.hoverlux"_s);
        writeFile(project, projectJson(u"B"_s, true, true));
        const QString folder = path(u"up to date"_s);
        const Run first = runHeadless({ u"--export"_s, folder, project });
        QCOMPARE(first.exitCode, 0);
        const auto before = folderStamps(folder);
        // With the secondary and on-click pictures in use there are three pictures beside
        // rollover.html and yourscript.js.
        QCOMPARE(before.size(), 5);
        // File times advance in coarse steps; without the pause a rewrite could get the same time
        // as the first run's file.
        QTest::qWait(20);

        QStringList arguments { u"--export"_s, folder, project };
        if (force)
            arguments << u"--force"_s;
        const Run again = runHeadless(arguments);
        QCOMPARE(again.err, QByteArray());
        QCOMPARE(again.exitCode, 0);
        // Equal stamps mean more than equal contents: a file replaced by an identical copy would
        // fail here.
        QCOMPARE(folderStamps(folder), before);
    }

    // A link at FOLDER is followed only when it and its folder are the user's
    // own: another user could have planted it, or could change the folder.
    void linkAtTheFolderIsFollowedOnlyWhenAllOwn_data()
    {
        QTest::addColumn<QString>("owner"); // of another user: "link", "folder", or none
        QTest::newRow("the user's link to the user's folder") << QString();
        QTest::newRow("another user's link") << u"link"_s;
        QTest::newRow("a link to another user's folder") << u"folder"_s;
    }

    void linkAtTheFolderIsFollowedOnlyWhenAllOwn()
    {
        QFETCH(QString, owner);
        const QString project = path(u"site/button.hoverlux"_s);
        writeFile(project, projectJson(u"B"_s, false, true));
        const QString docs = path(u"docs"_s);
        const QString link = path(u"out"_s);
        QVERIFY(QDir().mkpath(docs));
        // An older script at the goal shows afterwards whether the export went through the link.
        writeFile(docs + u"/yourscript.js"_s, "the user's own script");
        QVERIFY(QFile::link(docs, link));
        const QByteArray changed = QFile::encodeName(owner == u"link" ? link : docs);
        // lchown changes the link itself instead of the folder it leads to. The first row needs no
        // change of owner and so runs for every user, while the others are skipped without root.
        if (!owner.isEmpty() && ::lchown(changed.constData(), 65534, 65534) != 0)
            QSKIP("Only root can give a file to another user");

        // With --force the script already there cannot be the reason for a refusal. As these rows
        // run as root, missing write permission cannot be it either.
        const Run run = runHeadless({u"--export"_s, link, project, u"--force"_s});
        if (owner.isEmpty()) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            // The script's names start with the image's name, so B gives Bup.
            QVERIFY(readAll(docs + u"/yourscript.js"_s).contains("Bup"));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 u"hoverlux: Cannot export into %1: it is a link to %2, and another user owns the link or that "
                 u"folder; name the folder itself\n"_s.arg(link, docs));
        // The old script is unchanged and no other file has come to lie beside it.
        QCOMPARE(folderContents(docs), (QMap<QString, QByteArray>{{u"yourscript.js"_s, "the user's own script"}}));
    }

    void commandLineRefusals_data()
    {
        QTest::addColumn<QString>("imageName");
        QTest::addColumn<QString>("secondaryPicture");
        QTest::addColumn<bool>("folderHoldsScript");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("said"); // empty: exit 0

        QTest::newRow("unnamed image") << QString() << u"pictures/over.png"_s << false << false
                                       << u"button.hoverlux: Name the image first"_s;
        // The on-click picture is a press.png from another folder. Both would be exported under
        // one name into the same folder, so one would overwrite the other.
        QTest::newRow("two pictures of one file name")
            << u"B"_s << u"press.png"_s << false << false << u"press.png"_s;
        QTest::newRow("missing picture") << u"B"_s << u"pictures/gone.png"_s << false << false << u"gone.png"_s;
        // {root} stands for the temporary folder, whose path the test puts in.
        QTest::newRow("link to a private file")
            << u"B"_s << u"link.gif"_s << false << false
            << u"link.gif cannot be used: it is a link to {root}/secret.txt"_s;
        // Seen from the site folder, ../secret.txt is the private file itself, reached this time
        // without a link.
        QTest::newRow("parent path to a file that is no picture")
            << u"B"_s << u"../secret.txt"_s << false << false
            << u"secret.txt cannot be used: it is not a GIF, JPEG or PNG picture"_s;
        QTest::newRow("pseudo file of the kernel")
            << u"B"_s << u"/proc/self/environ"_s << false << false
            << u"/proc/self/environ cannot be used: it is not a GIF, JPEG or PNG picture"_s;
        QTest::newRow("files already there") << u"B"_s << u"pictures/over.png"_s << true << false
                                             << u"already holds yourscript.js: add --force to replace it"_s;
        QTest::newRow("files already there, forced") << u"B"_s << u"pictures/over.png"_s << true << true << QString();
    }

    void commandLineRefusals()
    {
        QFETCH(QString, imageName);
        QFETCH(QString, secondaryPicture);
        QFETCH(bool, folderHoldsScript);
        QFETCH(bool, force);
        QFETCH(QString, said);
        said.replace(u"{root}"_s, m_root->path());

        // Starts from a complete project and replaces the single key a row is about, so no other
        // fault can cause the refusal. The on-click switch is on in every row.
        QJsonObject object = QJsonDocument::fromJson(projectJson(imageName, true, true)).object();
        object.insert("secondaryPicture"_L1, secondaryPicture);
        const QString project = path(u"site/button.hoverlux"_s);
        // Written before site/press.png below exists, which does no harm as the program runs only
        // later.
        writeFile(project, QJsonDocument(object).toJson());
        // Another picture of the on-click picture's file name.
        QVERIFY(writePicture(path(u"site/press.png"_s), {48, 32}, Qt::yellow));
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        if (folderHoldsScript)
            writeFile(folder + u"/yourscript.js"_s, "old");
        // Taken with the old script in place, so the comparison at the end covers both a file
        // replaced and one added.
        const auto before = folderContents(folder);

        QStringList arguments{u"--export"_s, folder, project};
        if (force)
            arguments << u"--force"_s;
        const Run run = runHeadless(arguments);
        if (said.isEmpty()) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            QVERIFY(readAll(folder + u"/yourscript.js"_s).contains("Bup"));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        // One line only, with the program's name in front, so that a build log shows who
        // complained.
        QVERIFY2(run.err.startsWith("hoverlux: ") && run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
        QVERIFY2(QString::fromUtf8(run.err).contains(said), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        // A refusal must come before the first write: even where just one picture is at fault,
        // neither the page nor the other pictures may be left in the folder.
        QCOMPARE(folderContents(folder), before);
    }
};

QTEST_MAIN(ProjectExportTest)
#include "tst_projectexport.moc"
