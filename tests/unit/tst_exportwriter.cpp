// The export's page and files, and the all-or-nothing folder writer.

#include "Exception.h"
#include "ExportWriter.h"
#include "FolderTransaction.h"
#include "TempFolder.h"

#include "PipeRescue.h"
#include "WriterFixtures.h"

#include <QtTest>

#include <cerrno>
#include <map>
#include <sys/stat.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

RolloverSettings linkedSecondary(const QString &folder)
{
    RolloverSettings settings;
    settings.imageName = u"Go<Next>&Back"_s;
    settings.upPath = folder + u"/off.gif"_s;
    settings.downPath = folder + u"/on.gif"_s;
    settings.clickPath = u"None"_s;
    settings.secondImage = true;
    settings.linkToUrl = true;
    settings.url = u"next.htm"_s;
    settings.target = u"_self"_s;
    return settings;
}

// What a rewrite would change: the inode, and the time stamps.
struct Stamp
{
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    qint64 accessed = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

Stamp stampOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), nanoseconds(info.st_atim) };
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

class TestExportWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    QString path(const QString &name) const { return m_root->filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        writeFile(path(u"off.gif"_s), "GIF89a off");
        writeFile(path(u"on.gif"_s), "GIF89a on");
    }

    void pageWrapsTheCodeWindowLines()
    {
        AppearanceSettings appearance;
        appearance.hSpace = u"1"_s;
        appearance.vSpace = u"2"_s;
        appearance.border = u"3"_s;
        const QStringList expected{
            u"<!DOCTYPE html>"_s,
            u"<html>"_s,
            u"<head>"_s,
            u"<meta charset=\"utf-8\">"_s,
            // The page's own title is escaped as text, the code's values as attribute text.
            u"<title>Go&lt;Next&gt;&amp;Back</title>"_s,
            u"<script src=\"yourscript.js\" language=\"JavaScript\"></script>"_s,
            u"</head>"_s,
            u"<body>"_s,
            u"<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Go<Next>&amp;Back')\" "
            u"onmouseout=\"buttonup('Go<Next>&amp;Back')\">"_s,
            u"<img src=\"off.gif\" align=\"\" border=\"3\" vspace=\"2\" hspace=\"1\" name=\"Go<Next>&amp;Back\"></a>"_s,
            u"</body>"_s,
            u"</html>"_s,
        };
        QCOMPARE(exportPageLines(linkedSecondary(m_root->path()), appearance), expected);
    }

    void refusedWithoutSecondaryOrOnClick()
    {
        RolloverSettings settings = linkedSecondary(m_root->path());
        settings.secondImage = false;
        QCOMPARE(failureMessage([&] { exportFiles(settings, {}, "script"); }), u"Choose images first"_s);
    }

    void filesInOrderWithOnlyThePicturesInUse()
    {
        const QList<ExportFile> files = exportFiles(linkedSecondary(m_root->path()), {}, "script");
        QStringList names;
        for (const ExportFile &file : files)
            names << file.name;
        QCOMPARE(names, (QStringList{u"yourscript.js"_s, u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s}));
        QCOMPARE(files.at(1).sourcePath, path(u"off.gif"_s));
        QVERIFY(files.at(0).content.startsWith("script\r\nif (document.images) {\r\n"));
    }

    void pictureThatCannotBeExportedIsRefused_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the script's name") << u"yourscript.js"_s << u"another file name"_s;
        QTest::newRow("the page's name") << u"rollover.html"_s << u"another file name"_s;
        QTest::newRow("ends in a separator") << u"pictures/"_s << u"names no file"_s;
        QTest::newRow("parent folder") << u"pictures/.."_s << u"names no file"_s;
    }

    void pictureThatCannotBeExportedIsRefused()
    {
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        writeFile(path(u"yourscript.js"_s), "GIF89a");
        writeFile(path(u"rollover.html"_s), "GIF89a");
        RolloverSettings settings = linkedSecondary(m_root->path());
        settings.downPath = path(picture);
        const QString message = failureMessage([&] { exportFiles(settings, {}, "script"); });
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void existingEntriesCountLinksAndFolders()
    {
        const QList<ExportFile> files{{u"a"_s, "1", {}}, {u"b"_s, "2", {}}, {u"c"_s, "3", {}}, {u"d"_s, "4", {}}};
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder + u"/b"_s));
        QVERIFY(QFile::link(folder + u"/nowhere"_s, folder + u"/c"_s));
        writeFile(folder + u"/d"_s, "old");
        QCOMPARE(existingExportFiles(files, folder), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    }

    void upToDateFilesAreLeftUntouched_data()
    {
        QTest::addColumn<QString>("changed"); // the file whose bytes differ the second time
        QTest::newRow("everything up to date") << QString();
        QTest::newRow("a changed picture among unchanged ones") << u"on.gif"_s;
        QTest::newRow("the script changed") << u"yourscript.js"_s;
    }

    void upToDateFilesAreLeftUntouched()
    {
        QFETCH(QString, changed);
        const QString folder = path(u"site"_s);
        const RolloverSettings settings = linkedSecondary(m_root->path());
        writeFile(path(u"on.gif"_s), randomBytes(300 * 1024));
        QVERIFY(QDir().mkpath(folder));
        writeExport(exportFiles(settings, {}, "script"), folder);
        const QStringList names { u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s, u"yourscript.js"_s };
        std::map<QString, Stamp> before;
        for (const QString &name : names)
            before[name] = stampOf(folder + u'/' + name);
        // A rewrite within the clock's resolution would keep the times.
        QTest::qSleep(20);

        QByteArray script = "script";
        QByteArray picture = randomBytes(300 * 1024);
        if (changed == u"on.gif")
            writeFile(path(u"on.gif"_s), picture);
        else
            picture = readAll(path(u"on.gif"_s));
        if (changed == u"yourscript.js")
            script = "another script";
        const QList<ExportFile> files = exportFiles(settings, {}, script);
        QCOMPARE(
            existingExportFiles(files, folder), changed.isEmpty() ? QStringList() : QStringList { changed });
        writeExport(files, folder);

        QCOMPARE(entries(folder), names);
        for (const QString &name : names) {
            const Stamp after = stampOf(folder + u'/' + name);
            if (name == changed)
                QVERIFY2(after.inode != before.at(name).inode, qPrintable(name + u" was not written anew"_s));
            else
                QVERIFY2(after == before.at(name), qPrintable(name + u" was touched"_s));
        }
        QCOMPARE(readAll(folder + u"/on.gif"_s), picture);
        QCOMPARE(readAll(folder + u"/yourscript.js"_s), files.at(0).content);
    }

    // Equal bytes under a link are not the file the export writes: the link is replaced.
    void linkToEqualBytesIsReplaced()
    {
        const QString folder = path(u"site"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(path(u"off.gif"_s), folder + u"/off.gif"_s));
        const QList<ExportFile> files { { u"off.gif"_s, {}, path(u"on.gif"_s) } };
        writeFile(path(u"on.gif"_s), "GIF89a off");
        QCOMPARE(existingExportFiles(files, folder), QStringList { u"off.gif"_s });
        writeExport(files, folder);
        QVERIFY(!QFileInfo(folder + u"/off.gif"_s).isSymLink());
        QCOMPARE(readAll(folder + u"/off.gif"_s), "GIF89a off");
    }

    void exportIntoThePicturesOwnFolderLeavesThemAlone()
    {
        const QList<ExportFile> files = exportFiles(linkedSecondary(m_root->path()), {}, "script");
        QCOMPARE(existingExportFiles(files, m_root->path()), QStringList());
        QCOMPARE(writeExport(files, m_root->path()), path(u"rollover.html"_s));
        QCOMPARE(entries(m_root->path()), (QStringList{u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s, u"yourscript.js"_s}));
        QCOMPARE(readAll(path(u"on.gif"_s)), QByteArray("GIF89a on"));
    }

    void plantedLinkIsReplacedNotFollowed()
    {
        const QString outside = path(u"outside.txt"_s);
        writeFile(outside, "not to be touched");
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        QVERIFY(QFile::link(outside, path(u"out/page.html"_s)));

        const mode_t mask = ::umask(022);
        {
            FolderTransaction transaction(path(u"out"_s));
            transaction.addFile(u"page.html"_s, "new page");
            transaction.addCopy(u"off.gif"_s, path(u"off.gif"_s));
            transaction.commit();
        }
        ::umask(mask);
        QCOMPARE(readAll(outside), QByteArray("not to be touched"));
        QVERIFY(S_ISREG(modeOf(path(u"out/page.html"_s))));
        QCOMPARE(readAll(path(u"out/page.html"_s)), QByteArray("new page"));
        QCOMPARE(readAll(path(u"out/off.gif"_s)), QByteArray("GIF89a off"));
        // Ready to upload: readable by others, as any new file.
        QCOMPARE(modeOf(path(u"out/off.gif"_s)) & 0777, mode_t(0644));
        QCOMPARE(entries(path(u"out"_s)), (QStringList{u"off.gif"_s, u"page.html"_s}));
    }

    void endWithoutCommitLeavesNothing()
    {
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        writeFile(path(u"out/kept.txt"_s), "earlier");
        {
            FolderTransaction transaction(path(u"out"_s));
            transaction.addFile(u"kept.txt"_s, "new");
            transaction.addCopy(u"on.gif"_s, path(u"on.gif"_s));
        }
        QCOMPARE(entries(path(u"out"_s)), QStringList{u"kept.txt"_s});
        QCOMPARE(readAll(path(u"out/kept.txt"_s)), QByteArray("earlier"));
    }

    void failedCommitPutsEverythingBack()
    {
        QVERIFY(QDir().mkpath(path(u"out/last"_s)));
        writeFile(path(u"out/first"_s), "earlier first");
        FolderTransaction transaction(path(u"out"_s));
        transaction.addFile(u"first"_s, "new first");
        transaction.addFile(u"second"_s, "new second");
        transaction.addFile(u"last"_s, "cannot replace a folder");
        const QString message = failureMessage([&] { transaction.commit(); });
        QCOMPARE(message, u"Cannot write %1: %2"_s.arg(path(u"out/last"_s), systemText(EISDIR)));
        QCOMPARE(entries(path(u"out"_s)), (QStringList{u"first"_s, u"last"_s}));
        QCOMPARE(readAll(path(u"out/first"_s)), QByteArray("earlier first"));
    }

    void unreadableSourceNamesTheSource()
    {
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        FolderTransaction transaction(path(u"out"_s));
        const QString message = failureMessage([&] { transaction.addCopy(u"x.gif"_s, path(u"missing.gif"_s)); });
        QCOMPARE(message, u"Cannot read %1: %2"_s.arg(path(u"missing.gif"_s), systemText(ENOENT)));
        QVERIFY(entries(path(u"out"_s)).isEmpty());
    }

    void sourceThatIsNoFileIsRefusedWithoutATrace_data()
    {
        QTest::addColumn<QString>("source"); // empty: a named pipe in the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe, never waited on") << QString() << u"Is a named pipe (FIFO), not a regular file"_s;
        QTest::newRow("device") << u"/dev/null"_s << u"Is a device, not a regular file"_s;
        QTest::newRow("folder") << u"folder"_s << systemText(EISDIR);
    }

    void sourceThatIsNoFileIsRefusedWithoutATrace()
    {
        QFETCH(QString, source);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        std::unique_ptr<PipeRescue> pipe;
        if (source.isEmpty()) {
            source = path(u"pipe.gif"_s);
            pipe = std::make_unique<PipeRescue>(source);
            QVERIFY(pipe->made());
        } else if (source == u"folder") {
            source = path(u"folder.gif"_s);
            QVERIFY(QDir().mkpath(source));
        }

        FolderTransaction transaction(path(u"out"_s));
        const QString message = failureMessage([&] { transaction.addCopy(u"x.gif"_s, source); });
        QCOMPARE(message, u"Cannot read %1: %2"_s.arg(source, reason));
        if (pipe)
            QVERIFY2(!pipe->rescued(), "the pipe was opened and waited on");
        transaction.commit();
        QVERIFY(entries(path(u"out"_s)).isEmpty());
    }

    void copiesReachEveryByte_data()
    {
        QTest::addColumn<QString>("source"); // empty: a new file of `size` random bytes in `folder`
        QTest::addColumn<QString>("folder"); // empty: the test's folder
        QTest::addColumn<int>("size");
        QTest::newRow("same file system") << QString() << QString() << 3 * 1024 * 1024 + 17;
        QTest::newRow("empty file") << QString() << QString() << 0;
        QTest::newRow("from another file system") << QString() << u"/dev/shm"_s << 200 * 1024 + 3;
        // Empty by its size; its bytes come from reading alone.
        QTest::newRow("pseudo file of the kernel") << u"/proc/version"_s << QString() << 0;
    }

    void copiesReachEveryByte()
    {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        QFETCH(int, size);

        std::unique_ptr<QTemporaryDir> elsewhere;
        if (source.isEmpty()) {
            if (!folder.isEmpty() && !(elsewhere = temporaryFolderIn(folder)))
                QSKIP("No such folder here");
            source = (elsewhere ? elsewhere->path() : m_root->path()) + u"/picture.gif"_s;
            writeFile(source, randomBytes(size));
        }
        const QByteArray expected = readAll(source);
        QVERIFY(!expected.isEmpty() || size == 0);

        QVERIFY(QDir().mkpath(path(u"out"_s)));
        writeFile(path(u"out/old.gif"_s), "OLD");
        FolderTransaction transaction(path(u"out"_s));
        transaction.addCopy(u"new.gif"_s, source);
        transaction.addCopy(u"old.gif"_s, source);
        transaction.commit();
        QCOMPARE(readAll(path(u"out/new.gif"_s)), expected);
        QCOMPARE(readAll(path(u"out/old.gif"_s)), expected);
        QCOMPARE(entries(path(u"out"_s)), (QStringList{u"new.gif"_s, u"old.gif"_s}));
    }

    // What a start finishes is only what ended runs left: a transaction under
    // way, here or in another run, is left to finish.
    void startLeavesARunningExportAlone()
    {
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        writeFile(path(u"out/kept.txt"_s), "earlier");
        {
            FolderTransaction transaction(path(u"out"_s));
            transaction.addFile(u"kept.txt"_s, "new");
            transaction.addFile(u"added.txt"_s, "added");
            const QStringList staged = entries(path(u"out"_s));
            QCOMPARE(recoverInterruptedExports(), QString());
            QCOMPARE(entries(path(u"out"_s)), staged);
            transaction.commit();
        }
        QCOMPARE(entries(path(u"out"_s)), (QStringList{u"added.txt"_s, u"kept.txt"_s}));
        QCOMPARE(readAll(path(u"out/kept.txt"_s)), QByteArray("new"));
        // The note of the finished transaction went with it.
        QCOMPARE(QDir(privateTempFolder()).entryList({u"export-*"_s}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A journal that cannot be followed steers nothing: the export stops and
    // says why, leaving the folder as it is.
    void unreadableJournalStopsTheExport()
    {
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/.hoverlux-export.journal"_s, "hoverlux-export 1 ab\nremove everything\n");
        writeFile(folder + u"/yourscript.js"_s, "earlier");
        const QString expected = u"An earlier export into %1 was interrupted and cannot be finished: "
                                 u"%1/.hoverlux-export.journal: it cannot be read"_s.arg(folder);
        const QString message = failureMessage([&] { recoverInterruptedExport(folder); });
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        const QString writing = failureMessage([&] { writeExport({{u"yourscript.js"_s, "new", {}}}, folder); });
        QVERIFY2(writing.contains(u".hoverlux-export.journal: it cannot be read"_s), qPrintable(writing));
        QCOMPARE(entries(folder), (QStringList{u".hoverlux-export.journal"_s, u"yourscript.js"_s}));
        QCOMPARE(readAll(folder + u"/yourscript.js"_s), QByteArray("earlier"));
    }

    void unwritableFolderIsReportedWithTheFile()
    {
        const std::unique_ptr<QTemporaryDir> root = reachableFixtureFolder();
        const QString folder = root->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        // Readable by the unprivileged child as well, but writable by nobody.
        QVERIFY(QFile::setPermissions(root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const std::optional<QString> message = failureAsOrdinaryUser([&] {
            writeExport({{u"yourscript.js"_s, "script", {}}}, folder);
        });
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!message)
            QSKIP("Running as root and unable to give up root rights for the permission check");
        QCOMPARE(*message, u"Cannot write %1: %2"_s.arg(folder + u"/yourscript.js"_s, systemText(EACCES)));
        QVERIFY(entries(folder).isEmpty());
    }

    void missingFolderIsReportedWithTheFile()
    {
        FolderTransaction transaction(path(u"absent"_s));
        const QString message = failureMessage([&] { transaction.addFile(u"rollover.html"_s, "page"); });
        QCOMPARE(message, u"Cannot write %1: %2"_s.arg(path(u"absent/rollover.html"_s), systemText(ENOENT)));
    }
};

QTEST_GUILESS_MAIN(TestExportWriter)
#include "tst_exportwriter.moc"
