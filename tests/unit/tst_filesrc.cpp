/*
 * Checks how TFileSource stores a file's content inside component data and gives it back as a
 * temporary file when the data is loaded. Most tests build data with written() or
 * rollscriptData(), feed it to load(), and then compare the file named by FileName() with the
 * script read in initTestCase(). The name of a temporary file depends on the second of the clock
 * and a counter, so tests that predict names run their loading inside withinOneSecond(). Ownership
 * runs through all of it: a file made by loading goes with its component, while a file named by
 * the caller stays. cleanup() enforces this after each test by failing if a "~fs" file is left.
 */
#include "StreamBytes.h"
#include "core/Exception.h"
#include "core/FileSrc.h"
#include "core/FormData.h"
#include "core/TempFolder.h"

#include "SmallDisk.h"
#include "WriterFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString scriptPath = QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js");

// An unreadable file gives a marker instead of an empty array, so that a missing file cannot pass
// for an empty one in a comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes the component into memory through the same writer that stores whole components. An
// exception from the writer passes on to the caller, which storingMissingFileFailsWithName()
// relies on.
QByteArray written(QObject &component)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Hoverlux::writeComponentData(buffer, component);
    return buffer.data();
}

// The component data of `rollscript` with the given property frames.
QByteArray rollscriptData(const QByteArray &properties)
{
    // The properties stand between the header with class and object name and two closing zero
    // bytes, the same two that storesFileContentAsFileData() finds at the end of written data.
    return QByteArray("HXCD\x01", 5) + shortString("TFileSource") + shortString("rollscript") + properties
        + QByteArray(2, '\0');
}

// The length in front counts all of `data`, including a count the caller put at its head:
// fileDataFrame(le32(0)) holds a length of 4 and then the four bytes of the zero.
QByteArray fileDataFrame(const QByteArray &data)
{
    return shortString("FileData") + '\x0A' + le32(qint32(data.size())) + data;
}

// The object name matters beyond the header of the data: the message for a missing file begins
// with it.
std::unique_ptr<TFileSource> newRollscript()
{
    auto component = std::make_unique<TFileSource>();
    component->setObjectName(QStringLiteral("rollscript"));
    return component;
}

// An exception for bad data reaches the caller while the component lives on, so its state after a
// failure can be looked at.
void load(TFileSource &component, const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    Hoverlux::readComponentData(buffer, component);
}

// Returns bare names, so callers put the folder in front again. QDir::System makes the list
// include links whose target is gone, which QDir would otherwise leave out.
QStringList tempFiles()
{
    return QDir(Hoverlux::privateTempFolder())
        .entryList({ QStringLiteral("~fs*") }, QDir::Files | QDir::System | QDir::Hidden);
}

// Runs `step` until it started and ended in the same second of the clock, so
// that the names it made can be predicted; returns that second.
int withinOneSecond(const std::function<void()> &step)
{
    // `step` may run several times, so it has to drop what its previous round made. A round that
    // starts in second 5 and ends in second 6 is thrown away, as its files may carry either
    // number.
    for (;;) {
        const int before = QTime::currentTime().second();
        step();
        if (QTime::currentTime().second() == before)
            return before;
    }
}

// Second and counter follow each other without padding or a separator: second 7 with counter 0
// gives "~fs70.js", second 12 with counter 1 gives "~fs121.js".
QString tempName(int second, int counter, const QString &extension = QStringLiteral(".js"))
{
    return Hoverlux::privateTempFolder() + QStringLiteral("~fs%1%2").arg(second).arg(counter) + extension;
}

} // namespace

// Qt Test calls initTestCase() once, then the other slots in the order of declaration, with
// cleanup() after each data row. A slot whose name ends in _data fills the table for the slot
// named before that ending.
class TestFileSource : public QObject
{
    Q_OBJECT

private:
    // The expected content in the comparisons, read once from the source tree before the first
    // test.
    QByteArray m_script;

