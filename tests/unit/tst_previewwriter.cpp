/*
 * Checks how writePreview puts a rollover preview on disk: a page named tmphtm.htm, the script as
 * rlskt.js and the chosen pictures, all in one folder. Each test starts from the files init() lays
 * out, changes settings or the file system, and goes through run(), which builds the page text and
 * hands it to writePreview; preview() wraps run() for tests that need only the page's path. A page
 * that cannot be made or written raises an exception before anything is copied, while a file that
 * cannot be copied is listed in the result and the others still land.
 */
#include "core/Exception.h"
#include "rules/PreviewWriter.h"

#include "ExampleCode.h"
#include "WriterFixtures.h"

#include "core/RolloverOutput.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Hoverlux::RolloverSettings)

namespace {

// The page's head declares the pictures the mode shows, and no other.
QByteArray pageHead(bool secondImage, bool onClickImage)
{
    // The order up, down, click is part of the expected bytes, as the page is compared whole.
    // pageHead(true, false) gives the up and down pairs and no line for press.gif.
    QStringList objects { u"if (document.images) {"_s, u"Hoverlux1up=new Image();"_s,
        u"Hoverlux1up.src=\"off.gif\";"_s };
    if (secondImage)
        objects << u"Hoverlux1down=new Image();"_s << u"Hoverlux1down.src=\"on.gif\";"_s;
    if (onClickImage)
        objects << u"Hoverlux1click=new Image();"_s << u"Hoverlux1click.src=\"press.gif\";"_s;
    objects << u"}"_s;
    return crlfLines(previewPageHead(objects));
}
const QByteArray pageEnd = QByteArrayLiteral("</body></html>\r\n");

} // namespace

// Qt Test runs init() before every test function and again before every row of a _data table, so
// no test sees files left by another.
class TestPreviewWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void pageIsWrittenByteForByte_data();
    void pageIsWrittenByteForByte();
    void secondPreviewReplacesCopyWhoseContentDiffers();
    void identicalCopyIsLeftAsItIs();
    void scriptIsCopiedOnlyOnce();
    void failedCopiesAreReportedAndTheRestLand_data();
    void failedCopiesAreReportedAndTheRestLand();
    void unreadablePictureIsReported();
    void noneNamesNoPicture();
    void missingScriptIsReportedOnlyWithoutAnEarlierCopy();
    void pictureNamedLikeThePageIsRefused();
    void resultListsThePreviewsFiles();
    void refusedPreviewTouchesNoFile();

    void unwritableFolderReportsAccessDeniedAndCopiesNothing();
    void failedWriteKeepsEarlierPageAndCopiesNothing();
    void linkAtPageIsReplacedNotFollowed_data();
    void linkAtPageIsReplacedNotFollowed();
    void linkAtCopyDestinationIsNotFollowed();

    void namesBeyondAsciiLeadWithByteOrderMark();

    void ioErrorTextNamesTheFailure_data();
    void ioErrorTextNamesTheFailure();

private:
    RolloverSettings settings(bool linkToUrl, bool secondImage, bool onClickImage) const;
    QString preview(const RolloverSettings &settings) const;
    PreviewResult run(const RolloverSettings &settings, const QString &scriptPath) const;

    // Owns the fixture folder; giving it a new value in init() deletes the previous test's folder
    // with all its content. The three paths below point inside it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_temp; // the folder the preview writes into, with its "/"
    QString m_pictures; // where the chosen pictures lie
    QString m_script; // the rollover script's temporary file
};

// The folder for the preview starts empty, so a listing of it shows just what the preview made.
// Each source file has its own content, which lets a test tell from the bytes which of them landed
// under a name.
void TestPreviewWriter::init()
{
    m_root = reachableFixtureFolder();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkdir(u"temp"_s));
    QVERIFY(QDir(m_root->path()).mkdir(u"pics"_s));
    // The slash at the end stays in the path: the tests append bare file names to it, and without
    // it "temp" and "off.gif" would run together as "tempoff.gif".
    m_temp = m_root->filePath(u"temp/"_s);
    m_pictures = m_root->filePath(u"pics/"_s);
    m_script = m_root->filePath(u"script.js"_s);
    writeFile(m_pictures + u"off.gif"_s, "GIF89a    UP");
    writeFile(m_pictures + u"on.gif"_s, "GIF89a    DOWN");
    writeFile(m_pictures + u"press.gif"_s, "GIF89a    CLICK");
    writeFile(m_script, "SCRIPT");
}

