/*
 * Runs the SafeFile operations against real files in a temporary folder and checks both what they
 * report and what they leave on disk. QTest calls init() before each data row, so a row starts
 * with an empty output folder and a fresh source file; plant() can then put something under the
 * target name. Operations run inside a lambda whose FileError is caught and returned as a value,
 * so a test can inspect path, code and reason after the call. Failures are provoked with bad
 * sources, a cap on file sizes, a full disk and a folder without write permission. The checks then
 * look at names, inodes and contents, so that leftovers and silent rewrites show up as well as
 * wrong results.
 */
#include "SafeFile.h"

#include "PipeRescue.h"
#include "SmallDisk.h"
#include "WriterFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

// The failure an action ends with, or nullopt when it succeeds.
std::optional<FileError> fileErrorOf(const std::function<void()> &action)
{
    // Only FileError is turned into a value. An exception of another type passes through to QTest,
    // so it cannot be mistaken for an expected failure.
    try {
        action();
    } catch (const FileError &error) {
        return error;
    }
    return std::nullopt;
}

// Describes the name itself: lstat does not follow a link, so a link shows up as a link, not as
// the file it leads to. The S_ISREG and inode checks in the tests depend on this.
struct stat statOf(const QString &path)
{
    struct stat info {};
    // A missing name comes back with mode 0, for which S_ISREG and S_ISDIR are both false, so
    // callers need no separate error check.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

} // namespace

// What lies under a name before the operation: each row of the tables below
// makes one of these.
enum class Holder { Nothing, File, LinkToFile, DanglingLink, Folder, Pipe };
// Holder travels through QTest data columns, which store their values by metatype.
Q_DECLARE_METATYPE(Holder)

class TestSafeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void sameBytesFindsADifferenceAnywhere_data();
    void sameBytesFindsADifferenceAnywhere();

    void openRegularTakesOnlyRegularFiles_data();
    void openRegularTakesOnlyRegularFiles();

    void createExclusiveNeverTakesAnExistingName_data();
    void createExclusiveNeverTakesAnExistingName();

    void replacePutsANewFileUnderTheName_data();
    void replacePutsANewFileUnderTheName();
    void replaceGivesNewFilesTheirModeAndKeepsOldPermissions();

    void copyWithoutOverwriteLeavesWhatHoldsTheName_data();
    void copyWithoutOverwriteLeavesWhatHoldsTheName();

    void renameWithoutReplaceLeavesWhatHoldsTheName_data();
    void renameWithoutReplaceLeavesWhatHoldsTheName();

    void replaceIfDifferentKeepsOnlyAnIdenticalCopy_data();
    void replaceIfDifferentKeepsOnlyAnIdenticalCopy();

    void badSourcesAreRefusedWithoutATrace_data();
    void badSourcesAreRefusedWithoutATrace();

    void failurePartWayLeavesOldFileWholeAndNoPartialFile_data();
    void failurePartWayLeavesOldFileWholeAndNoPartialFile();
    void crashPartWayLeavesNoPartialFileUnderAVisibleName_data();
    void crashPartWayLeavesNoPartialFileUnderAVisibleName();
    void fullDiskLeavesOldFileWholeAndNoPartialFile_data();
    void fullDiskLeavesOldFileWholeAndNoPartialFile();
    void unwritableFolderNamesTheFileAndReason_data();
    void unwritableFolderNamesTheFileAndReason();

    void copiesReachEveryByte_data();
    void copiesReachEveryByte();

    void fileWriterKeepsTheFirstFailure();

private:
    // Puts the holder under m_target; a file there holds "EARLIER".
    void plant(Holder holder);
    // One of the writes onto m_target: replace (of bytes), copyWithoutOverwrite
    // or replaceIfDifferent (of m_source).
    void writeBy(const QString &operation, const QByteArray &bytes);
    // Fills m_source with 256 KiB of noise, returned, and puts an earlier
    // file under m_target when asked.
    QByteArray bigSource(bool earlierFile);
    // A row for each holder, for operations that only take a free name.
    static void holderRows();
    // The planted holder is as it was, and nothing was made where a link leads.
    void checkPlantedUntouched(Holder holder);

    // Owned through a pointer so that init() can swap in a new folder for each row; destroying the
    // old QTemporaryDir deletes its contents.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder; // where the operations write
    QString m_target; // the name they write
    QString m_victim; // where planted links lead, outside m_folder
    QString m_source; // a regular file to copy, outside m_folder
    // Set only by plant(Holder::Pipe), so a non-null pointer means that this row planted a pipe.
    // Declared after m_root and therefore destroyed before it, while the folder holding the pipe
    // still exists.
    std::unique_ptr<PipeRescue> m_pipe;
};