    // The component made here just points to the script in the source tree, so building the data
    // leaves no temporary file behind to disturb the counters.
    QByteArray storedScript()
    {
        auto component = newRollscript();
        component->setFileName(scriptPath);
        component->setStore(true);
        return written(*component);
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void storesFileContentAsFileData();
    void storesNameInsteadWhileStoreIsOff();
    void readingCreatesOwnedTempFileWithTheBytes();
    void componentsLoadingInOneSecondGetCounters0And1();
    void takenNamesAreSkippedNotOpened();
    void fileNameWriteTakesExtension_data();
    void fileNameWriteTakesExtension();
    void fileNameReadsEmptyWithoutAFile();
    void writingFileNameReleasesOwnedFile();
    void writingTheSameFileNameKeepsTheFile();
    void destructionLeavesCallersFile();
    void emptyFileDataGivesEmptyFile();
    void compressForcesStore();
    void compressedContentRoundTrips();
    void readErrors_data();
    void readErrors();
    void storingMissingFileFailsWithName();
    void writeErrorIsReported();
    void staleTempFilesOfEndedRunsAreRemoved();
    void failedTempFileWriteNamesFileAndReason_data();
    void failedTempFileWriteNamesFileAndReason();
};

void TestFileSource::initTestCase()
{
    m_script = fileBytes(scriptPath);
    // The tests below spell out 445 and the 449 derived from it. A changed script therefore stops
    // the run here, with a clear cause, instead of failing in the middle of a frame.
    QCOMPARE(m_script.size(), 445);
}

void TestFileSource::cleanup()
{
    // Every component of a test is gone by now, and with it its file. What a
    // failed test left is removed so that it does not fail the next ones.
    const QStringList left = tempFiles();
    for (const QString &name : left)
        QFile::remove(Hoverlux::privateTempFolder() + name);
    // The list was taken before the removal, so the test that left a file still fails here and the
    // message shows its name.
    QCOMPARE(left, QStringList());
}

void TestFileSource::storesFileContentAsFileData()
{
    const QByteArray data = storedScript();

    // The literal is split because F is a hexadecimal digit: written in one piece, "\x08F" would
    // be read as a single escape and swallow the first letter of the name.
    const QByteArray frame("\x08"
                           "FileData"
                           "\x0A");
    const qsizetype at = data.indexOf(frame);
    // Not merely found: the header stands in front of the property, so position 0 would be wrong
    // too.
    QVERIFY(at > 0);
    // Two lengths follow each other. The outer one covers the whole value, 4 bytes of count plus
    // 445 bytes of script, which makes 449; the inner one counts the script alone.
    QCOMPARE(data.mid(at + frame.size(), 4), le32(449));
    QCOMPARE(data.mid(at + frame.size() + 4, 4), le32(445));
    QCOMPARE(data.mid(at + frame.size() + 8, 445), m_script);
    // The extra property closes the component; the stream ends after it.
    QCOMPARE(data.mid(at + frame.size() + 8 + 445), QByteArray(2, '\0'));
    QVERIFY(!data.contains("FileName"));

    auto component = newRollscript();
    component->setFileName(scriptPath);
    component->setStore(true);
    QBuffer plain;
    // WriteFileData() alone gives the value without the property name, the tag and the outer
    // length, so the output starts with 445.
    plain.open(QIODevice::WriteOnly);
    component->WriteFileData(plain);
    QCOMPARE(plain.data(), le32(445) + m_script);
}

void TestFileSource::storesNameInsteadWhileStoreIsOff()
{
    auto component = newRollscript();
    component->setFileName(scriptPath);
    const QByteArray data = written(*component);
    const QByteArray path = scriptPath.toUtf8();
    // The length counts the bytes of the UTF-8 form, not the characters of the path, so it is
    // taken after the conversion.
    QVERIFY(data.contains(shortString("FileName") + '\x06' + le32(qint32(path.size())) + path));
    QVERIFY(!data.contains("FileData"));

    auto loaded = newRollscript();
    load(*loaded, data);
    QCOMPARE(loaded->FileName(), scriptPath);
    QVERIFY(!loaded->OwnsFile());
    QCOMPARE(tempFiles(), QStringList());
}

void TestFileSource::readingCreatesOwnedTempFileWithTheBytes()
{
    const QByteArray data = storedScript();
    std::unique_ptr<TFileSource> loaded;
    // In a repeated round the assignment destroys the component of the round before, and with it
    // its file, before load() looks for a name.
    const int second = withinOneSecond([&] {
        loaded = newRollscript();
        load(*loaded, data);
    });

    const QString expected = tempName(second, 0);
    QCOMPARE(loaded->FileName(), expected);
    QVERIFY(loaded->OwnsFile());
    QCOMPARE(fileBytes(expected), m_script);
    QCOMPARE(loaded->Extension(), QStringLiteral(".js"));
    QVERIFY(loaded->Store());
    QVERIFY(!loaded->Compress());

    loaded.reset();
    QVERIFY(!QFileInfo::exists(expected));
}

namespace {

// Dates a file back, as if made a minute ago.
void age(const QString &path)
{
    // Sets both the access and the modification time to 60 seconds ago, so that the clean-up can
    // be tested without waiting.
    const timespec times[2] = { { ::time(nullptr) - 60, 0 }, { ::time(nullptr) - 60, 0 } };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

void TestFileSource::staleTempFilesOfEndedRunsAreRemoved()
{
    const QByteArray data = storedScript();
    // A run that ended without its clean-up, as a crash ends it.
    int channel[2];
    // The child picks the name of its file, which depends on the clock, so it has to tell the
    // parent through a pipe.
    QCOMPARE(::pipe(channel), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // No test macros in the child: a failing one would return into the test loop and run the
        // remaining tests twice. _exit() ends the process without running destructors, so the
        // component's file stays behind as after a crash.
        auto component = newRollscript();
        load(*component, data);
        const QByteArray name = QFile::encodeName(component->FileName());
        const bool sent = ::write(channel[1], name.constData(), size_t(name.size())) == name.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its own writing end by now. If the child ends without writing, the
    // read returns 0 instead of waiting for ever, and the check of `got` fails.
    char buffer[4096];
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    ::close(channel[0]);
    int status = 0;
    // Waiting here makes sure the child is gone before the clean-up runs, so its file belongs to
    // an ended process.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0 && got > 0);
    const QString crashed = QFile::decodeName(QByteArray(buffer, got));
    QVERIFY(QFileInfo::exists(crashed));
    age(crashed);

    // This run's own file, held for as long as the component lives.
    auto live = newRollscript();
    load(*live, data);
    // Made as old as the crashed run's file, so that its age cannot be what saves it.
    age(live->FileName());
    // A crashed run's file of a moment ago, perhaps a starting run's, waits.
    const QString recent = Hoverlux::privateTempFolder() + QStringLiteral("~fs99.js");
    writeFile(recent, "recent");
    // Not a "~fs" file, and a folder under such a name: left alone.
    const QString other = Hoverlux::privateTempFolder() + QStringLiteral("~fsx.js");
    writeFile(other, "other");
    age(other);
    const QString folder = Hoverlux::privateTempFolder() + QStringLiteral("~fs98.js");
    QVERIFY(QDir().mkpath(folder));
    age(folder);

    // Five entries with "~fs" names are there, and the count says that one was removed: the old
    // file of the ended child.
    QCOMPARE(TFileSource::removeStaleTempFiles(), 1);
    QVERIFY(!QFileInfo::exists(crashed));
    QCOMPARE(fileBytes(live->FileName()), m_script);
    QVERIFY(QFileInfo::exists(recent));
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QFileInfo(folder).isDir());

    // These must go by hand. tempFiles() matches "~fs*" and would have cleanup() fail over the two
    // files, while the folder is not in its list of files and would stay unnoticed.
    QVERIFY(QFile::remove(recent));
    QVERIFY(QFile::remove(other));
    QVERIFY(QDir().rmdir(folder));
}

void TestFileSource::componentsLoadingInOneSecondGetCounters0And1()
{
    const QByteArray data = storedScript();
    std::unique_ptr<TFileSource> first;
    std::unique_ptr<TFileSource> second;
    const int at = withinOneSecond([&] {
        // Both go before anything is loaded. If the previous round ran from second 5 into 6, its
        // file "~fs60.js" could still be there and push the first component of this round to
        // counter 1.
        first.reset();
        second.reset();
        first = newRollscript();
        second = newRollscript();
        load(*first, data);
        load(*second, data);
    });
    QCOMPARE(first->FileName(), tempName(at, 0));
    QCOMPARE(second->FileName(), tempName(at, 1));
    QCOMPARE(fileBytes(second->FileName()), m_script);
}

void TestFileSource::takenNamesAreSkippedNotOpened()
{
    // The target of the link lies outside the temporary folder, so a write through the link would
    // show as damage to a file that has nothing to do with the component.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    writeFile(victim, "not yours");

    const QByteArray data = storedScript();
    std::unique_ptr<TFileSource> loaded;
    QStringList planted;
    const int second = withinOneSecond([&] {
        loaded.reset();
        // Removes the entries of a round that crossed a second. For the link, QFile::remove()
        // takes away the link itself and leaves its target.
        for (const QString &path : std::as_const(planted))
            QFile::remove(path);
        const int now = QTime::currentTime().second();
        // The names have to be planted before loading, for the second that is current now. Should
        // the clock move on in between, withinOneSecond() repeats the round.
        planted = { tempName(now, 0), tempName(now, 1) };
        writeFile(planted.at(0), "taken");
        QFile::link(victim, planted.at(1));
        loaded = newRollscript();
        load(*loaded, data);
    });

    // Counter 0 is taken by a plain file and counter 1 by a link, so the component ends up with 2.
    // The contents checked next show that neither was written to on the way.
    QCOMPARE(loaded->FileName(), tempName(second, 2));
    QCOMPARE(fileBytes(victim), QByteArray("not yours"));
    QCOMPARE(fileBytes(planted.at(0)), QByteArray("taken"));
    loaded.reset();
    for (const QString &path : std::as_const(planted))
        QVERIFY(QFile::remove(path));
}

void TestFileSource::fileNameWriteTakesExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");

    QTest::newRow("folder and file") << QStringLiteral("/a/b.txt") << QStringLiteral(".txt");
    // A dot counts only behind the last separator: in "/a.b/c" the last part is "c", which has
    // none.
    QTest::newRow("dot in a folder only") << QStringLiteral("/a.b/c") << QString();
    QTest::newRow("bare name") << QStringLiteral("readme") << QString();
    QTest::newRow("two dots") << QStringLiteral("/a/b.tar.gz") << QStringLiteral(".gz");
    QTest::newRow("trailing dot") << QStringLiteral("/a/b.") << QStringLiteral(".");
    QTest::newRow("hidden file") << QStringLiteral("/a/.profile") << QStringLiteral(".profile");
    // Backslash and colon separate as well as the slash does, whatever the platform, since stored
    // names may have the form of another system.
    QTest::newRow("backslashes") << QStringLiteral("C:\\a\\b.txt") << QStringLiteral(".txt");
    QTest::newRow("dot before a backslash") << QStringLiteral("C:\\a.b\\c") << QString();
    QTest::newRow("dot before a colon") << QStringLiteral("a.b:c") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestFileSource::fileNameWriteTakesExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    TFileSource component;
    component.setExtension(QStringLiteral(".old"));
    // Gives the component another name first, so that each row is a real change, the empty path
    // included. Writing the name it already has is a separate case, see
    // writingTheSameFileNameKeepsTheFile().
    component.setFileName(QStringLiteral("/previous"));
    component.setFileName(path);
    QCOMPARE(component.Extension(), extension);
}

void TestFileSource::fileNameReadsEmptyWithoutAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TFileSource component;