// All three picture paths are filled in whatever the flags say. That is why press.gif is expected
// in the preview folder even for a row whose on-click image is switched off.
RolloverSettings TestPreviewWriter::settings(bool linkToUrl, bool secondImage, bool onClickImage) const
{
    return exampleSettings(m_pictures + u"off.gif"_s, m_pictures + u"on.gif"_s, m_pictures + u"press.gif"_s,
        linkToUrl, secondImage, onClickImage);
}

// An exception from run() passes through, which the tests of refused previews rely on. A failed
// copy is merely logged and does not fail the test, so a test that cares about copies must look
// into the folder or call run() and check its failures.
QString TestPreviewWriter::preview(const RolloverSettings &settings) const
{
    const PreviewResult result = run(settings, m_script);
    for (const PreviewCopyFailure &failure : result.failures)
        qWarning("unexpected copy failure: %s %s: %s", qPrintable(failure.what), qPrintable(failure.source),
            qPrintable(failure.reason));
    return result.pagePath;
}

PreviewResult TestPreviewWriter::run(const RolloverSettings &settings, const QString &scriptPath) const
{
    // The border is set here because the expected bodies contain border="0"; the rest of the
    // appearance keeps its defaults.
    Project project { settings, {} };
    project.appearance.border = u"0"_s;
    // The page text is an argument, so it is complete before writePreview starts; an exception
    // while building it leaves the folder untouched.
    return writePreview(RolloverOutput(project).previewPage(), settings, m_temp, scriptPath);
}

// Each row holds only the part between pageHead() and pageEnd, with its CRLF line ends. Handlers
// follow the flags: a secondary image adds onmouseover, an on-click image adds onmousedown, and
// either one brings onmouseout to restore the first picture.
void TestPreviewWriter::pageIsWrittenByteForByte_data()
{
    QTest::addColumn<bool>("linkToUrl");
    QTest::addColumn<bool>("secondImage");
    QTest::addColumn<bool>("onClickImage");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("linked, secondary and on-click")
        << true << true << true
        << QByteArrayLiteral(
               "<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
               "onmouseout=\"buttonup('Hoverlux1')\" onmousedown=\"buttonclick('Hoverlux1')\">\r\n"
               "<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>\r\n");
    QTest::newRow("linked, secondary")
        << true << true << false
        << QByteArrayLiteral("<a href=\"next.htm\" target=\"_self\" onmouseover=\"buttondown('Hoverlux1')\" "
                             "onmouseout=\"buttonup('Hoverlux1')\">\r\n"
                             "<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>\r\n");
    QTest::newRow("linked, on-click")
        << true << false << true
        << QByteArrayLiteral("<a href=\"next.htm\" target=\"_self\" onmouseout=\"buttonup('Hoverlux1')\" "
                             "onmousedown=\"buttonclick('Hoverlux1')\">\r\n"
                             "<img src=\"off.gif\" name=\"Hoverlux1\" border=\"0\"></a>\r\n");
    // Without a link there is no anchor to carry the handlers, so they move into the img tag,
    // ahead of the border.
    QTest::newRow("unlinked, secondary")
        << false << true << false
        << QByteArrayLiteral(
               "<img src=\"off.gif\" name=\"Hoverlux1\" onmouseover=\"buttondown('Hoverlux1')\" "
               "onmouseout=\"buttonup('Hoverlux1')\" border=\"0\">\r\n");
    // This combination gives an empty body, yet it is not refused: the page is still written, as
    // the head directly followed by the closing tags.
    QTest::newRow("unlinked, on-click") << false << false << true << QByteArray();
}