void TestSafeFile::init()
{
    // The pipe of the previous row lies in the previous folder, so it is let go before the next
    // line deletes that folder.
    m_pipe.reset();
    m_root = reachableFixtureFolder();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkdir(u"out"_s));
    // The output folder is kept apart from the source and the victim. A listing of m_folder then
    // shows just what was planted and what an operation made, including forgotten temporary files.
    m_folder = m_root->filePath(u"out"_s);
    m_target = m_folder + u"/copy.gif"_s;
    m_victim = m_root->filePath(u"victim.gif"_s);
    m_source = m_root->filePath(u"source.gif"_s);
    writeFile(m_source, "SOURCE");
}

// A failed QVERIFY in here returns from this function only: the test is marked as failed, but its
// body still runs on after the call.
void TestSafeFile::plant(Holder holder)
{
    switch (holder) {
    case Holder::Nothing:
        break;
    case Holder::File:
        writeFile(m_target, "EARLIER");
        break;
    case Holder::LinkToFile:
        writeFile(m_victim, "VICTIM");
        QVERIFY(QFile::link(m_victim, m_target));
        break;
    // The same link as above, but without the file it leads to. An operation that wrote through
    // the link would create m_victim, which the tests look for afterwards.
    case Holder::DanglingLink:
        QVERIFY(QFile::link(m_victim, m_target));
        break;
    case Holder::Folder:
        QVERIFY(QDir(m_folder).mkdir(u"copy.gif"_s));
        break;
    case Holder::Pipe:
        m_pipe = std::make_unique<PipeRescue>(m_target);
        QVERIFY(m_pipe->made());
        break;
    }
}

void TestSafeFile::checkPlantedUntouched(Holder holder)
{
    // Nothing and Folder have no check here. The copy and rename tests cover the folder themselves
    // by comparing inode and mode.
    if (holder == Holder::File)
        QCOMPARE(readAll(m_target), "EARLIER");
    // Read through the victim's own path, so the check also notices a write that went through the
    // link.
    if (holder == Holder::LinkToFile)
        QCOMPARE(readAll(m_victim), "VICTIM");
    if (holder == Holder::DanglingLink)
        QVERIFY(!QFile::exists(m_victim));
    if (m_pipe)
        QVERIFY2(!m_pipe->rescued(), "the pipe was opened and waited on");
}

void TestSafeFile::openRegularTakesOnlyRegularFiles_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QString>("path"); // empty: the planted name
    QTest::addColumn<QString>("reason");

    // An empty reason marks the rows where opening must succeed; the test branches on it after the
    // call.
    const QString fine;
    QTest::newRow("regular file") << Holder::File << QString() << fine;
    QTest::newRow("link to a regular file") << Holder::LinkToFile << QString() << fine;
    QTest::newRow("named pipe, refused without waiting for a writer")
        << Holder::Pipe << QString() << u"Is a named pipe (FIFO), not a regular file"_s;
    QTest::newRow("folder") << Holder::Folder << QString() << systemText(EISDIR);
    QTest::newRow("missing") << Holder::Nothing << QString() << systemText(ENOENT);
    // Links are followed when opening, so a link that leads nowhere fails like a missing file,
    // while a link to a regular file opens.
    QTest::newRow("dangling link") << Holder::DanglingLink << QString() << systemText(ENOENT);
    // This path is absolute and used as it stands, whereas "socket" in the next row is a keyword
    // that the test swaps for the path of a socket it creates.
    QTest::newRow("device") << Holder::Nothing << u"/dev/null"_s << u"Is a device, not a regular file"_s;
    QTest::newRow("socket") << Holder::Nothing << u"socket"_s << u"Is a socket, not a regular file"_s;
}