    // Reading the name looks at the disk: a name without a file behind it reads as empty, although
    // it was accepted when written.
    component.setFileName(dir.filePath(QStringLiteral("missing.js")));
    QCOMPARE(component.FileName(), QString());

    // A folder exists but is no file, so a plain test for existence would not be enough.
    component.setFileName(dir.path());
    QCOMPARE(component.FileName(), QString());

    const QString existing = dir.filePath(QStringLiteral("here.js"));
    writeFile(existing, "x");
    component.setFileName(existing);
    QCOMPARE(component.FileName(), existing);

    // The owned file deleted by someone else.
    auto loaded = newRollscript();
    load(*loaded, storedScript());
    const QString owned = loaded->FileName();
    QVERIFY(!owned.isEmpty());
    // The check is made at each reading, not once at loading, so a file that vanishes later
    // changes the answer.
    QVERIFY(QFile::remove(owned));
    QCOMPARE(loaded->FileName(), QString());
}

void TestFileSource::writingFileNameReleasesOwnedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("page.htm"));
    writeFile(other, "page");

    auto loaded = newRollscript();
    load(*loaded, storedScript());
    const QString owned = loaded->FileName();
    QVERIFY(QFileInfo::exists(owned));

    loaded->setFileName(other);
    // The owned file goes at the moment another name is written, while the component is still
    // alive.
    QVERIFY(!QFileInfo::exists(owned));
    QVERIFY(!loaded->OwnsFile());
    QCOMPARE(loaded->Extension(), QStringLiteral(".htm"));
    QCOMPARE(loaded->FileName(), other);

    loaded.reset();
    QCOMPARE(fileBytes(other), QByteArray("page"));
}