void TestPreviewWriter::pageIsWrittenByteForByte()
{
    QFETCH(bool, linkToUrl);
    QFETCH(bool, secondImage);
    QFETCH(bool, onClickImage);
    QFETCH(QByteArray, body);

    const QString page = preview(settings(linkToUrl, secondImage, onClickImage));

    QCOMPARE(page, m_temp + u"tmphtm.htm"_s);
    // A comparison of raw bytes also catches a wrong line end or a stray byte order mark, which a
    // comparison of decoded text could hide.
    QCOMPARE(readAll(page), pageHead(secondImage, onClickImage) + body + pageEnd);
    // The script and all three pictures travel along, whatever the mode.
    QCOMPARE(entries(m_temp),
        (QStringList { u"off.gif"_s, u"on.gif"_s, u"press.gif"_s, u"rlskt.js"_s, u"tmphtm.htm"_s }));
    QCOMPARE(readAll(m_temp + u"rlskt.js"_s), "SCRIPT");
    QCOMPARE(readAll(m_temp + u"off.gif"_s), "GIF89a    UP");
    QCOMPARE(readAll(m_temp + u"on.gif"_s), "GIF89a    DOWN");
    QCOMPARE(readAll(m_temp + u"press.gif"_s), "GIF89a    CLICK");
}

// The first preview leaves an off.gif in the folder; the second chooses a different picture that
// has the same file name. Keeping the old copy because the name exists would show the wrong
// picture.
void TestPreviewWriter::secondPreviewReplacesCopyWhoseContentDiffers()
{
    preview(settings(true, true, false));

    QVERIFY(QDir(m_root->path()).mkdir(u"other"_s));
    const QString otherUp = m_root->filePath(u"other/off.gif"_s);
    writeFile(otherUp, "GIF89a    OTHER UP"); // another picture of the same name
    RolloverSettings second = settings(false, true, false);
    // The new image name tells the pages apart: finding no "Hoverlux1" afterwards proves that the
    // old page was replaced as a whole, not added to.
    second.imageName = u"Second"_s;
    second.upPath = otherUp;
    const PreviewResult result = run(second, m_script);

    QCOMPARE(result.failures.size(), 0);
    const QByteArray page = readAll(m_temp + u"tmphtm.htm"_s);
    QVERIFY(page.contains("Secondup.src=\"off.gif\";\r\n"));
    QVERIFY(!page.contains("Hoverlux1"));
    QVERIFY(page.endsWith("onmouseout=\"buttonup('Second')\" border=\"0\">\r\n</body></html>\r\n"));
    QCOMPARE(readAll(m_temp + u"off.gif"_s), "GIF89a    OTHER UP");
    QCOMPARE(entries(m_temp),
        (QStringList { u"off.gif"_s, u"on.gif"_s, u"press.gif"_s, u"rlskt.js"_s, u"tmphtm.htm"_s }));
}