void TestSafeFile::openRegularTakesOnlyRegularFiles()
{
    QFETCH(Holder, holder);
    QFETCH(QString, path);
    QFETCH(QString, reason);

    plant(holder);
    int listener = -1;
    // A socket's path must fit in 108 bytes, which a checkout's may not.
    QTemporaryDir socketFolder(u"/tmp/hoverlux-socket-XXXXXX"_s);
    // path is the row's own copy and is overwritten with the real location here and below, so the
    // later comparisons with error->path() see the name that was actually opened.
    if (path == u"socket") {
        QVERIFY(socketFolder.isValid());
        path = socketFolder.filePath(u"sock"_s);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Strictly less, because one byte must remain for the terminating NUL. The address is
        // zeroed, so copying the name without its NUL still leaves it terminated.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // bind() is what creates the socket's name in the file system. Nobody connects to it, so
        // listen() is not needed.
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (path.isEmpty()) {
        path = m_target;
    }

    // A failed QCOMPARE inside the lambda returns from the lambda only, so the listener is still
    // closed below.
    const std::optional<FileError> error = fileErrorOf([&] {
        const FileHandle file = SafeFile::openRegular(path);
        char buffer[16] = {};
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        // If read() fails, got is -1, which QByteArray takes to mean "up to the NUL". The buffer
        // is zeroed, so the result is empty and the comparison fails, as it should.
        QCOMPARE(QByteArray(buffer, int(got)), holder == Holder::File ? "EARLIER" : "VICTIM");
        QCOMPARE(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0); // reads block again, as reads of files do
    });
    if (listener >= 0)
        ::close(listener);

    // Checked before the outcome, since a call that had to be rescued from the pipe may still end
    // in the expected error.
    if (m_pipe)
        QVERIFY2(!m_pipe->rescued(), "the pipe was opened and waited on");
    if (reason.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->path(), path);
    QCOMPARE(error->reason(), reason);
    QCOMPARE(error->message(), path + u": "_s + reason);
}

void TestSafeFile::createExclusiveNeverTakesAnExistingName_data()
{
    holderRows();
}

void TestSafeFile::createExclusiveNeverTakesAnExistingName()
{
    QFETCH(Holder, holder);
    plant(holder);

    const std::optional<FileError> error = fileErrorOf([&] {
        // Reached past this line only on the free name. For the other holders the throw comes
        // here, so nothing is written.
        const FileHandle file = SafeFile::createExclusive(m_target);
        SafeFile::writeAll(file, m_target, "NEW", 3);
    });

    if (holder == Holder::Nothing) {
        QVERIFY(!error);
        QCOMPARE(readAll(m_target), "NEW");
        // Only the permission bits are compared. No group or other access is expected, even though
        // no mode is passed.
        QCOMPARE(statOf(m_target).st_mode & 0777, mode_t(0600));
        return;
    }
    QVERIFY(error);
    // The name alone counts, not what it leads to: a dangling link is refused with EEXIST as well,
    // although no file can be reached through it.
    QCOMPARE(error->errorCode(), EEXIST);
    QCOMPARE(error->path(), m_target);
    checkPlantedUntouched(holder);
}

void TestSafeFile::replacePutsANewFileUnderTheName_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<int>("errorCode"); // 0: replaced

    QTest::newRow("free name") << Holder::Nothing << 0;
    QTest::newRow("existing file") << Holder::File << 0;
    QTest::newRow("link to a file: the link goes, the file stays") << Holder::LinkToFile << 0;
    QTest::newRow("dangling link: nothing is made where it leads") << Holder::DanglingLink << 0;
    QTest::newRow("named pipe: replaced, never opened") << Holder::Pipe << 0;
    // The one holder that is not replaced: the call must fail and the folder must still be there.
    QTest::newRow("folder") << Holder::Folder << EISDIR;
}

void TestSafeFile::replacePutsANewFileUnderTheName()
{
    QFETCH(Holder, holder);
    QFETCH(int, errorCode);
    plant(holder);

    const std::optional<FileError> error
        = fileErrorOf([&] { SafeFile::replace(m_target, "NEW CONTENT", SafeFile::Sync::ToDisk); });

    if (m_pipe)
        QVERIFY2(!m_pipe->rescued(), "the pipe was opened and waited on");
    if (errorCode == 0) {
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        // statOf does not follow links, so this holds only if the link or pipe itself gave way to
        // a regular file. Reading the content alone would also succeed through a surviving link.
        QVERIFY(S_ISREG(statOf(m_target).st_mode));
        QCOMPARE(readAll(m_target), "NEW CONTENT");
    } else {
        QVERIFY(error);
        QCOMPARE(error->path(), m_target);
        QCOMPARE(error->errorCode(), errorCode);
        QVERIFY(S_ISDIR(statOf(m_target).st_mode));
    }
    // Holds after success and after refusal alike: one name in the folder, so no temporary file
    // stayed behind.
    QCOMPARE(entries(m_folder), QStringList{u"copy.gif"_s});
    if (holder == Holder::LinkToFile)
        QCOMPARE(readAll(m_victim), "VICTIM");
    if (holder == Holder::DanglingLink)
        QVERIFY(!QFile::exists(m_victim));
}

