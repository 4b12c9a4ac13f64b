/*
 * Saves a rollover script through the same two steps as the Save command, reading and composing
 * the content and then writing it, and compares the bytes on disk with an expected copy. A fresh
 * temporary folder is built before a test runs, holding the source script and an empty site folder
 * to save into. The success cases compare whole files, byte for byte. The failure cases put a
 * short earlier text in place first, then check the error message, that the text survived and that
 * nothing else was left in the folder.
 */
#include "core/Exception.h"
#include "rules/ScriptWriter.h"

#include "ExampleCode.h"
#include "WriterFixtures.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

// A script of the real one's shape: CR LF between lines, none after the last.
const QByteArray script = QByteArrayLiteral("  function buttonup ( buttonname )\r\n  {\r\n  }");

// The script has no line end after its last line, so one CR LF is put in before the image objects.
// This constant is built from script, which therefore has to stay defined above it.
const QByteArray savedBytes = script + "\r\n" + crlfLines(exampleImageObjects());

// What the Save command does once it has a file name.
void writeSavedScript(const RolloverSettings &settings, const QString &scriptPath, const QString &fileName)
{
    // The script is read and the content composed before writeScriptFile is entered, so a missing
    // script ends the save before the target is touched.
    writeScriptFile(savedScriptContent(readRolloverScript(scriptPath, u"saved"_s), settings), fileName);
}

} // namespace

class TestScriptWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void savedFileIsScriptThenImageObjects();
    void existingFileIsReplacedWhole();
    void savingOntoALinkReplacesTheFileItLeadsTo();
    void namesBeyondAsciiLeadWithByteOrderMark();

    void missingScriptFailsClearly_data();
    void missingScriptFailsClearly();
    void unwritableFolderLeavesExistingFileUnchanged();
    void failedWriteLeavesExistingFileUnchanged();
    void folderThatIsAFileFails();

private:
    RolloverSettings settings() const;

    // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder and
    // what a test left in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_script; // the rollover script's temporary file
    QString m_folder; // where the user saves
    QString m_saved; // the file the user names
};

// Qt Test calls this before each test function and before each data row, so no test sees files or
// permissions left by another. The file named by m_saved is not created here: a test that needs an
// earlier version writes it itself.
void TestScriptWriter::init()
{
    m_root = reachableFixtureFolder();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkdir(u"site"_s));
    m_script = m_root->filePath(u"script.js"_s);
    m_folder = m_root->filePath(u"site"_s);
    m_saved = m_root->filePath(u"site/yourscript.js"_s);
    writeFile(m_script, script);
}

RolloverSettings TestScriptWriter::settings() const
{
    // The first path becomes upPath. Its folders do not reach the saved file: C:\pics\off.gif
    // appears there as off.gif, with the backslash taken as a separator although the tests run on
    // a Unix system.
    return exampleSettings(uR"(C:\pics\off.gif)"_s, u"/home/ann/pics/on.gif"_s, u"None"_s);
}

void TestScriptWriter::savedFileIsScriptThenImageObjects()
{
    writeSavedScript(settings(), m_script, m_saved);
    QCOMPARE(readAll(m_saved), savedBytes);
    // The folder listing shows that a save leaves no working file beside the result.
    QCOMPARE(entries(m_folder), QStringList { u"yourscript.js"_s });
}

void TestScriptWriter::existingFileIsReplacedWhole()
{
    // Any x remaining from the earlier content, for example after the end of the new text, makes
    // the comparison below fail.
    writeFile(m_saved, QByteArray(4000, 'x'));
    writeSavedScript(settings(), m_script, m_saved);
    QCOMPARE(readAll(m_saved), savedBytes);
    QCOMPARE(entries(m_folder), QStringList { u"yourscript.js"_s });
}

void TestScriptWriter::savingOntoALinkReplacesTheFileItLeadsTo()
{
    // A site that keeps its script elsewhere and links to it.
    QVERIFY(QDir(m_root->path()).mkdir(u"shared"_s));
    const QString shared = m_root->filePath(u"shared/rollover.js"_s);
    writeFile(shared, "EARLIER");
    QVERIFY(QFile::setPermissions(
        shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // A relative link is resolved from the folder that holds it, here site, so
    // ../shared/rollover.js leads to shared/rollover.js under the root.
    QVERIFY(QFile::link(u"../shared/rollover.js"_s, m_saved));

    writeSavedScript(settings(), m_script, m_saved);

    // Both halves matter: the link must still be a link, and the new bytes must be in the file it
    // leads to.
    QVERIFY(QFileInfo(m_saved).isSymLink());
    QCOMPARE(readAll(shared), savedBytes);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(shared).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644)); // the replaced file's permissions carry over
    QCOMPARE(entries(m_root->filePath(u"shared"_s)), QStringList { u"rollover.js"_s });
}