// Reading the name and writing it back must change nothing. Releasing the owned file first, as for
// a different name, would delete the very file being named.
void TestFileSource::writingTheSameFileNameKeepsTheFile()
{
    auto loaded = newRollscript();
    load(*loaded, storedScript());
    const QString owned = loaded->FileName();
    loaded->setFileName(owned);
    QVERIFY(loaded->OwnsFile());
    QCOMPARE(fileBytes(owned), m_script);
}

void TestFileSource::destructionLeavesCallersFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString named = dir.filePath(QStringLiteral("script.js"));
    writeFile(named, "mine");
    {
        TFileSource component;
        component.setFileName(named);
        QVERIFY(!component.OwnsFile());
    }
    QCOMPARE(fileBytes(named), QByteArray("mine"));
}

void TestFileSource::emptyFileDataGivesEmptyFile()
{
    auto loaded = newRollscript();
    // Extension stands before FileData because the temporary file is named when FileData is read,
    // and the name needs the extension by then. The count of 0 is valid data and still makes a
    // file, of size 0.
    load(*loaded,
        rollscriptData(shortString("Extension") + '\x06' + le32(3) + ".js" + fileDataFrame(le32(0))));
    const QString path = loaded->FileName();
    QVERIFY(path.endsWith(QStringLiteral(".js")));
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(loaded->OwnsFile());
}

