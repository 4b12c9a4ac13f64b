// The command-line work on projects, linked without widgets or the GUI
// module: this test links the headless library alone.

#include "WriterFixtures.h"
#include "headless/ProjectCommands.h"
#include "project/ProjectFile.h"

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns everything written to the stream so far and leaves the position at its end. Later
// messages are therefore added after the earlier ones, and a further call returns them all again.
QByteArray contentOf(std::FILE *file)
{
    // Going from writing to reading on one stream needs a repositioning call in between; this one
    // also flushes what is still buffered.
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    // The loop ends when fread delivers nothing. 5000 bytes arrive as 4096 and then 904, and
    // appending by length keeps any zero bytes.
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(got));
    return bytes;
}

// The head of a PNG picture of this size: enough for its size to be read.
QByteArray png(quint32 width, quint32 height)
{
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // would stop.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const quint32 side : { width, height }) {
        // PNG stores numbers with the highest byte first: a width of 30 becomes 00 00 00 1e.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((side >> shift) & 0xff);
    }
    return bytes + QByteArray("\x08\x02\0\0\0", 5);
}

// A modern rollover of two 30 x 20 pictures in folder, linked to page2.html,
// whose pictures go into picturesFolder.
Project modernProject(const QTemporaryDir &folder, const QString &picturesFolder)
{
    // The files have to exist, as the modern code takes its width and height attributes from them.
    writeFile(folder.filePath(u"a.png"_s), png(30, 20));
    writeFile(folder.filePath(u"b.png"_s), png(30, 20));
    Project project;
    project.rollover = { u"First"_s, folder.filePath(u"a.png"_s), folder.filePath(u"b.png"_s), u"None"_s,
        true, false, true, u"page2.html"_s, u"_self"_s };
    // The text is required for a linked image: with altEnabled off, the modern code is refused.
    project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), true, u"Page two"_s };
    project.codeStyle = CodeStyle::Modern;
    project.picturesFolder = picturesFolder;
    return project;
}

} // namespace