void TestSafeFile::replaceGivesNewFilesTheirModeAndKeepsOldPermissions()
{
    // The umask belongs to the whole process, so it is fixed here to make the result independent
    // of the environment and restored after the second write. With 022, a requested 0666 becomes
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    SafeFile::replace(m_target, "FIRST", SafeFile::Sync::None, 0666);
    QCOMPARE(statOf(m_target).st_mode & 0777, mode_t(0644));

    // Gives the file 0640, which differs from the 0644 a new file would get. If the second replace
    // ignored the old permissions, the comparison below would show it.
    QVERIFY(QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    SafeFile::replace(m_target, "SECOND", SafeFile::Sync::None, 0666);
    ::umask(mask);

    QCOMPARE(statOf(m_target).st_mode & 0777, mode_t(0640));
    QCOMPARE(readAll(m_target), "SECOND");
}

void TestSafeFile::holderRows()
{
    // QTest accepts columns and rows only while a _data function is running, so this must be
    // called from one.
    QTest::addColumn<Holder>("holder");
    QTest::newRow("free name") << Holder::Nothing;
    QTest::newRow("existing file") << Holder::File;
    QTest::newRow("link to a file") << Holder::LinkToFile;
    QTest::newRow("dangling link") << Holder::DanglingLink;
    QTest::newRow("named pipe") << Holder::Pipe;
    QTest::newRow("folder") << Holder::Folder;
}

void TestSafeFile::copyWithoutOverwriteLeavesWhatHoldsTheName_data()
{
    holderRows();
}

void TestSafeFile::copyWithoutOverwriteLeavesWhatHoldsTheName()
{
    QFETCH(Holder, holder);
    plant(holder);
    // Taken after planting, so it describes the holder. On the free name it is all zeros, and it
    // is not used there because the copy succeeds.
    const struct stat before = statOf(m_target);

    const bool copied = SafeFile::copyWithoutOverwrite(m_source, m_target);

    QCOMPARE(copied, holder == Holder::Nothing);
    if (copied) {
        QCOMPARE(readAll(m_target), "SOURCE");
    } else {
        // Same inode and same mode mean that the very entry planted is still there. This works for
        // folders, pipes and links alike, without opening them.
        QCOMPARE(statOf(m_target).st_ino, before.st_ino);
        QCOMPARE(statOf(m_target).st_mode, before.st_mode);
    }
    checkPlantedUntouched(holder);
    QCOMPARE(entries(m_folder), QStringList{u"copy.gif"_s});
}

void TestSafeFile::renameWithoutReplaceLeavesWhatHoldsTheName_data()
{
    holderRows();
}

void TestSafeFile::renameWithoutReplaceLeavesWhatHoldsTheName()
{
    QFETCH(Holder, holder);
    plant(holder);
    const QString moving = m_folder + u"/.moving"_s;
    writeFile(moving, "NEW");
    const struct stat before = statOf(m_target);
    // Remembered so that the test can tell a move from a copy: after a rename the target has this
    // inode, while a copied file would have its own.
    const ino_t movingFile = statOf(moving).st_ino;

    const bool moved = SafeFile::renameWithoutReplace(moving, m_target);

    QCOMPARE(moved, holder == Holder::Nothing);
    if (moved) {
        QCOMPARE(statOf(m_target).st_ino, movingFile);
        QCOMPARE(readAll(m_target), "NEW");
        QCOMPARE(entries(m_folder), QStringList{u"copy.gif"_s});
    } else {
        QCOMPARE(statOf(m_target).st_ino, before.st_ino);
        QCOMPARE(statOf(m_target).st_mode, before.st_mode);
        // A refused rename must leave the moving file where it was, otherwise its content would be
        // lost.
        QCOMPARE(readAll(moving), "NEW");
    }
    checkPlantedUntouched(holder);

    // Nothing left to move: the failure names the destination.
    if (!moved)
        QVERIFY(QFile::remove(moving));
    // A false return is kept for a name already taken; a missing source is thrown as a FileError
    // instead. The destination is a free name here, so only the missing source can be the cause.
    const std::optional<FileError> error = fileErrorOf([&] { SafeFile::renameWithoutReplace(moving, m_folder + u"/other.gif"_s); });
    QVERIFY(error);
    QCOMPARE(error->path(), m_folder + u"/other.gif"_s);
    QCOMPARE(error->errorCode(), ENOENT);
}

void TestSafeFile::replaceIfDifferentKeepsOnlyAnIdenticalCopy_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QByteArray>("earlier"); // what a file under the name holds
    QTest::addColumn<int>("refresh");

    QTest::newRow("free name") << Holder::Nothing << QByteArray() << int(SafeFile::Refresh::Created);
    QTest::newRow("identical copy") << Holder::File << QByteArray("SOURCE") << int(SafeFile::Refresh::Unchanged);
    // "SAUCER" and "SOURCE" are both six bytes long, so this row passes only if the contents are
    // compared and not just the sizes.
    QTest::newRow("other content, same size") << Holder::File << QByteArray("SAUCER") << int(SafeFile::Refresh::Replaced);
    QTest::newRow("other size") << Holder::File << QByteArray("SOURCE AND MORE") << int(SafeFile::Refresh::Replaced);
    QTest::newRow("empty file") << Holder::File << QByteArray() << int(SafeFile::Refresh::Replaced);
    // Counts as Replaced although the bytes match, because what lies under the name is a link and
    // not a copy.
    QTest::newRow("link to an identical file: the link goes")
        << Holder::LinkToFile << QByteArray("SOURCE") << int(SafeFile::Refresh::Replaced);
    QTest::newRow("dangling link") << Holder::DanglingLink << QByteArray() << int(SafeFile::Refresh::Replaced);
    QTest::newRow("named pipe: replaced, never opened") << Holder::Pipe << QByteArray() << int(SafeFile::Refresh::Replaced);
}