void TestFileSource::compressForcesStore()
{
    auto component = newRollscript();
    component->setFileName(scriptPath);
    component->setCompress(true);
    QVERIFY(component->Store());
    // Switching compression off does not take back the storing that it switched on.
    component->setCompress(false);
    QVERIFY(component->Store());

    component->setCompress(true);
    // The order matters: switched off after compression was set, Store stays off, and then the
    // name is written instead of the content, compressed or not.
    component->setStore(false);
    QVERIFY(component->Compress());
    QVERIFY(!component->Store());
    const QByteArray data = written(*component);
    QVERIFY(data.contains("FileName"));
    QVERIFY(!data.contains("FileData"));
}

void TestFileSource::compressedContentRoundTrips()
{
    auto component = newRollscript();
    component->setFileName(scriptPath);
    component->setCompress(true);
    const QByteArray data = written(*component);
    const QByteArray frame("\x08"
                           "FileData"
                           "\x0A");
    const qsizetype at = data.indexOf(frame);
    QVERIFY(at > 0);
    // Skips the 4 bytes of the outer length. A compressed value begins with this signature where a
    // plain one has its count.
    QCOMPARE(data.mid(at + frame.size() + 4, 6), QByteArray("PMCS10"));

    auto loaded = newRollscript();
    load(*loaded, data);
    QVERIFY(loaded->Compress());
    QCOMPARE(fileBytes(loaded->FileName()), m_script);
}