// Pictures are judged by content, not by where they come from: a source in another folder with the
// same name and bytes must not cause a new copy.
void TestPreviewWriter::identicalCopyIsLeftAsItIs()
{
    preview(settings(true, true, true));
    // The inode number identifies the file itself. A copy that was written anew and moved into
    // place would have another number even with equal bytes, which comparing contents could not
    // reveal.
    const auto inodeOf = [](const QString &path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t before = inodeOf(m_temp + u"off.gif"_s);
    // The lambda answers 0 when stat fails. Ruling that out here keeps two failed calls from
    // comparing as equal further down.
    QVERIFY(before != 0);

    // Another file of the same name and content, and the same file again.
    QVERIFY(QDir(m_root->path()).mkdir(u"same"_s));
    writeFile(m_root->filePath(u"same/off.gif"_s), "GIF89a    UP");
    RolloverSettings again = settings(true, true, true);
    again.upPath = m_root->filePath(u"same/off.gif"_s);
    preview(again);

    QCOMPARE(inodeOf(m_temp + u"off.gif"_s), before);
    QCOMPARE(readAll(m_temp + u"off.gif"_s), "GIF89a    UP");
    QCOMPARE(entries(m_temp),
        (QStringList { u"off.gif"_s, u"on.gif"_s, u"press.gif"_s, u"rlskt.js"_s, u"tmphtm.htm"_s }));
}

// Unlike a picture, the script is not compared with its source: once rlskt.js is in the folder it
// stays. After the source changes to "CHANGED SCRIPT" the copy must still read "SCRIPT".
void TestPreviewWriter::scriptIsCopiedOnlyOnce()
{
    preview(settings(true, true, false));
    writeFile(m_script, "CHANGED SCRIPT");
    preview(settings(true, true, false));
    QCOMPARE(readAll(m_temp + u"rlskt.js"_s), "SCRIPT");

    // A copy left by an earlier run serves when the script's file has gone.
    QVERIFY(QFile::remove(m_script));
    preview(settings(true, true, false));
    QCOMPARE(readAll(m_temp + u"rlskt.js"_s), "SCRIPT");
}

void TestPreviewWriter::failedCopiesAreReportedAndTheRestLand_data()
{
    QTest::addColumn<QString>("role"); // "down" or "click"
    QTest::addColumn<QString>("kind"); // what lies at the picture's path
    QTest::addColumn<QString>("reason");

    // The test has no branch for "missing": the path is simply never created, so opening it gives
    // ENOENT.
    QTest::newRow("missing secondary picture") << u"down"_s << u"missing"_s << systemText(ENOENT);
    QTest::newRow("secondary picture is a named pipe")
        << u"down"_s << u"fifo"_s << u"Is a named pipe (FIFO), not a regular file"_s;
    QTest::newRow("on-click picture is a folder") << u"click"_s << u"folder"_s << systemText(EISDIR);
    QTest::newRow("on-click picture is a device")
        << u"click"_s << u"device"_s << u"Is a device, not a regular file"_s;
    // The path here runs through off.gif as if it were a folder, off.gif/odd.gif, and the system
    // answers ENOTDIR rather than ENOENT.
    QTest::newRow("folder of the picture is a file") << u"down"_s << u"under a file"_s << systemText(ENOTDIR);
}

// Exactly one picture is made impossible to copy in each row. The test then checks the report's
// wording and that the page, the script and the other pictures arrived all the same.
void TestPreviewWriter::failedCopiesAreReportedAndTheRestLand()
{
    QFETCH(QString, role);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // The path for four of the kinds starts from this name; the device and "under a file" branches
    // replace it.
    QString path = m_root->filePath(u"odd.gif"_s);
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"folder")
        QVERIFY(QDir(m_root->path()).mkdir(u"odd.gif"_s));
    else if (kind == u"device")
        path = u"/dev/null"_s;
    else if (kind == u"under a file")
        path = m_pictures + u"off.gif/odd.gif"_s;

    // Both extra pictures are switched on so that either role is in use. The conditional below
    // yields the member itself, not a copy, so the assignment changes just one of the two paths.
    RolloverSettings chosen = settings(true, true, true);
    (role == u"down" ? chosen.downPath : chosen.clickPath) = path;
    const PreviewResult result = run(chosen, m_script); // a pipe must not be waited on

    QCOMPARE(result.failures.size(), 1);
    const PreviewCopyFailure &failure = result.failures.constFirst();
    QCOMPARE(failure.what, role == u"down" ? u"secondary picture"_s : u"on-click picture"_s);
    QCOMPARE(failure.source, path);
    QCOMPARE(failure.reason, reason);
    QCOMPARE(previewFailuresMessage(result.failures),
        u"These files could not be copied for the preview:\n\n%1 %2: %3"_s.arg(failure.what, path, reason));
    // The page and every other copy are there all the same.
    QVERIFY(readAll(result.pagePath).startsWith("<HTML>"));
    QCOMPARE(readAll(m_temp + u"off.gif"_s), "GIF89a    UP");
    QCOMPARE(readAll(m_temp + u"rlskt.js"_s), "SCRIPT");
    // Looks at the picture that was not spoiled: press.gif when the secondary one is odd, on.gif
    // when the on-click one is.
    QCOMPARE(readAll(m_temp + (role == u"down" ? u"press.gif"_s : u"on.gif"_s)),
        role == u"down" ? "GIF89a    CLICK" : "GIF89a    DOWN");
    // A failed copy must not leave an empty or partial file behind. The second name is the one a
    // copy of /dev/null would have received.
    QVERIFY(!QFile::exists(m_temp + u"odd.gif"_s));
    QVERIFY(!QFile::exists(m_temp + u"null"_s));
}