void TestSafeFile::replaceIfDifferentKeepsOnlyAnIdenticalCopy()
{
    QFETCH(Holder, holder);
    QFETCH(QByteArray, earlier);
    QFETCH(int, refresh);

    plant(holder);
    // plant() has already written its fixed text, so the row's own content goes over it. This must
    // come before statOf below, or the recorded times would belong to the wrong content.
    if (holder == Holder::File)
        writeFile(m_target, earlier);
    if (holder == Holder::LinkToFile)
        writeFile(m_victim, earlier);
    const struct stat before = statOf(m_target);

    QCOMPARE(int(SafeFile::replaceIfDifferent(m_source, m_target)), refresh);

    QCOMPARE(readAll(m_target), "SOURCE");
    QVERIFY(S_ISREG(statOf(m_target).st_mode));
    if (refresh == int(SafeFile::Refresh::Unchanged)) {
        // The inode rules out a new file put in its place, and the modification time, down to
        // nanoseconds, rules out the same file being written again.
        QCOMPARE(statOf(m_target).st_ino, before.st_ino);
        QCOMPARE(statOf(m_target).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    if (holder == Holder::LinkToFile)
        QCOMPARE(readAll(m_victim), earlier);
    if (holder == Holder::DanglingLink)
        QVERIFY(!QFile::exists(m_victim));
    if (m_pipe)
        QVERIFY2(!m_pipe->rescued(), "the pipe was opened and waited on");
    QCOMPARE(entries(m_folder), QStringList{u"copy.gif"_s});

    // The copy chosen as its own source stays what it is.
    QCOMPARE(SafeFile::replaceIfDifferent(m_target, m_target), SafeFile::Refresh::Unchanged);
    QCOMPARE(readAll(m_target), "SOURCE");
}

void TestSafeFile::badSourcesAreRefusedWithoutATrace_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("source"); // "missing", "pipe", "folder"
    QTest::addColumn<QString>("reason");

    // Two operations times three kinds of source give six rows, each with the operation in its
    // name.
    for (const QString &operation : {u"copyWithoutOverwrite"_s, u"replaceIfDifferent"_s}) {
        QTest::addRow("%s, missing source", qPrintable(operation)) << operation << u"missing"_s << systemText(ENOENT);
        QTest::addRow("%s, named pipe", qPrintable(operation))
            << operation << u"pipe"_s << u"Is a named pipe (FIFO), not a regular file"_s;
        QTest::addRow("%s, folder", qPrintable(operation)) << operation << u"folder"_s << systemText(EISDIR);
    }
}

void TestSafeFile::badSourcesAreRefusedWithoutATrace()
{
    QFETCH(QString, operation);
    QFETCH(QString, source);
    QFETCH(QString, reason);

    // The bad source lies outside m_folder, so it does not appear in the listing that looks for
    // traces.
    const QString path = m_root->filePath(u"bad.gif"_s);
    // Filled only in the pipe row. Being local, it is gone before the next init() removes the
    // folder.
    std::optional<PipeRescue> pipe;
    if (source == u"pipe")
        QVERIFY(pipe.emplace(path).made());
    else if (source == u"folder")
        QVERIFY(QDir(m_root->path()).mkdir(u"bad.gif"_s));
    // A copy already there stays whole when the new source cannot be read.
    if (operation == u"replaceIfDifferent")
        writeFile(m_target, "EARLIER");

    const std::optional<FileError> error = fileErrorOf([&] {
        if (operation == u"copyWithoutOverwrite")
            SafeFile::copyWithoutOverwrite(path, m_target);
        else
            SafeFile::replaceIfDifferent(path, m_target);
    });

    QVERIFY(error);
    // The error names the source here, as that is what could not be read. Failures while writing
    // name the target instead.
    QCOMPARE(error->path(), path);
    QCOMPARE(error->reason(), reason);
    if (pipe)
        QVERIFY2(!pipe->rescued(), "the pipe was opened and waited on");
    if (operation == u"replaceIfDifferent") {
        QCOMPARE(entries(m_folder), QStringList{u"copy.gif"_s});
        QCOMPARE(readAll(m_target), "EARLIER");
    } else {
        // This operation was given a free name, so the folder must still be empty: not even an
        // empty copy may appear.
        QCOMPARE(entries(m_folder), QStringList());
    }
}

QByteArray TestSafeFile::bigSource(bool earlierFile)
{
    // Four times the 64 KiB cap used by the callers, so each write of it is certain to run into
    // the cap.
    const QByteArray big = randomBytes(256 * 1024);
    writeFile(m_source, big);
    if (earlierFile)
        writeFile(m_target, "EARLIER");
    return big;
}

void TestSafeFile::writeBy(const QString &operation, const QByteArray &bytes)
{
    // Only replace uses the bytes passed in; the other two read m_source, so callers pass the same
    // content that bigSource() stored there. A name that matches neither of the first two falls
    // through to replaceIfDifferent.
    if (operation == u"replace")
        SafeFile::replace(m_target, bytes, SafeFile::Sync::ToDisk);
    else if (operation == u"copyWithoutOverwrite")
        SafeFile::copyWithoutOverwrite(m_source, m_target);
    else
        SafeFile::replaceIfDifferent(m_source, m_target);
}

// A write that fails part way, through a cap on file sizes that holds for
// root too, for every operation that writes.
void TestSafeFile::failurePartWayLeavesOldFileWholeAndNoPartialFile_data()
{
    // Also supplies the rows of the crash and full-disk tests. copyWithoutOverwrite has only a
    // free-name row, since over an existing file it returns false and there is no write to fail.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("earlierFile");

    QTest::newRow("replace over a file") << u"replace"_s << true;
    QTest::newRow("replace on a free name") << u"replace"_s << false;
    QTest::newRow("copy without overwrite") << u"copyWithoutOverwrite"_s << false;
    QTest::newRow("replace if different, over a copy") << u"replaceIfDifferent"_s << true;
    QTest::newRow("replace if different, on a free name") << u"replaceIfDifferent"_s << false;
}

void TestSafeFile::failurePartWayLeavesOldFileWholeAndNoPartialFile()
{
    QFETCH(QString, operation);
    QFETCH(bool, earlierFile);

    const QByteArray big = bigSource(earlierFile);

    // Declared outside the block so that the error outlives the cap, which is lifted before the
    // checks below do file work of their own.
    std::optional<FileError> error;
    {
        FileSizeCap cap(64 * 1024);
        QVERIFY(cap.active());
        error = fileErrorOf([&] { writeBy(operation, big); });
    }

    QVERIFY(error);
    QCOMPARE(error->path(), m_target);
    // EFBIG shows that the cap itself stopped the write, not some unrelated failure.
    QCOMPARE(error->errorCode(), EFBIG);
    QCOMPARE(error->message(), m_target + u": "_s + systemText(EFBIG));
    QCOMPARE(entries(m_folder), earlierFile ? QStringList{u"copy.gif"_s} : QStringList());
    if (earlierFile)
        QCOMPARE(readAll(m_target), "EARLIER");
}

// The same writes killed part way (SIGXFSZ at the cap): what is left half
// written is hidden, and the name holds the earlier file or nothing.
void TestSafeFile::crashPartWayLeavesNoPartialFileUnderAVisibleName_data()
{
    // QTest looks for a data function named after the test, so sharing the rows takes this
    // forwarding call.
    failurePartWayLeavesOldFileWholeAndNoPartialFile_data();
}

void TestSafeFile::crashPartWayLeavesNoPartialFileUnderAVisibleName()
{
    QFETCH(QString, operation);
    QFETCH(bool, earlierFile);

    const QByteArray big = bigSource(earlierFile);

    QVERIFY2(killedPartWay(64 * 1024, [&] { writeBy(operation, big); }), "the write was not killed part way");

    QStringList visible = entries(m_folder);
    // A killed write has no chance to clean up, so names starting with a dot may remain and are
    // left out of the comparison.
    visible.removeIf([](const QString &name) { return name.startsWith(u'.'); });
    QCOMPARE(visible, earlierFile ? QStringList{u"copy.gif"_s} : QStringList());
    if (earlierFile)
        QCOMPARE(readAll(m_target), "EARLIER");
}

void TestSafeFile::fullDiskLeavesOldFileWholeAndNoPartialFile_data()
{
    failurePartWayLeavesOldFileWholeAndNoPartialFile_data();
}

void TestSafeFile::fullDiskLeavesOldFileWholeAndNoPartialFile()
{
    QFETCH(QString, operation);
    QFETCH(bool, earlierFile);

    // The target lives on this disk and not in m_folder, which is why the test picks the operation
    // itself: writeBy() would write to m_target.
    SmallDisk disk(256);
    if (!disk.mounted())
        QSKIP("Mounting a small tmpfs needs root");
    const QString target = disk.path(u"copy.gif"_s);
    const QByteArray big = randomBytes(64 * 1024);
    // The source stays outside the small disk, so filling that disk cannot get in the way of
    // reading it.
    writeFile(m_source, big);
    if (earlierFile)
        writeFile(target, "EARLIER");
    // Filled last, because the earlier file needs its own room first. After this the new content
    // has nowhere to go.
    QVERIFY(disk.fill(u"filler"_s));

    const std::optional<FileError> error = fileErrorOf([&] {
        if (operation == u"replace")
            SafeFile::replace(target, big, SafeFile::Sync::ToDisk);
        else if (operation == u"copyWithoutOverwrite")
            SafeFile::copyWithoutOverwrite(m_source, target);
        else
            SafeFile::replaceIfDifferent(m_source, target);
    });

    QVERIFY(error);
    QCOMPARE(error->message(), target + u": "_s + systemText(ENOSPC));
    // Listed in name order: copy.gif goes in front of filler when it exists. Any partial file
    // would be an extra entry.
    QStringList expected{u"filler"_s};
    if (earlierFile)
        expected.prepend(u"copy.gif"_s);
    QCOMPARE(entries(disk.path(QString())), expected);
    if (earlierFile)
        QCOMPARE(readAll(target), "EARLIER");
}

void TestSafeFile::unwritableFolderNamesTheFileAndReason_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("create exclusive") << u"createExclusive"_s;
    QTest::newRow("replace") << u"replace"_s;
    QTest::newRow("copy without overwrite") << u"copyWithoutOverwrite"_s;
    QTest::newRow("replace if different") << u"replaceIfDifferent"_s;
}