// Calls the command-line functions inside the test process, giving them temporary files in place
// of standard output and standard error. Exit codes and the exact text can then be checked without
// starting a program.
class TestProjectCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriesTheStoredScript()
    {
        // HOVERLUX_SOURCE_DIR is joined to the path as adjacent string literals, so the build must
        // define it as a quoted string.
        QFile shipped(QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(storedRolloverScript(), shipped.readAll());
    }

    // An empty "said" marks the row that succeeds and makes the test compare the printed code. The
    // other rows name a part of the one error line expected.
    void printsTheCodeOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("imageName");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");

        QTest::newRow("named") << u"Next"_s << u"/dev/stdout"_s << 0 << QString();
        QTest::newRow("unnamed") << QString() << u"/dev/stdout"_s << 1 << u"Name the image first"_s;
        QTest::newRow("output full") << u"Next"_s << u"/dev/full"_s << 1 << u"Cannot write the code: "_s;
    }

    void printsTheCodeOrSaysWhyNot()
    {
        QFETCH(QString, imageName);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(QString, said);

        QTemporaryDir folder;
        Project project;
        // Neither GIF is ever created: this code style prints no sizes and so gets by with the
        // file names.
        project.rollover = { imageName, folder.filePath(u"a.gif"_s), folder.filePath(u"b.gif"_s), u"None"_s,
            true, false, true, u"page2.html"_s, u"_self"_s };
        project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, QString() };
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);

        // Linux lets /dev/full be opened but fails every write to it for lack of space. Short
        // output may sit in the stream's buffer until it is flushed, so the error can surface as
        // late as that. Any other value of the column means a temporary file.
        std::FILE *out = output == u"/dev/full"_s ? std::fopen("/dev/full", "w") : std::tmpfile();
        std::FILE *err = std::tmpfile();
        QVERIFY(out && err);
        QCOMPARE(printProjectCode(path, out, err), exitCode);
        const QByteArray errors = contentOf(err);
        if (said.isEmpty()) {
            QCOMPARE(errors, QByteArray());
            QCOMPARE(contentOf(out),
                QByteArray("<script src=\"yourscript.js\" language=\"JavaScript\"></script>\n"
                           "<a href=\"page2.html\" target=\"_self\" onmouseover=\"buttondown('Next')\" "
                           "onmouseout=\"buttonup('Next')\">\n"
                           "<img src=\"a.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" "
                           "name=\"Next\"></a>\n"));
        } else {
            // A failure is one line that starts with the program's name, as scripts and users
            // expect from a command.
            QVERIFY2(errors.startsWith("hoverlux: ") && errors.count('\n') == 1, errors.constData());
            QVERIFY2(errors.contains(said.toUtf8()), errors.constData());
        }
        std::fclose(out);
        std::fclose(err);
    }

    void exportSaysWhyAFolderCannotBeMade_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("capped");
        QTest::addColumn<QString>("said");

        // The %1 stands for the temporary folder, whose path is known only once the test runs. The
        // other row has no such place, so the test fills it in for this one alone.
        QTest::newRow("a folder under a file")
            << u"plain/site"_s << false
            << u"Cannot make the folder %1/plain/site: "_s + QString::fromLocal8Bit(std::strerror(ENOTDIR));
        QTest::newRow("folders made, then the export fails")
            << u"site/next"_s << true << QString::fromLocal8Bit(std::strerror(EFBIG));
    }

    void exportSaysWhyAFolderCannotBeMade()
    {
        QFETCH(QString, typed);
        QFETCH(bool, capped);
        QFETCH(QString, said);

        QTemporaryDir folder;
        QVERIFY(QFile::copy(
            QStringLiteral(HOVERLUX_SOURCE_DIR "/samples/s1up.gif"), folder.filePath(u"a.gif"_s)));
        // Larger than the cap below, which the stored script's copy is not.
        QVERIFY(QFile::copy(QStringLiteral(HOVERLUX_SOURCE_DIR "/data/screenshots/main-window.png"),
            folder.filePath(u"b.png"_s)));
        // An empty regular file that stands where the typed path "plain/site" needs a folder.
        QFile plain(folder.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        Project project;
        project.rollover = { u"Next"_s, folder.filePath(u"a.gif"_s), folder.filePath(u"b.png"_s), u"None"_s,
            true, false, true, u"page2.html"_s, u"_self"_s };
        project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, QString() };
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);
        // Taken after the project file is written, so that the last comparison shows only what the
        // export left. In the capped row, "site" and "site/next" are made first and must be
        // removed again when the export fails.
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        std::FILE *err = std::tmpfile();
        QVERIFY(err);
        int exitCode = 0;
        {
            // The optional lets one block serve both rows, with the cap built only when asked for.
            // It ends with the block, before the messages are read back.
            std::optional<FileSizeCap> cap;
            if (capped)
                cap.emplace(8192);
            exitCode = exportProject(folder.filePath(typed), path, false, err);
        }
        const QByteArray errors = contentOf(err);
        std::fclose(err);
        QCOMPARE(exitCode, 1);
        QVERIFY2(errors.startsWith("hoverlux: ") && errors.count('\n') == 1, errors.constData());
        const QString expected = capped ? said : said.arg(folder.path());
        QVERIFY2(errors.trimmed().endsWith(expected.toLocal8Bit()), errors.constData());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // The command line follows the project's code style and pictures folder:
    // the modern code's lines, sizes from the files, and exports that share
    // a folder, refusing without --force only files of other bytes.
    void modernProjectOnTheCommandLine()
    {
        QTemporaryDir folder;
        // The folder is given with a slash at its end, yet the code must read img/a.png with a
        // single one.
        Project project = modernProject(folder, u"img/"_s);
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);

        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        QCOMPARE(printProjectCode(path, out, err), 0);
        QCOMPARE(contentOf(out),
            QByteArray(
                "<link rel=\"stylesheet\" href=\"hoverlux.css\">\n"
                "<a class=\"hoverlux\" href=\"page2.html\" target=\"_self\">\n"
                "<img class=\"hoverlux-up\" src=\"img/a.png\" width=\"30\" height=\"20\" alt=\"Page two\">\n"
                "<img class=\"hoverlux-over\" src=\"img/b.png\" width=\"30\" height=\"20\" alt=\"\">\n"
                "</a>\n"));
        std::fclose(out);

        const QString site = folder.filePath(u"site"_s);
        QCOMPARE(exportProject(site, path, false, err), 0);
        QCOMPARE(entries(site), (QStringList { u"First.html"_s, u"hoverlux.css"_s, u"img"_s }));
        QCOMPARE(entries(site + u"/img"_s), (QStringList { u"a.png"_s, u"b.png"_s }));

        // Only the page's name changes. The style sheet and the pictures would be written with the
        // bytes they already have, so sharing the folder needs no force and prints nothing.
        project.rollover.imageName = u"Second"_s;
        writeProjectFile(project, path);
        QCOMPARE(exportProject(site, path, false, err), 0);
        QCOMPARE(
            entries(site), (QStringList { u"First.html"_s, u"Second.html"_s, u"hoverlux.css"_s, u"img"_s }));
        QCOMPARE(contentOf(err), QByteArray());

        // A width of 31 instead of 30 changes a single byte, and that already makes it a different
        // file. The refusal must name this picture but not hoverlux.css, which still matches.
        writeFile(site + u"/img/b.png"_s, png(31, 20));
        QCOMPARE(exportProject(site, path, false, err), 1);
        const QByteArray said = contentOf(err);
        QVERIFY2(said.contains("img/b.png") && said.contains("--force") && !said.contains("hoverlux.css"),
            said.constData());
        // The third argument is what --force sets; with it the differing picture is overwritten by
        // the project's own.
        QCOMPARE(exportProject(site, path, true, err), 0);
        QCOMPARE(readAll(site + u"/img/b.png"_s), png(30, 20));

        // Without a name for the linked image, the modern code is refused.
        project.appearance.altEnabled = false;
        writeProjectFile(project, path);
        // New streams are used because err still holds the message of the refused export.
        std::FILE *refusedOut = std::tmpfile();
        std::FILE *refusedErr = std::tmpfile();
        QCOMPARE(printProjectCode(path, refusedOut, refusedErr), 1);
        QVERIFY(contentOf(refusedErr).contains("\"Set alternative text:\""));
        QCOMPARE(contentOf(refusedOut), QByteArray());
        std::fclose(refusedOut);
        std::fclose(refusedErr);
        std::fclose(err);
    }

    // A link on the way to the pictures folder that another user planted in
    // the export folder leads nowhere: nothing is made where it points.
    void picturesFolderThroughAnotherUsersLinkIsRefused()
    {
        QTemporaryDir folder;
        const Project project = modernProject(folder, u"img/sub"_s);
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);
        const QString site = folder.filePath(u"site"_s);
        const QString theirs = folder.filePath(u"theirs"_s);
        QVERIFY(QDir().mkpath(site) && QDir().mkpath(theirs));
        QVERIFY(QFile::link(theirs, site + u"/img"_s));
        // lchown changes the link itself, where chown would change the folder it points to.
        // Without root rights the link stays the test's own, and the case cannot be set up.
        if (::lchown(QFile::encodeName(site + u"/img"_s).constData(), 65534, 65534) != 0)
            QSKIP("Only root can give a file to another user");

        std::FILE *err = std::tmpfile();
        QCOMPARE(exportProject(site, path, false, err), 1);
        const QByteArray said = contentOf(err);
        std::fclose(err);
        QVERIFY2(said.contains("another user owns the link"), said.constData());
        // Following the link would have made "sub" in here. The export folder, too, must hold
        // nothing but the link, with no page or style sheet left from the refused export.
        QCOMPARE(entries(theirs), QStringList());
        QCOMPARE(entries(site), QStringList { u"img"_s });
    }
};

QTEST_GUILESS_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
