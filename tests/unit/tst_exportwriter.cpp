// The export's page and files, and the all-or-nothing folder writer.

#include "core/Exception.h"
#include "core/FolderTransaction.h"
#include "core/RolloverOutput.h"
#include "core/TempFolder.h"
#include "rules/ExportWriter.h"

#include "PipeRescue.h"
#include "WriterFixtures.h"

#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

// Base settings for most tests here: two pictures in use and no click picture, since clickPath is
// "None". The image name holds <, > and & so that escaping shows in the page. Tests change single
// fields of the returned copy to reach one refusal at a time.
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

// What Export writes for the settings, with a stand-in for the script.
QList<ExportFile> exportFiles(const RolloverSettings &settings, const QByteArray &script = "script")
{
    return RolloverOutput({ settings, {} }).exportFiles(script);
}

// A GIF of that many bytes: the header the export checks, then random bytes.
QByteArray gifOfSize(qsizetype size)
{
    // The length is passed because the literal contains NUL bytes, at which a plain conversion
    // would stop. The ten bytes are the signature and a width and height of 16 each, low byte
    // first, so size must be at least 10.
    return QByteArray("GIF89a\x10\0\x10\0", 10) + randomBytes(size - 10);
}

// What a rewrite would change: the inode, and the time stamps.
struct Stamp
{
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    // Compared like the others, so even a read that advances the access time makes two stamps
    // differ.
    qint64 accessed = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

// Joins both parts of a time into one comparable number: 2 s and 5 ns give 2000000005. The seconds
// are widened before the multiplication so that the product is computed in 64 bits.
qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Uses lstat, so a link is stamped as itself and not as the file it leads to. A path that cannot
// be examined gives the all-zero stamp, which means that two missing files compare equal.
Stamp stampOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), nanoseconds(info.st_atim) };
}

// Returns the file type together with the permission bits, again without following a link. Callers
// mask with 0777 for the permissions or use S_ISREG for the type; 0 means that the path could not
// be examined.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