// In the row names, B is the length in the property's frame and N the count at the head of its
// value. The last column tells whether the temporary file exists when the error comes: it does
// once the whole frame was read, since it is made before the value is examined.
void TestFileSource::readErrors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fileCreated");

    const QString readError = QStringLiteral("Stream read error");
    const QString cannotOpen
        = QStringLiteral("Cannot open file ") + Hoverlux::privateTempFolder() + QStringLiteral("~fs");
    const QByteArray js = shortString("Extension") + '\x06' + le32(3) + ".js";
    const QByteArray compressed = shortString("Compress") + '\x02';

    QTest::newRow("negative N") << rollscriptData(js + fileDataFrame(le32(-1))) << readError << true;
    QTest::newRow("N beyond the data")
        << rollscriptData(js + fileDataFrame(le32(100) + "abcd")) << readError << true;
    // Built by hand, because fileDataFrame() would set a matching length. The frame grants 7
    // bytes, 3 after the count, while the stream really holds 445 more: reading must stop at the
    // frame, not at the end of the stream.
    QTest::newRow("N beyond B") << (QByteArray("HXCD\x01", 5) + shortString("TFileSource")
        + shortString("rollscript") + js + shortString("FileData") + '\x0A' + le32(7) + le32(445)
        + QByteArray(445, 'x') + QByteArray(2, '\0'))
                                << readError << true;
    // The frame promises 449 bytes, but 12 are left: the count and the 8 letters. The property
    // cannot be read whole, so no file is made.
    QTest::newRow("B beyond the stream") << (QByteArray("HXCD\x01", 5) + shortString("TFileSource")
        + shortString("rollscript") + js + shortString("FileData") + '\x0A' + le32(449) + le32(445)
        + "function") << readError << false;
    QTest::newRow("N cut short") << rollscriptData(js + fileDataFrame(QByteArray("\x01\x00", 2))) << readError
                                 << true;
    QTest::newRow("compressed, wrong signature")
        << rollscriptData(compressed + js + fileDataFrame(QByteArray("PMCX10") + le32(0)))
        << QStringLiteral("Wrong file type") << true;
    QTest::newRow("compressed, block beyond the data")
        << rollscriptData(compressed + js + fileDataFrame(QByteArray("PMCS10") + le32(20) + le32(16) + "abc"))
        << readError << true;
    // Common file systems allow 255 bytes in a name, so 300 make the opening fail and nothing is
    // created.
    QTest::newRow("extension too long for a file name") << rollscriptData(
        shortString("Extension") + '\x06' + le32(300) + QByteArray(300, 'x') + fileDataFrame(le32(0)))
                                                        << cannotOpen << false;
    QTest::newRow("extension leading out of the folder") << rollscriptData(
        shortString("Extension") + '\x06' + le32(10) + "/../out.js" + fileDataFrame(le32(0)))
                                                         << cannotOpen << false;
}

void TestFileSource::readErrors()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QFETCH(bool, fileCreated);

    auto loaded = newRollscript();
    try {
        load(*loaded, data);
        QFAIL("bad data was accepted");
    } catch (const Hoverlux::Exception &e) {
        // Compares the beginning only, as the message about opening goes on with a name that
        // depends on the clock.
        QCOMPARE(e.message().left(message.size()), message);
    }
    // A file made before the failure still belongs to the component, which
    // removes it when it goes (checked in cleanup()).
    QCOMPARE(loaded->OwnsFile(), fileCreated);
    QCOMPARE(tempFiles().size(), fileCreated ? 1 : 0);
    QVERIFY(!QFileInfo::exists(Hoverlux::privateTempFolder() + QStringLiteral("../out.js")));
}