// Root reads files whatever their mode, so the check has to run as an ordinary user, and
// everything except on.gif must be open to that user.
void TestPreviewWriter::unreadablePictureIsReported()
{
    // The ordinary user may be neither owner nor group member here, so access comes from the
    // rights for others. The preview folder needs write access too, or the page itself would fail
    // first.
    QVERIFY(QFile::setPermissions(m_root->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));
    for (const QString &folder : { m_temp, m_pictures })
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(m_script, QFile::ReadOwner | QFile::ReadOther));
    for (const char16_t *name : { u"off.gif", u"press.gif" })
        QVERIFY(QFile::setPermissions(
            m_pictures + QString::fromUtf16(name), QFile::ReadOwner | QFile::ReadOther));
    // Closed to its owner as well: unreadable to whoever runs the test.
    QVERIFY(QFile::setPermissions(m_pictures + u"on.gif"_s, QFile::WriteOwner));

    // The helper hands back the text of an exception thrown inside it. Copy failures do not throw,
    // so their message is wrapped in one to bring it out.
    const std::optional<QString> message = failureAsOrdinaryUser(
        [&] { throw Exception(previewFailuresMessage(run(settings(true, true, true), m_script).failures)); });
    if (!message)
        QSKIP("Running as root and unable to give up root rights for the permission check");

    QCOMPARE(*message,
        u"These files could not be copied for the preview:\n\nsecondary picture %1: %2"_s.arg(
            m_pictures + u"on.gif"_s, systemText(EACCES)));
}

void TestPreviewWriter::noneNamesNoPicture()
{
    // A file called "None" in the working folder is no picture either.
    QTemporaryDir working;
    // The current folder belongs to the whole process. It is put back before the first comparison,
    // since a failed one returns at once and would leave later tests in a folder that is about to
    // be deleted.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    // With this file present, treating "None" as a relative path would find something to copy, and
    // the listing at the end would show it.
    writeFile(u"None"_s, "NOT A PICTURE");
    RolloverSettings never = settings(true, true, false);
    never.clickPath = u"None"_s;

    const PreviewResult result = run(never, m_script);
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(result.failures.size(), 0);
    // Switched off and never chosen, the on-click picture is not declared:
    // the page would ask for a file "None" on every view.
    QVERIFY(!readAll(result.pagePath).contains("Hoverlux1click"));
    QVERIFY(!readAll(result.pagePath).contains("None"));
    QCOMPARE(entries(m_temp), (QStringList { u"off.gif"_s, u"on.gif"_s, u"rlskt.js"_s, u"tmphtm.htm"_s }));
}

// Three runs share one folder: with no script and no copy the failure is reported, with a script
// the copy is made, and with the script gone again the copy from the second run is enough.
void TestPreviewWriter::missingScriptIsReportedOnlyWithoutAnEarlierCopy()
{
    // The stored script reports an empty name once its file is gone.
    PreviewResult result = run(settings(true, true, false), QString());
    QCOMPARE(previewFailuresMessage(result.failures),
        u"These files could not be copied for the preview:\n\nrollover script: its temporary file is missing"_s);
    QVERIFY(!QFile::exists(m_temp + u"rlskt.js"_s));

    result = run(settings(true, true, false), m_script);
    QCOMPARE(result.failures.size(), 0);
    QVERIFY(QFile::remove(m_script));
    result = run(settings(true, true, false), QString());
    QCOMPARE(result.failures.size(), 0);
    QCOMPARE(readAll(m_temp + u"rlskt.js"_s), "SCRIPT");
}