// Each test works in a temporary folder of its own, which init fills with two small pictures. The
// tests build a file list with exportFiles and pass it to writeExport, or drive FolderTransaction
// directly, and then compare the folder's entries, bytes, modes or stamps with what they expect.
class TestExportWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    // Only builds the name below the test's folder; nothing is created and the entry need not
    // exist.
    QString path(const QString &name) const { return m_root->filePath(name); }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees the files
    // of another. Replacing m_root deletes the folder of the previous row.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Both contents are exactly ten bytes long, so the four after the signature (" off", "
        // on!") stand where a GIF keeps its width and height and are not zero. A GIF of no size is
        // refused, as a row further down shows.
        writeFile(path(u"off.gif"_s), "GIF89a off");
        writeFile(path(u"on.gif"_s), "GIF89a on!");
    }

    void pageWrapsTheCodeWindowLines()
    {
        // Three different numbers, so that a mix-up of the spacing and border values would show in
        // the img line.
        AppearanceSettings appearance;
        appearance.hSpace = u"1"_s;
        appearance.vSpace = u"2"_s;
        appearance.border = u"3"_s;
        const QStringList expected {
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
        QCOMPARE(RolloverOutput({ linkedSecondary(m_root->path()), appearance }).exportPageLines(), expected);
    }

    void refusedWithoutSecondaryOrOnClick()
    {
        RolloverSettings settings = linkedSecondary(m_root->path());
        // The click picture is already "None", so switching off the second image leaves only the
        // first picture, and the list of files is refused before any folder comes into play.
        settings.secondImage = false;
        QCOMPARE(failureMessage([&] { exportFiles(settings); }), u"Choose images first"_s);
    }

    // The order is script, pictures, page. The click picture is "None" and so has no entry.
    // Generated files carry their bytes in content, while pictures carry only the sourcePath they
    // are copied from.
    void filesInOrderWithOnlyThePicturesInUse()
    {
        const QList<ExportFile> files = exportFiles(linkedSecondary(m_root->path()));
        QStringList names;
        for (const ExportFile &file : files)
            names << file.name;
        QCOMPARE(names, (QStringList { u"yourscript.js"_s, u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s }));
        QCOMPARE(files.at(1).sourcePath, path(u"off.gif"_s));
        // The script given by the caller comes first, closed by a CR LF line end, and the
        // generated code follows it in the same file.
        QVERIFY(files.at(0).content.startsWith("script\r\nif (document.images) {\r\n"));
    }

    // Two rows use a name the export needs for a file of its own; the other two end in something
    // that is no file name, so there would be nothing to call the copy.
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
        // Both files exist and hold acceptable GIF bytes, so a refusal in the first two rows can
        // come only from the name and not from a missing or unsuitable picture.
        writeFile(path(u"yourscript.js"_s), "GIF89a pic");
        writeFile(path(u"rollover.html"_s), "GIF89a pic");
        RolloverSettings settings = linkedSecondary(m_root->path());
        settings.downPath = path(picture);
        const QString message = failureMessage([&] { exportFiles(settings); });
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    // Covers the four things a name can meet: a is free, b is a folder, c is a link that leads
    // nowhere and d is a file with other bytes. All but a must be reported.
    void existingEntriesCountLinksAndFolders()
    {
        const QList<ExportFile> files { { u"a"_s, "1", {} }, { u"b"_s, "2", {} }, { u"c"_s, "3", {} },
            { u"d"_s, "4", {} } };
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder + u"/b"_s));
        // The target does not exist, so a check that follows links would call this name free
        // although the entry is there.
        QVERIFY(QFile::link(folder + u"/nowhere"_s, folder + u"/c"_s));
        writeFile(folder + u"/d"_s, "old");
        QCOMPARE(existingExportFiles(files, folder), (QStringList { u"b"_s, u"c"_s, u"d"_s }));
    }

    void upToDateFilesAreLeftUntouched_data()
    {
        QTest::addColumn<QString>("changed"); // the file whose bytes differ the second time
        QTest::newRow("everything up to date") << QString();
        QTest::newRow("a changed picture among unchanged ones") << u"on.gif"_s;
        QTest::newRow("the script changed") << u"yourscript.js"_s;
    }

    // Exports twice into one folder and compares the stamps taken between the two runs with those
    // after the second. A file whose bytes did not change must keep its inode and all its times,
    // and a changed one must be a new file.
    void upToDateFilesAreLeftUntouched()
    {
        QFETCH(QString, changed);
        const QString folder = path(u"site"_s);
        const RolloverSettings settings = linkedSecondary(m_root->path());
        writeFile(path(u"on.gif"_s), gifOfSize(300 * 1024));
        QVERIFY(QDir().mkpath(folder));
        writeExport(exportFiles(settings, "script"), folder);
        const QStringList names { u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s, u"yourscript.js"_s };
        std::map<QString, Stamp> before;
        for (const QString &name : names)
            before[name] = stampOf(folder + u'/' + name);
        // A rewrite within the clock's resolution would keep the times.
        QTest::qSleep(20);

        QByteArray script = "script";
        // New random bytes of the same length, so a comparison by size alone would take the
        // changed picture for the old one.
        QByteArray picture = gifOfSize(300 * 1024);
        // In the other rows the source keeps its bytes and picture is read back from it, so the
        // final comparison of on.gif holds for every row.
        if (changed == u"on.gif")
            writeFile(path(u"on.gif"_s), picture);
        else
            picture = readAll(path(u"on.gif"_s));
        if (changed == u"yourscript.js")
            script = "another script";
        const QList<ExportFile> files = exportFiles(settings, script);
        // Only files that the export would really replace are reported: none when all are up to
        // date, otherwise just the changed one, although all four names are taken.
        QCOMPARE(
            existingExportFiles(files, folder), changed.isEmpty() ? QStringList() : QStringList { changed });
        writeExport(files, folder);

        // Also shows that no staged file stayed behind, since entries lists hidden names as well.
        QCOMPARE(entries(folder), names);
        for (const QString &name : names) {
            // The stamps are taken before the contents are read below, because that reading could
            // itself advance the access time and make an untouched file look touched.
            const Stamp after = stampOf(folder + u'/' + name);
            if (name == changed)
                QVERIFY2(after.inode != before.at(name).inode, qPrintable(name + u" was not written anew"_s));
            else
                QVERIFY2(after == before.at(name), qPrintable(name + u" was touched"_s));
        }
        QCOMPARE(readAll(folder + u"/on.gif"_s), picture);
        QCOMPARE(readAll(folder + u"/yourscript.js"_s), files.at(0).content);
    }

    // Equal bytes in a copy open to more users than its picture: written
    // again, so that the copy is no more readable than the picture.
    void equalCopyMoreOpenThanItsPictureIsWrittenAgain()
    {
        const QString folder = path(u"site"_s);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/off.gif"_s, readAll(path(u"off.gif"_s)));
        // The copy is 0644 and its picture 0600, so the bytes agree but group and others may read
        // only the copy. That difference alone must make the file count as one to be replaced.
        QVERIFY(::chmod(QFile::encodeName(folder + u"/off.gif"_s).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(path(u"off.gif"_s)).constData(), 0600) == 0);
        const Stamp before = stampOf(folder + u"/off.gif"_s);
        const QList<ExportFile> files { { u"off.gif"_s, {}, path(u"off.gif"_s) } };
        QCOMPARE(existingExportFiles(files, folder), QStringList { u"off.gif"_s });
        writeExport(files, folder);
        // A new inode shows that the copy was replaced by another file; a chmod of the old one
        // would have kept its inode.
        QVERIFY(stampOf(folder + u"/off.gif"_s).inode != before.inode);
        QCOMPARE(modeOf(folder + u"/off.gif"_s) & 0777, mode_t(0600));
        QCOMPARE(readAll(folder + u"/off.gif"_s), readAll(path(u"off.gif"_s)));
    }

    // Equal bytes under a link are not the file the export writes: the link is replaced.
    void linkToEqualBytesIsReplaced()
    {
        const QString folder = path(u"site"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(path(u"off.gif"_s), folder + u"/off.gif"_s));
        // The source is on.gif and not the link's target off.gif, so this is not the case of a
        // picture exported onto itself. With the same bytes written to on.gif below, a comparison
        // that followed the link would find the copy up to date.
        const QList<ExportFile> files { { u"off.gif"_s, {}, path(u"on.gif"_s) } };
        writeFile(path(u"on.gif"_s), "GIF89a off");
        QCOMPARE(existingExportFiles(files, folder), QStringList { u"off.gif"_s });
        writeExport(files, folder);
        // Checked apart from the contents, because reading through the old link would have given
        // the same bytes.
        QVERIFY(!QFileInfo(folder + u"/off.gif"_s).isSymLink());
        QCOMPARE(readAll(folder + u"/off.gif"_s), "GIF89a off");
    }

    // The expected mode is the picture's mode less the bits of the umask 022 that the test sets.
    // For example 0666 without 022 gives 0644, while 0600, 0640 and 0644 have none of those bits
    // and stay as they are.
    void copiesAreNoMoreReadableThanTheirPictures_data()
    {
        QTest::addColumn<int>("pictureMode");
        QTest::addColumn<int>("copyMode");
        QTest::newRow("private picture") << 0600 << 0600;
        QTest::newRow("readable by the group") << 0640 << 0640;
        QTest::newRow("readable by all") << 0644 << 0644;
        QTest::newRow("open to all, the umask still holds") << 0666 << 0644;
    }

    void copiesAreNoMoreReadableThanTheirPictures()
    {
        QFETCH(int, pictureMode);
        QFETCH(int, copyMode);
        QCOMPARE(::chmod(QFile::encodeName(path(u"off.gif"_s)).constData(), mode_t(pictureMode)), 0);
        const QList<ExportFile> files = exportFiles(linkedSecondary(m_root->path()));
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        // The umask belongs to the whole process, so it is set to a known value just for the
        // export and put back straight afterwards; otherwise the expected modes would depend on
        // who runs the tests.
        const mode_t mask = ::umask(022);
        const QString page = writeExport(files, path(u"out"_s));
        ::umask(mask);
        // writeExport returns the full path of the page it wrote, not the folder.
        QCOMPARE(page, path(u"out/rollover.html"_s));
        QCOMPARE(int(modeOf(path(u"out/off.gif"_s)) & 0777), copyMode);
        QCOMPARE(int(modeOf(path(u"out/on.gif"_s)) & 0777), 0644);
    }

    // The contents come close to pictures but lack a part: a PNG signature with nothing after it,
    // JPEG start and end markers with no frame between them, and a GIF whose width and height are
    // zero. Lengths are given wherever NUL or non-text bytes are meant literally.
    void fileThatIsNoPictureIsNeitherExportedNorRead_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a link to a private text file
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QByteArray("password=1234\n")
                              << u"it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture"_s;
        QTest::newRow("PNG signature alone") << QByteArray("\x89PNG\r\n\x1a\n", 8)
                                             << u"it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture"_s;
        QTest::newRow("JPEG without a frame") << QByteArray("\xff\xd8\xff\xd9", 4)
                                              << u"it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture"_s;
        QTest::newRow("GIF of no size")
            << QByteArray("GIF89a\0\0\0\0", 10) << u"it is not a GIF, JPEG, PNG, WebP, SVG or AVIF picture"_s;
        // Empty content selects the link branch of the test. {root} is filled in there, because
        // the rows are built before init makes the folder that the row will run in.
        QTest::newRow("link to a private file")
            << QByteArray() << u"it is a link to {root}/secret.txt; choose that picture itself"_s;
    }

    void fileThatIsNoPictureIsNeitherExportedNorRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        reason.replace(u"{root}"_s, m_root->path());
        // init already made on.gif, and QFile::link does not replace an existing file.
        QVERIFY(QFile::remove(path(u"on.gif"_s)));
        if (content.isEmpty()) {
            // The private file starts with a GIF signature, so its content would not give it away
            // as text; the refusal must rest on on.gif being a link, and the message names the
            // link's target.
            writeFile(path(u"secret.txt"_s), "GIF89a    the user's own");
            QCOMPARE(::chmod(QFile::encodeName(path(u"secret.txt"_s)).constData(), 0600), 0);
            QVERIFY(QFile::link(path(u"secret.txt"_s), path(u"on.gif"_s)));
        } else {
            writeFile(path(u"on.gif"_s), content);
        }
        // The refusal comes while the list of files is being built, before an export folder is
        // opened.
        const QString message = failureMessage([&] { exportFiles(linkedSecondary(m_root->path())); });
        QCOMPARE(message, u"The picture %1 cannot be used: %2"_s.arg(path(u"on.gif"_s), reason));
    }

    // Here source and destination of each picture are the same file. They are not reported as
    // files to be replaced, and the export adds only the page and the script beside them.
    void exportIntoThePicturesOwnFolderLeavesThemAlone()
    {
        const QList<ExportFile> files = exportFiles(linkedSecondary(m_root->path()));
        QCOMPARE(existingExportFiles(files, m_root->path()), QStringList());
        QCOMPARE(writeExport(files, m_root->path()), path(u"rollover.html"_s));
        QCOMPARE(entries(m_root->path()),
            (QStringList { u"off.gif"_s, u"on.gif"_s, u"rollover.html"_s, u"yourscript.js"_s }));
        QCOMPARE(readAll(path(u"on.gif"_s)), QByteArray("GIF89a on!"));
    }

    // The pictures folder below the export folder is reached step by step: a
    // link on the way is followed only when all the user's own, and nothing
    // is made past a step that is refused.
    void foldersBelowAreReachedStepByStep_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("make");
        QTest::addColumn<QString>("reached"); // the folder written into; empty: none
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("refusal"); // the reason given; empty: none

        const QStringList none;
        QTest::newRow("missing steps, made") << u"new/deep"_s << true << u"out/new/deep"_s
                                             << QStringList { u"new"_s, u"new/deep"_s } << QString();
        // Without leave to make folders, a missing step is no error: the result is simply empty
        // and nothing is created.
        QTest::newRow("missing steps, only looked for")
            << u"new/deep"_s << false << QString() << none << QString();
        QTest::newRow("folders already there, dots skipped")
            << u"./img//sub/"_s << true << u"out/img/sub"_s << none << QString();
        // The folder reached lies under the link's target, while the list of folders made names
        // the step as it was asked for, through the link.
        QTest::newRow("the user's own link on the way")
            << u"own/deep"_s << true << u"elsewhere/deep"_s << QStringList { u"own/deep"_s } << QString();
        QTest::newRow("another user's link on the way")
            << u"theirs/deep"_s << true << QString() << none
            << u"it is a link, and another user owns the link or the folder it leads to"_s;
        QTest::newRow("a link that leads nowhere")
            << u"dangling/deep"_s << true << QString() << none << u"it is a link that leads nowhere"_s;
        QTest::newRow("a file on the way")
            << u"page.html/deep"_s << true << QString() << none << u"Not a directory"_s;
    }

    void foldersBelowAreReachedStepByStep()
    {
        // Every row gets the same layout: real folders img/sub, a file page.html, and the links
        // own, theirs and dangling. Only the relative path walked through it differs.
        QFETCH(QString, relative);
        QFETCH(bool, make);
        QFETCH(QString, reached);
        QFETCH(QStringList, made);
        QFETCH(QString, refusal);
        QVERIFY(QDir().mkpath(path(u"out/img/sub"_s)));
        QVERIFY(QDir().mkpath(path(u"elsewhere"_s)));
        writeFile(path(u"out/page.html"_s), "page");
        QVERIFY(QFile::link(path(u"elsewhere"_s), path(u"out/own"_s)));
        QVERIFY(QFile::link(path(u"elsewhere"_s), path(u"out/theirs"_s)));
        QVERIFY(QFile::link(path(u"gone"_s), path(u"out/dangling"_s)));
        // lchown changes the owner of the link itself and leaves the folder it leads to alone. It
        // needs root, so for ordinary users just this row is skipped.
        if (relative.startsWith(u"theirs")
            && ::lchown(QFile::encodeName(path(u"out/theirs"_s)).constData(), 65534, 65534) != 0)
            QSKIP("Only root can give a file to another user");

        const ExportFolder out(path(u"out"_s));
        QStringList madeNow;
        try {
            // The pointer decides the mode: with a list, missing folders are made and noted in it;
            // with nullptr they are only looked for.
            const std::optional<ExportFolder> below = out.below(relative, make ? &madeNow : nullptr);
            // Reached only when below returned normally, so a row that expects a refusal fails
            // here instead of passing unnoticed.
            QVERIFY2(refusal.isEmpty(), "refused without a word");
            QCOMPARE(below.has_value(), !reached.isEmpty());
            if (below) {
                // Written through what was reached.
                writeExport({ { u"a.txt"_s, "through the folder held", QString() } }, *below);
                QCOMPARE(readAll(path(reached + u"/a.txt"_s)), QByteArray("through the folder held"));
            }
        } catch (const Exception &error) {
            // Tested first because every message ends with an empty string: without this check, an
            // unexpected exception would pass in the rows that expect none.
            QVERIFY2(!refusal.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().endsWith(refusal), qPrintable(error.message()));
        }
        for (QString &folder : made)
            folder = path(u"out/"_s + folder);
        // Compared after a refusal as well, where the list must be empty: even steps made before
        // the one that was refused would show up here.
        QCOMPARE(madeNow, made);
        // Nothing made past a refused step, nor where a link would lead.
        if (reached.isEmpty())
            QVERIFY(!QFileInfo::exists(path(u"elsewhere/deep"_s)) && !QFileInfo::exists(path(u"out/new"_s)));
    }

    // The name to be written is a link to a file outside the folder. The commit has to replace the
    // link as a directory entry; writing through it would change outside.txt.
    void plantedLinkIsReplacedNotFollowed()
    {
        const QString outside = path(u"outside.txt"_s);
        writeFile(outside, "not to be touched");
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        QVERIFY(QFile::link(outside, path(u"out/page.html"_s)));

        // With the umask fixed at 022, the 0644 expected for the copied picture does not depend on
        // the caller's settings.
        const mode_t mask = ::umask(022);
        {
            FolderTransaction transaction(path(u"out"_s));
            transaction.addFile(u"page.html"_s, "new page");
            transaction.addCopy(u"off.gif"_s, path(u"off.gif"_s));
            transaction.commit();
        }
        ::umask(mask);
        QCOMPARE(readAll(outside), QByteArray("not to be touched"));
        // modeOf does not follow links, so this holds only if a regular file has taken the link's
        // place.
        QVERIFY(S_ISREG(modeOf(path(u"out/page.html"_s))));
        QCOMPARE(readAll(path(u"out/page.html"_s)), QByteArray("new page"));
        QCOMPARE(readAll(path(u"out/off.gif"_s)), QByteArray("GIF89a off"));
        // Ready to upload: readable by others, as any new file.
        QCOMPARE(modeOf(path(u"out/off.gif"_s)) & 0777, mode_t(0644));
        QCOMPARE(entries(path(u"out"_s)), (QStringList { u"off.gif"_s, u"page.html"_s }));
    }

    // Leaving the scope without commit is how a transaction is given up: the destructor removes
    // what was staged, kept.txt keeps its earlier bytes and on.gif never appears.
    void endWithoutCommitLeavesNothing()
    {
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        writeFile(path(u"out/kept.txt"_s), "earlier");
        {
            FolderTransaction transaction(path(u"out"_s));
            transaction.addFile(u"kept.txt"_s, "new");
            transaction.addCopy(u"on.gif"_s, path(u"on.gif"_s));
        }
        QCOMPARE(entries(path(u"out"_s)), QStringList { u"kept.txt"_s });
        QCOMPARE(readAll(path(u"out/kept.txt"_s)), QByteArray("earlier"));
    }

    // A folder stands under the name of the last file, and a file cannot replace it. The two files
    // added before it cover both ways back: first must get its earlier content again, and second,
    // which did not exist, must be gone.
    void failedCommitPutsEverythingBack()
    {
        QVERIFY(QDir().mkpath(path(u"out/last"_s)));
        writeFile(path(u"out/first"_s), "earlier first");
        FolderTransaction transaction(path(u"out"_s));
        transaction.addFile(u"first"_s, "new first");
        transaction.addFile(u"second"_s, "new second");
        transaction.addFile(u"last"_s, "cannot replace a folder");
        const QString message = failureMessage([&] { transaction.commit(); });
        // The message names the destination that failed and carries the system's own text for the
        // error, not that of a later step of the rollback.
        QCOMPARE(message, u"Cannot write %1: %2"_s.arg(path(u"out/last"_s), systemText(EISDIR)));
        QCOMPARE(entries(path(u"out"_s)), (QStringList { u"first"_s, u"last"_s }));
        QCOMPARE(readAll(path(u"out/first"_s)), QByteArray("earlier first"));
    }

    // In one row the name is free when the file is added, in the other it holds an earlier file.
    // Both must end alike, with the other program's file kept.
    void fileTakingAnExportNameMeanwhileIsKept_data()
    {
        QTest::addColumn<bool>("hadEarlier");
        QTest::addColumn<QStringList>("names");
        // The second file makes the transaction put the first one back, too.
        QTest::newRow("appears under a free name") << false << QStringList { u"first"_s, u"taken"_s };
        QTest::newRow("replaces the file the export found") << true << QStringList { u"first"_s, u"taken"_s };
    }

    void fileTakingAnExportNameMeanwhileIsKept()
    {
        QFETCH(bool, hadEarlier);
        QFETCH(QStringList, names);

        QVERIFY(QDir().mkpath(path(u"out"_s)));
        writeFile(path(u"out/first"_s), "earlier first");
        if (hadEarlier)
            writeFile(path(u"out/taken"_s), "earlier taken");
        FolderTransaction transaction(path(u"out"_s));
        transaction.addFile(u"first"_s, "new first");
        transaction.addFile(u"taken"_s, "new taken");
        // Another program writes under the name while the files are staged,
        // as a file of its own: a new inode, whatever the earlier one was.
        writeFile(path(u"elsewhere"_s), "someone else's");
        // Renaming a finished file into place swaps the directory entry in one step. It happens
        // after addFile and before commit, the stretch in which the transaction must notice that
        // the name no longer holds what it found.
        QVERIFY(::rename(QFile::encodeName(path(u"elsewhere"_s)).constData(),
                    QFile::encodeName(path(u"out/taken"_s)).constData())
            == 0);

        const QString message = failureMessage([&] { transaction.commit(); });
        QCOMPARE(message,
            u"Cannot write %1: it changed while the export was being written"_s.arg(path(u"out/taken"_s)));
        QCOMPARE(entries(path(u"out"_s)), names);
        QCOMPARE(readAll(path(u"out/taken"_s)), QByteArray("someone else's"));
        // first comes ahead of taken in the transaction, so the refusal of taken must also leave
        // first with its earlier content.
        QCOMPARE(readAll(path(u"out/first"_s)), QByteArray("earlier first"));
    }

    // A failure to read blames the source path, not the name in the export folder. The transaction
    // is still open when the folder is checked, so the failed addCopy itself must leave nothing
    // staged.
    void unreadableSourceNamesTheSource()
    {
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        FolderTransaction transaction(path(u"out"_s));
        const QString message
            = failureMessage([&] { transaction.addCopy(u"x.gif"_s, path(u"missing.gif"_s)); });
        QCOMPARE(message, u"Cannot read %1: %2"_s.arg(path(u"missing.gif"_s), systemText(ENOENT)));
        QVERIFY(entries(path(u"out"_s)).isEmpty());
    }

    void sourceThatIsNoFileIsRefusedWithoutATrace_data()
    {
        // Two values stand for something the test makes itself: an empty source becomes a named
        // pipe and "folder" becomes a folder called folder.gif. /dev/null is used as it is.
        QTest::addColumn<QString>("source"); // empty: a named pipe in the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe, never waited on")
            << QString() << u"Is a named pipe (FIFO), not a regular file"_s;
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
            // Opening a pipe for reading normally blocks until a writer appears, so an addCopy
            // that simply opened its source could hang the test. The helper also records whether
            // that happened, which is checked below.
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
        // A refused addCopy does not spoil the transaction: the commit still goes through, and
        // with no file added it writes nothing.
        transaction.commit();
        QVERIFY(entries(path(u"out"_s)).isEmpty());
    }

    void copiesReachEveryByte_data()
    {
        QTest::addColumn<QString>("source"); // empty: a new file of `size` random bytes in `folder`
        QTest::addColumn<QString>("folder"); // empty: the test's folder
        QTest::addColumn<int>("size");
        // The uneven sizes, here 3145745 bytes and 204803 further down, leave a remainder after
        // any whole number of blocks, so a copy that dropped its last partial block would be
        // noticed.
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
            // The assignment inside the condition keeps the other folder alive until the test
            // ends; its destructor deletes it, and the source in it is still read after this
            // block.
            if (!folder.isEmpty() && !(elsewhere = temporaryFolderIn(folder)))
                QSKIP("No such folder here");
            source = (elsewhere ? elsewhere->path() : m_root->path()) + u"/picture.gif"_s;
            writeFile(source, randomBytes(size));
        }
        // Read back from the source rather than kept from the writing, because the kernel's pseudo
        // file has contents this test did not write.
        const QByteArray expected = readAll(source);
        QVERIFY(!expected.isEmpty() || size == 0);

        QVERIFY(QDir().mkpath(path(u"out"_s)));
        // old.gif covers the copy onto an existing file and new.gif the one onto a free name. For
        // the empty source, the three earlier bytes must be gone as well.
        writeFile(path(u"out/old.gif"_s), "OLD");
        FolderTransaction transaction(path(u"out"_s));
        transaction.addCopy(u"new.gif"_s, source);
        transaction.addCopy(u"old.gif"_s, source);
        transaction.commit();
        QCOMPARE(readAll(path(u"out/new.gif"_s)), expected);
        QCOMPARE(readAll(path(u"out/old.gif"_s)), expected);
        QCOMPARE(entries(path(u"out"_s)), (QStringList { u"new.gif"_s, u"old.gif"_s }));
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
            // Taken while the transaction is open, so it includes whatever the transaction has
            // staged. Recovery must leave exactly these entries and report nothing, and the commit
            // must still work afterwards.
            const QStringList staged = entries(path(u"out"_s));
            QCOMPARE(recoverInterruptedExports(), QString());
            QCOMPARE(entries(path(u"out"_s)), staged);
            transaction.commit();
        }
        QCOMPARE(entries(path(u"out"_s)), (QStringList { u"added.txt"_s, u"kept.txt"_s }));
        QCOMPARE(readAll(path(u"out/kept.txt"_s)), QByteArray("new"));
        // The note of the finished transaction went with it.
        QCOMPARE(QDir(privateTempFolder()).entryList({ u"export-*"_s }, QDir::Files | QDir::Hidden),
            QStringList());
    }

    // A journal that cannot be followed steers nothing: the export stops and
    // says why, leaving the folder as it is.
    void unreadableJournalStopsTheExport()
    {
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        // The first line has the form of a proper header, an identifier after the version, but the
        // second is no entry the journal uses. The whole journal is then refused, not just that
        // line.
        writeFile(folder + u"/.hoverlux-export.journal"_s, "hoverlux-export 1 ab\nremove everything\n");
        writeFile(folder + u"/yourscript.js"_s, "earlier");
        const QString expected = u"An earlier export into %1 was interrupted and cannot be finished: "
                                 u"%1/.hoverlux-export.journal: it cannot be read"_s.arg(folder);
        const QString message = failureMessage([&] { recoverInterruptedExport(folder); });
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        // The same refusal must stop a new export, not only a direct call for recovery; otherwise
        // the export would write over a state nobody could work out.
        const QString writing = failureMessage([&] {
            writeExport({ { u"yourscript.js"_s, "new", {} } }, folder);
        });
        QVERIFY2(writing.contains(u".hoverlux-export.journal: it cannot be read"_s), qPrintable(writing));
        // The journal stays where it was and yourscript.js keeps its bytes, so both the recovery
        // and the export ended before changing the folder.
        QCOMPARE(entries(folder), (QStringList { u".hoverlux-export.journal"_s, u"yourscript.js"_s }));
        QCOMPARE(readAll(folder + u"/yourscript.js"_s), QByteArray("earlier"));
    }

    // A journal the user owns but no export of the user's wrote (copied in
    // with a template, unpacked from an archive) names a file of the user's
    // with its identity: nothing of the user's is touched, and the export
    // stops, saying so.
    void plantedJournalTouchesNothing_data()
    {
        QTest::addColumn<QString>("note"); // in the private folder: "none", "other folder", "this folder"
        QTest::addColumn<QByteArray>("name"); // as the journal writes it
        QTest::addColumn<QString>("reason");
        // Used by the two rows whose journal is well formed but not backed by a matching record in
        // the private folder. The rows with a bad name have a matching record, so there the name
        // alone must cause the refusal.
        const QString notOurs = u"it is not a journal of this user's exports; remove it and try again"_s;
        QTest::newRow("no record of it") << u"none"_s << QByteArray("keep.txt") << notOurs;
        QTest::newRow("the record names another folder")
            << u"other folder"_s << QByteArray("keep.txt") << notOurs;
        QTest::newRow("a name cut by a NUL")
            << u"this folder"_s << QByteArray("keep%00.txt") << u"it cannot be read"_s;
        QTest::newRow("a name with a slash")
            << u"this folder"_s << QByteArray("..%2Fkeep") << u"it cannot be read"_s;
    }

    void plantedJournalTouchesNothing()
    {
        QFETCH(QString, note);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(path(u"elsewhere"_s)));
        // "keep" is what a name cut at its NUL reaches, "../keep" one with a slash.
        for (const QString &kept : { folder + u"/keep.txt"_s, folder + u"/keep"_s, path(u"keep"_s) })
            writeFile(kept, "the user's own");
        struct stat keep
        {
        };
        // Picks the file that the journal's name would reach: "..%2Fkeep" decodes to ../keep, and
        // "keep%00.txt" cut at its NUL becomes keep. That file's identity goes into the journal,
        // so a check of device and inode alone would not protect it.
        const QString victim = name.startsWith("..") ? path(u"keep"_s)
            : name.contains("%00")                   ? folder + u"/keep"_s
                                                     : folder + u"/keep.txt"_s;
        QCOMPARE(::stat(QFile::encodeName(victim).constData(), &keep), 0);
        // The same identifier appears in the journal's header and in the name of the record,
        // export-5eed0000cafe, which is how the two are matched.
        const QByteArray id = "5eed0000cafe";
        // Entry 0 gives the name, and the staged line with the same number gives device and inode
        // joined by a colon, taken from the file chosen above.
        writeFile(folder + u"/.hoverlux-export.journal"_s,
            "hoverlux-export 1 " + id + "\nentry 0 " + name + " -\nstaged 0 "
                + QByteArray::number(quint64(keep.st_dev)) + ':' + QByteArray::number(quint64(keep.st_ino))
                + '\n');
        const QString noteName = privateTempFolder() + u"export-"_s + QString::fromLatin1(id);
        // A record holds the canonical path of the folder its export wrote into, followed by a
        // line end. For "other folder" it names elsewhere, so the identifier matches but the
        // folder does not.
        if (note != u"none")
            writeFile(noteName,
                QFile::encodeName(
                    QDir(note == u"other folder" ? path(u"elsewhere"_s) : folder).canonicalPath())
                    + '\n');
        const auto before = entries(folder);

        const QString message = failureMessage([&] { recoverInterruptedExport(folder); });
        const QString writing = failureMessage([&] {
            writeExport({ { u"yourscript.js"_s, "new", {} } }, folder);
        });
        // Removed before the first check, since a failed check leaves the function at once. The
        // record lies outside the test's own folder and would otherwise remain for later tests,
        // one of which expects no export- files there.
        QFile::remove(noteName);
        QVERIFY2(message.startsWith(u"An earlier export into %1 was interrupted and cannot be finished: "
                                    u"%1/.hoverlux-export.journal: %2"_s.arg(folder, reason)),
            qPrintable(message));
        QVERIFY2(writing.contains(u".hoverlux-export.journal: %1"_s.arg(reason)), qPrintable(writing));
        QCOMPARE(entries(folder), before);
        for (const QString &kept : { folder + u"/keep.txt"_s, folder + u"/keep"_s, path(u"keep"_s) })
            QCOMPARE(readAll(kept), QByteArray("the user's own"));
    }

    // A second export into a folder while one runs is told so, not that an
    // earlier one was interrupted.
    void concurrentExportIsToldAnotherIsRunning()
    {
        // The open transaction makes the folder busy, even for calls from the same process. Both
        // recovery and a second export must say so and leave the staged files alone, so that the
        // first one can still commit its own content.
        const QString folder = path(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        FolderTransaction running(folder);
        running.addFile(u"yourscript.js"_s, "first");
        const QString expected = u"Another export into %1 is running"_s.arg(folder);
        QCOMPARE(failureMessage([&] { recoverInterruptedExport(folder); }), expected);
        QCOMPARE(failureMessage([&] {
            writeExport({ { u"yourscript.js"_s, "second", {} } }, folder);
        }),
            expected);
        running.commit();
        QCOMPARE(readAll(folder + u"/yourscript.js"_s), QByteArray("first"));
    }

    void unwritableFolderIsReportedWithTheFile()
    {
        const std::unique_ptr<QTemporaryDir> root = reachableFixtureFolder();
        const QString folder = root->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        // Readable by the unprivileged child as well, but writable by nobody.
        QVERIFY(QFile::setPermissions(root->path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // No write bit for anyone, so creating a file fails with EACCES. Root is not held back by
        // such bits, which is why the export below runs as an ordinary user.
        QVERIFY(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const std::optional<QString> message = failureAsOrdinaryUser([&] {
            writeExport({ { u"yourscript.js"_s, "script", {} } }, folder);
        });
        // Write permission comes back before a skip or a failed check can end the test, so the
        // temporary folder can be cleared even if the export left something in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // An empty result means that root rights could not be given up and nothing was tested; it
        // does not mean that the export succeeded.
        if (!message)
            QSKIP("Running as root and unable to give up root rights for the permission check");
        QCOMPARE(*message, u"Cannot write %1: %2"_s.arg(folder + u"/yourscript.js"_s, systemText(EACCES)));
        QVERIFY(entries(folder).isEmpty());
    }

    void missingFolderIsReportedWithTheFile()
    {
        // The constructor accepts a folder that does not exist. The error comes with the first
        // addFile, so the message can name the file that could not be written and not just the
        // folder.
        FolderTransaction transaction(path(u"absent"_s));
        const QString message = failureMessage([&] { transaction.addFile(u"rollover.html"_s, "page"); });
        QCOMPARE(message, u"Cannot write %1: %2"_s.arg(path(u"absent/rollover.html"_s), systemText(ENOENT)));
    }
};

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestExportWriter)
#include "tst_exportwriter.moc"