void TestFileSource::storingMissingFileFailsWithName()
{
    auto component = newRollscript();
    // The label differs from the object name to show that the message uses the latter.
    component->setDisplayLabel(QStringLiteral("Rollover script"));
    component->setFileName(QStringLiteral("/nowhere/rollscript.js"));
    component->setStore(true);
    const QString expected
        = QStringLiteral("rollscript cannot store file: /nowhere/rollscript.js (file is missing)");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        component->WriteFileData(buffer);
        QFAIL("a missing file was stored");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), expected);
    }
    // The file is looked for before the first byte is written, so a failure leaves no half-written
    // value in the stream.
    QCOMPARE(buffer.data(), QByteArray());

    try {
        written(*component);
        QFAIL("a missing file was stored");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), expected);
    }
}

void TestFileSource::writeErrorIsReported()
{
    auto component = newRollscript();
    component->setFileName(scriptPath);
    component->setStore(true);
    QByteArray target;
    // Open for reading only, the buffer refuses each write, which has to surface as an exception
    // instead of data lost in silence.
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    try {
        component->WriteFileData(readOnly);
        QFAIL("writing to a read-only device was accepted");
    } catch (const Hoverlux::Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Stream write error"));
    }
}

void TestFileSource::failedTempFileWriteNamesFileAndReason_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a cap on file sizes, which stops root too
    QTest::addColumn<bool>("compressed");

    QTest::newRow("size cap, plain layout") << false << false;
    QTest::newRow("size cap, container") << false << true;
    QTest::newRow("full temporary disk") << true << false;
}

void TestFileSource::failedTempFileWriteNamesFileAndReason()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, compressed);

    auto stored = newRollscript();
    stored->setFileName(scriptPath);
    stored->setStore(true);
    stored->setCompress(compressed);
    // Written before the limits are in force, so that the failure comes from loading and not from
    // preparing the data.
    const QByteArray data = written(*stored);

    std::optional<SmallDisk> disk;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (fullDisk) {
        disk.emplace(64);
        if (!disk->mounted())
            QSKIP("Mounting a small tmpfs needs root");
        qputenv("TMPDIR", QFile::encodeName(disk->path(QString())));
        // Called for its effect, as the result is dropped: a folder it has to make must exist
        // before fill() uses up the room.
        Hoverlux::privateTempFolder();
        QVERIFY(disk->fill(QStringLiteral("filler")));
    }
    const QString folder = Hoverlux::privateTempFolder();

    auto loaded = newRollscript();
    QString message;
    {
        // The cap ends with this block, so that it does not hinder anything written later, such as
        // the test's own output.
        std::optional<FileSizeCap> cap;
        if (!fullDisk)
            QVERIFY(cap.emplace(100).active());
        message = failureMessage([&] { load(*loaded, data); });
    }
    // The answers are collected and TMPDIR is put back before they are checked, because a failed
    // check returns at once and would leave the changed folder to the tests that follow.
    const QString path = loaded->FileName();
    const bool ownedAfterFailure = loaded->OwnsFile();
    loaded.reset();
    const bool removed = !QFileInfo::exists(path);
    qputenv("TMPDIR", tmpdir);

    // The stream's own words, then the file and the system's reason.
    QVERIFY2(path.startsWith(folder + QStringLiteral("~fs")) && path.endsWith(QStringLiteral(".js")),
        qPrintable(path));
    // The reason depends on the way of failing: no space left on the full disk, file too large
    // under the cap.
    QCOMPARE(message,
        QStringLiteral("Stream write error: %1: %2").arg(path, systemText(fullDisk ? ENOSPC : EFBIG)));
    QVERIFY(ownedAfterFailure);
    QVERIFY(removed);
}

// Needs no display, as a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestFileSource)
#include "tst_filesrc.moc"