// The picture exists and is readable, so its name alone causes the refusal. Copied under that name
// it would overwrite the page that displays it.
void TestPreviewWriter::pictureNamedLikeThePageIsRefused()
{
    writeFile(m_pictures + u"tmphtm.htm"_s, "GIF89a    A PICTURE");
    RolloverSettings odd = settings(true, true, false);
    odd.downPath = m_pictures + u"tmphtm.htm"_s;

    const PreviewResult result = run(odd, m_script);

    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.constFirst().reason, u"its name is that of the preview's own page"_s);
    QVERIFY(readAll(m_temp + u"tmphtm.htm"_s).startsWith("<HTML>"));
}

// The list holds bare names in the order page, script, pictures, whereas pagePath is a full path.
// A picture chosen for two roles appears once, and one that could not be copied, gone.gif, does
// not appear at all.
void TestPreviewWriter::resultListsThePreviewsFiles()
{
    RolloverSettings chosen = settings(true, true, true);
    chosen.downPath = chosen.upPath; // one path chosen twice
    chosen.clickPath = m_pictures + u"gone.gif"_s;

    const PreviewResult result = run(chosen, m_script);

    QCOMPARE(result.pagePath, m_temp + u"tmphtm.htm"_s);
    QCOMPARE(result.files, (QStringList { u"tmphtm.htm"_s, u"rlskt.js"_s, u"off.gif"_s }));
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.constFirst().what, u"on-click picture"_s);
}

// With neither a secondary nor an on-click image there is nothing to roll over to. The refusal
// must come before the page is written, hence the empty folder.
void TestPreviewWriter::refusedPreviewTouchesNoFile()
{
    QCOMPARE(failureMessage([&] { preview(settings(true, false, false)); }), u"Choose images first"_s);
    QCOMPARE(entries(m_temp), QStringList());
}