void TestSafeFile::unwritableFolderNamesTheFileAndReason()
{
    QFETCH(QString, operation);

    // Readable by the unprivileged child as well, but writable by nobody.
    QVERIFY(QFile::setPermissions(m_root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(m_source, QFile::ReadOwner | QFile::ReadOther));
    // Read and enter for owner and others, write for nobody. The source and the folders above stay
    // reachable, so the missing write permission is the only obstacle left.
    QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    // Root ignores permission bits, so the operation has to run without root rights for the folder
    // to refuse it.
    const std::optional<QString> message = failureAsOrdinaryUser([&] {
        if (operation == u"createExclusive")
            SafeFile::createExclusive(m_target);
        else if (operation == u"replace")
            SafeFile::replace(m_target, "NEW", SafeFile::Sync::None);
        else if (operation == u"copyWithoutOverwrite")
            SafeFile::copyWithoutOverwrite(m_source, m_target);
        else
            SafeFile::replaceIfDifferent(m_source, m_target);
    });
    // Put back before the skip below, which leaves the function. Without write permission,
    // anything left in the folder could not be deleted along with the temporary folder.
    QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!message)
        QSKIP("Running as root and unable to give up root rights for the permission check");

    // The copying operations must name the target too: their source is readable, and it is the new
    // file that cannot be made.
    QCOMPARE(*message, m_target + u": "_s + systemText(EACCES));
    QCOMPARE(entries(m_folder), QStringList());
}