void TestScriptWriter::namesBeyondAsciiLeadWithByteOrderMark()
{
    // The local variable hides the member function of the same name, hence the call through this.
    RolloverSettings settings = this->settings();
    settings.upPath = u"/bilder/Grüße.png"_s;
    writeSavedScript(settings, m_script, m_saved);

    QByteArray expected = savedBytes;
    // In UTF-8 ü is C3 BC and ß is C3 9F. The literal is split after \x9F because a hex escape
    // takes in every hex digit that follows, and the e of the name is one.
    expected.replace("Hoverlux1up.src=\"off.gif\";",
        "Hoverlux1up.src=\"Gr\xC3\xBC\xC3\x9F"
        "e.png\";");
    QCOMPARE(readAll(m_saved), "\xEF\xBB\xBF" + expected);
}

void TestScriptWriter::missingScriptFailsClearly_data()
{
    QTest::addColumn<bool>("emptyName");
    QTest::newRow("stored script reports no file") << true;
    QTest::newRow("script file deleted") << false;
}

void TestScriptWriter::missingScriptFailsClearly()
{
    QFETCH(bool, emptyName);

    writeFile(m_saved, "EARLIER");
    // The script file is removed for both rows; they differ only in whether the save is given its
    // name or an empty one.
    QVERIFY(QFile::remove(m_script));
    const QString scriptPath = emptyName ? QString() : m_script;

    const QString message = failureMessage([&] { writeSavedScript(settings(), scriptPath, m_saved); });

    const QString expected = emptyName
        ? u"The rollover script cannot be saved: its temporary file is missing"_s
        : u"The rollover script cannot be saved: its temporary file %1 is missing"_s.arg(m_script);
    QCOMPARE(message, expected);
    QCOMPARE(readAll(m_saved), "EARLIER");
    QCOMPARE(entries(m_folder), QStringList { u"yourscript.js"_s });
}

void TestScriptWriter::unwritableFolderLeavesExistingFileUnchanged()
{
    writeFile(m_saved, "EARLIER");
    // Readable by the unprivileged child as well, but writable by nobody.
    QVERIFY(QFile::setPermissions(m_root->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(m_script, QFile::ReadOwner | QFile::ReadOther));
    // The file itself stays writable: only the folder stops a safe save.
    QVERIFY(QFile::setPermissions(
        m_saved, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    // Creating or renaming an entry needs write permission on the folder, not on the file, so
    // taking it away here blocks a save that goes through a second file.
    QVERIFY(QFile::setPermissions(
        m_folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const std::optional<QString> message
        = failureAsOrdinaryUser([&] { writeSavedScript(settings(), m_script, m_saved); });
    // Write permission comes back before any check can leave the function, since the temporary
    // folder could not be emptied without it.
    QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!message)
        QSKIP("Running as root and unable to give up root rights for the permission check");

    QCOMPARE(*message, u"Cannot save %1: %2"_s.arg(m_saved, systemText(EACCES)));
    QCOMPARE(readAll(m_saved), "EARLIER");
    QCOMPARE(entries(m_folder), QStringList { u"yourscript.js"_s });
}

void TestScriptWriter::failedWriteLeavesExistingFileUnchanged()
{
    writeFile(m_saved, "EARLIER");

    QString message;
    {
        // The first line of the script alone is 34 bytes, so the limit is passed whatever the
        // image objects add. The inner block ends the cap before the checks run.
        FileSizeCap cap(32); // smaller than what the save writes
        QVERIFY(cap.active());
        message = failureMessage([&] { writeSavedScript(settings(), m_script, m_saved); });
    }

    QCOMPARE(message, u"Cannot save %1: %2"_s.arg(m_saved, systemText(EFBIG)));
    QCOMPARE(readAll(m_saved), "EARLIER");
    QCOMPARE(entries(m_folder), QStringList { u"yourscript.js"_s });
}

void TestScriptWriter::folderThatIsAFileFails()
{
    const QString notAFolder = m_root->filePath(u"site/page.htm"_s);
    writeFile(notAFolder, "PAGE");
    const QString target = notAFolder + u"/yourscript.js"_s;

    const QString message = failureMessage([&] { writeSavedScript(settings(), m_script, target); });

    QVERIFY2(message.startsWith(u"Cannot save %1: "_s.arg(target)), qPrintable(message));
    // The reason after the prefix is the system's wording, so the test asks only that there is
    // one.
    QVERIFY2(message.size() > u"Cannot save %1: "_s.arg(target).size(), qPrintable(message));
    QCOMPARE(readAll(notAFolder), "PAGE");
}

QTEST_GUILESS_MAIN(TestScriptWriter)
#include "tst_scriptwriter.moc"