void TestPreviewWriter::unwritableFolderReportsAccessDeniedAndCopiesNothing()
{
    // Readable by the unprivileged child as well, but writable by nobody.
    QVERIFY(QFile::setPermissions(m_root->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(
        m_temp, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const std::optional<QString> message
        = failureAsOrdinaryUser([&] { preview(settings(true, true, true)); });
    // Done before the skip and the comparisons, which leave the function at once, so that none of
    // those ways out keeps the folder read-only.
    QVERIFY(QFile::setPermissions(m_temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!message)
        QSKIP("Running as root and unable to give up root rights for the permission check");

    QCOMPARE(*message, u"File access denied"_s);
    QCOMPARE(entries(m_temp), QStringList());
}

// The page has to be complete before it takes the place of the old one; writing straight into
// tmphtm.htm would already have destroyed "EARLIER" when the cap was hit.
void TestPreviewWriter::failedWriteKeepsEarlierPageAndCopiesNothing()
{
    writeFile(m_temp + u"tmphtm.htm"_s, "EARLIER");

    // The page is far longer than the cap; the script and pictures are not,
    // so a copy attempted after the failure would land.
    QString message;
    {
        // The script is 6 bytes long and the pictures 12 to 15, all under the 64 allowed. The
        // braces end the cap before the results are read and checked.
        FileSizeCap cap(64);
        QVERIFY(cap.active());
        message = failureMessage([&] { preview(settings(true, true, true)); });
    }

    QCOMPARE(message, u"I/O error %1"_s.arg(EFBIG));
    // The old page alone may remain: no script, no pictures and no half-written temporary file.
    QCOMPARE(entries(m_temp), QStringList { u"tmphtm.htm"_s });
    QCOMPARE(readAll(m_temp + u"tmphtm.htm"_s), "EARLIER");
}

void TestPreviewWriter::linkAtPageIsReplacedNotFollowed_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to an existing file") << true;
    QTest::newRow("dangling link") << false;
}

// Opening the page's name for writing would follow the link and overwrite the victim, or create it
// where the link dangles. The page must instead end up as a regular file in the link's place.
void TestPreviewWriter::linkAtPageIsReplacedNotFollowed()
{
    QFETCH(bool, targetExists);

    const QString victim = m_root->filePath(u"victim.txt"_s);
    if (targetExists)
        writeFile(victim, "VICTIM");
    QVERIFY(QFile::link(victim, m_temp + u"tmphtm.htm"_s));

    const QString page = preview(settings(true, true, false));

    QVERIFY(!QFileInfo(page).isSymLink());
    QVERIFY(readAll(page).startsWith(pageHead(true, false)));
    if (targetExists)
        QCOMPARE(readAll(victim), "VICTIM");
    else
        QVERIFY(!QFile::exists(victim));
}

// Both links point to files that do not exist, so a copy that followed one would show itself by
// creating the target.
void TestPreviewWriter::linkAtCopyDestinationIsNotFollowed()
{
    const QString victim = m_root->filePath(u"victim.gif"_s);
    QVERIFY(QFile::link(victim, m_temp + u"on.gif"_s));
    QVERIFY(QFile::link(m_root->filePath(u"victim.js"_s), m_temp + u"rlskt.js"_s));

    preview(settings(true, true, false));

    QVERIFY(!QFile::exists(victim));
    QVERIFY(!QFile::exists(m_root->filePath(u"victim.js"_s)));
    // Whatever holds the script copy's name is kept; a picture's is replaced.
    QVERIFY(QFileInfo(m_temp + u"rlskt.js"_s).isSymLink());
    // A link is looked for directly because QFile::exists() follows links and answers false for a
    // dangling one.
    QVERIFY(!QFileInfo(m_temp + u"on.gif"_s).isSymLink());
    QCOMPARE(readAll(m_temp + u"on.gif"_s), "GIF89a    DOWN");
    QCOMPARE(readAll(m_temp + u"off.gif"_s), "GIF89a    UP");
}

void TestPreviewWriter::namesBeyondAsciiLeadWithByteOrderMark()
{
    const QString name = u"Grüße Bild.GIF"_s;
    writeFile(m_pictures + name, "GIF89a    UMLAUT");
    // The local variable hides the method of the same name, which therefore has to be called
    // through this.
    RolloverSettings settings = this->settings(true, true, false);
    settings.upPath = m_pictures + name;

    const QByteArray page = readAll(preview(settings));

    // The mark must open the file and occur once; a second one would mean it was added again to a
    // part of the page.
    QVERIFY(page.startsWith("\xEF\xBB\xBF<HTML>\r\n"));
    QCOMPARE(page.count("\xEF\xBB\xBF"), 1);
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of the name is one.
    QVERIFY(page.contains("<img src=\"Gr\xC3\xBC\xC3\x9F"
                          "e Bild.GIF\" name=\"Hoverlux1\""));
    QCOMPARE(readAll(m_temp + name), "GIF89a    UMLAUT");
    // The plain ASCII pages of pageIsWrittenByteForByte start with "<HTML>".
}

// Three codes count as refused access and two as a full disk; any other falls back to its number.
// EIO is 5 on Linux, so its row expects "I/O error 5".
void TestPreviewWriter::ioErrorTextNamesTheFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("EACCES") << EACCES << u"File access denied"_s;
    QTest::newRow("EPERM") << EPERM << u"File access denied"_s;
    QTest::newRow("EROFS") << EROFS << u"File access denied"_s;
    QTest::newRow("ENOSPC") << ENOSPC << u"Disk full"_s;
    QTest::newRow("EDQUOT") << EDQUOT << u"Disk full"_s;
    QTest::newRow("EIO") << EIO << u"I/O error %1"_s.arg(EIO);
    QTest::newRow("ENOTDIR") << ENOTDIR << u"I/O error %1"_s.arg(ENOTDIR);
}

void TestPreviewWriter::ioErrorTextNamesTheFailure()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(ioErrorText(code), text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPreviewWriter)
#include "tst_previewwriter.moc"