void TestSafeFile::copiesReachEveryByte_data()
{
    QTest::addColumn<QString>("source"); // empty: a new file of `size` random bytes in the test's folder
    QTest::addColumn<QString>("folder"); // where that file is made; empty: the test's folder
    QTest::addColumn<int>("size");

    // 3 MiB plus 17 bytes, or 3145745: the odd tail would be missing from a copy that moved only
    // whole blocks.
    QTest::newRow("in the kernel") << QString() << QString() << 3 * 1024 * 1024 + 17;
    QTest::newRow("empty file") << QString() << QString() << 0;
    // Empty by its size; its bytes come from read() alone.
    QTest::newRow("pseudo file of the kernel") << u"/proc/version"_s << QString() << 0;
    QTest::newRow("from another file system") << QString() << u"/dev/shm"_s << 200 * 1024 + 3;
}

void TestSafeFile::copiesReachEveryByte()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(int, size);

    // Lives until the end of the test, since its destructor deletes the source that the copies
    // below still read.
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (source.isEmpty()) {
        if (!folder.isEmpty()) {
            elsewhere = temporaryFolderIn(folder);
            if (!elsewhere)
                QSKIP("No /dev/shm here");
            source = elsewhere->filePath(u"picture.gif"_s);
        } else {
            source = m_root->filePath(u"picture.gif"_s);
        }
        writeFile(source, randomBytes(size));
    }
    // Read back from the source and not kept from the random bytes, so that the same check serves
    // /proc/version, whose content the test does not choose.
    const QByteArray expected = readAll(source);
    QVERIFY(!expected.isEmpty() || size == 0);

    // Three ways to the same bytes: a plain copy to a free name, a refresh that creates, and a
    // refresh that replaces. "OLD" differs even from the empty source, so the last one is Replaced
    // in that row too.
    QVERIFY(SafeFile::copyWithoutOverwrite(source, m_folder + u"/a.gif"_s));
    QCOMPARE(SafeFile::replaceIfDifferent(source, m_folder + u"/b.gif"_s), SafeFile::Refresh::Created);
    writeFile(m_folder + u"/c.gif"_s, "OLD");
    QCOMPARE(SafeFile::replaceIfDifferent(source, m_folder + u"/c.gif"_s), SafeFile::Refresh::Replaced);

    for (const char16_t *name : {u"/a.gif", u"/b.gif", u"/c.gif"})
        QCOMPARE(readAll(m_folder + QString::fromUtf16(name)), expected);
}

void TestSafeFile::fileWriterKeepsTheFirstFailure()
{
    // The writer is given both the open file and its path; the path is what later appears in its
    // error text.
    SafeFile::FileWriter writer(SafeFile::createExclusive(m_target), m_target);
    QCOMPARE(writer.write("FIRST "), qint64(6));

    std::optional<FileError> error;
    {
        // Six bytes are already written, and eleven more would make 17 against a cap of 8. At most
        // two could still fit, and the call must report -1 for the whole piece, not a short count.
        FileSizeCap cap(8);
        QVERIFY(cap.active());
        QCOMPARE(writer.write("SECOND PART"), qint64(-1));
    }
    // The cap is gone by now, so this write could succeed by itself. It must still return -1,
    // because a file with a gap in the middle would otherwise look complete.
    QCOMPARE(writer.write("THIRD"), qint64(-1));
    QVERIFY(writer.failure());
    QCOMPARE(writer.errorString(), m_target + u": "_s + systemText(EFBIG));

    // write() reports failure by its return value, while finish() throws it. The code is still
    // EFBIG from the second write, not something caused by the third.
    error = fileErrorOf([&] { writer.finish(); });
    QVERIFY(error);
    QCOMPARE(error->errorCode(), EFBIG);
    QCOMPARE(error->path(), m_target);
}

void TestSafeFile::sameBytesFindsADifferenceAnywhere_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("changedAt"); // -1: the same bytes
    // The extra 5 bytes make 41943045, which does not divide evenly by four, so large / 4 rounds
    // down to offset 10485761.
    constexpr qsizetype large = 40 * 1024 * 1024 + 5; // compared in ranges side by side
    QTest::newRow("small, the same") << qsizetype(1000) << qsizetype(-1);
    QTest::newRow("small, the last byte") << qsizetype(1000) << qsizetype(999);
    QTest::newRow("large, the same") << large << qsizetype(-1);
    QTest::newRow("large, the first byte") << large << qsizetype(0);
    QTest::newRow("large, where two ranges meet") << large << large / 4;
    QTest::newRow("large, the last byte") << large << large - 1;
}

void TestSafeFile::sameBytesFindsADifferenceAnywhere()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, changedAt);
    QByteArray bytes = randomBytes(size);
    writeFile(m_folder + u"/a"_s, bytes);
    // Flipping the lowest bit guarantees a different byte whatever the random value was. It
    // happens after "a" is written and before "b", so from here on bytes matches "b", and matches
    // "a" only if nothing was changed.
    if (changedAt >= 0)
        bytes[changedAt] = char(bytes.at(changedAt) ^ 1);
    writeFile(m_folder + u"/b"_s, bytes);
    const FileHandle a = SafeFile::openRegular(m_folder + u"/a"_s);
    const FileHandle b = SafeFile::openRegular(m_folder + u"/b"_s);
    QCOMPARE(SafeFile::sameBytes(a, u"a"_s, b, u"b"_s), changedAt < 0);
    // The memory comparison is tried both ways: "b" must match in all rows, so a check that merely
    // reported differences everywhere would fail here.
    QCOMPARE(SafeFile::holdsBytes(b, u"b"_s, bytes), true);
    QCOMPARE(SafeFile::holdsBytes(a, u"a"_s, bytes), changedAt < 0);
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
