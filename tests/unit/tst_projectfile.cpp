/*
 * Checks that a project turned into JSON comes back unchanged, that damaged or foreign content is
 * refused with a telling message, and that a save that fails leaves the earlier file as it was.
 * Tests start from defaults(), change a few settings, pass the project through
 * projectFileContent() or writeProjectFile(), and compare what parseProjectFile() or
 * readProjectFile() makes of it. Refusals arrive as exceptions, which messageOf() turns into text.
 * The tests share one temporary folder: initTestCase() creates it before the data tables run, and
 * cleanup() empties it after each row, so rows can use the same file names again.
 */
#include "SmallDisk.h"
#include "core/Exception.h"
#include "project/ProjectFile.h"

#include <QtTest>

#include <functional>
#include <optional>

#include <unistd.h>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

// Lets the test tables carry a Project as a column value, which QTest passes around through Qt's
// metatypes. The macro specialises a Qt template, so it has to stand outside the namespaces and
// name the type in full.
Q_DECLARE_METATYPE(Hoverlux::Project)

namespace {

// Every character a file name may hold but "/" and NUL, from the controls
// to beyond the Basic Multilingual Plane.
QString everyFileNameCharacter()
{
    // The loop yields 254 characters, 1 to 255 without "/". The tail adds a line separator, two
    // more letters and an emoji that takes two UTF-16 units. The tests use the result only as text
    // inside a path and create no file of that name.
    QString name;
    for (char16_t c = 1; c < 0x100; ++c) {
        if (c != u'/')
            name += QChar(c);
    }
    return name + u"\u2028\u00e9\u4e2d\U0001F600.gif"_s;
}

// The members are filled by position, so a member added or moved in either settings struct can
// shift values into a neighbour of the same type without a compile error.
Project defaults()
{
    Project project;
    project.rollover = { u"Hoverlux1"_s, u"/opt/x/samples/s1down.gif"_s, u"/opt/x/samples/s1up.gif"_s,
        u"None"_s, true, false, true, u"https://example.org/"_s, u"_self"_s };
    project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, u"Type image description here"_s };
    return project;
}

// Returns the text of the Exception that action throws. If nothing is thrown the result is empty,
// so the callers' check for the message's beginning fails and an unexpected success doesn't go
// unnoticed. Exceptions of other types pass through.
QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// A valid project's JSON with one key set to value, or removed when value
// is undefined.
QByteArray projectWith(QLatin1StringView key, const QJsonValue &value)
{
    // Starting from the writer's own output keeps the rest of the file valid, so a refusal can be
    // put down to the one key that was changed.
    QJsonObject object = QJsonDocument::fromJson(projectFileContent(defaults(), u"/p/a.hoverlux"_s)).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson();
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One folder for the whole run: the data tables name paths in it.
    void initTestCase()
    {
        // The data functions dereference m_root, so it has to be filled here, before the first of
        // them runs. If the check fails, QTest doesn't go on to the tests.
        m_root.emplace();
        QVERIFY(m_root->isValid());
    }

    void cleanup()
    {
        // Removes the contents but keeps the folder itself, because m_root and the paths built
        // from it stay in use for the whole run.
        for (const QFileInfo &entry :
            QDir(m_root->path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void writtenProjectReadsBack_data()
    {
        QTest::addColumn<Project>("project");
        // How the primary picture is kept in the file.
        QTest::addColumn<QJsonValue>("stored");

        // The same folder that writtenProjectReadsBack() writes site.hoverlux into. That is what
        // makes the paths built from it relative to the project in the file.
        const QString here = m_root->path();
        Project project = defaults();
        QTest::newRow("as the program starts, pictures elsewhere")
            << project << QJsonValue(u"/opt/x/samples/s1down.gif"_s);

        // Each row keeps its own copy of the project, so changing this variable afterwards leaves
        // the rows already added alone.
        project.rollover.upPath = here + u"/button up.gif"_s;
        project.rollover.downPath = here + u"/pictures/deep/down.png"_s;
        // Not in its plain form: kept whole, so that it reads back the same.
        project.rollover.clickPath = here + u"/../above/./it.jpg"_s;
        QTest::newRow("beside, below and above the project") << project << QJsonValue(u"button up.gif"_s);

        project = defaults();
        project.rollover.upPath = here + u"/"_s + everyFileNameCharacter();
        project.rollover.downPath = u"/"_s + everyFileNameCharacter();
        // A picture really called "None" beside the project. Its path must stay distinct from the
        // bare text "None", which defaults() puts in the same setting.
        project.rollover.clickPath = here + u"/None"_s;
        QTest::newRow("every character a file name may hold")
            << project << QJsonValue(everyFileNameCharacter());

        project = defaults();
        project.rollover = { u"$caf\u00e9_2"_s, here + u"/a.gif"_s, here + u"/b.gif"_s, here + u"/c.gif"_s,
            false, true, true, u"mailto:x@example.org?subject=\"<&>\""_s, u"my frame \u00e9"_s };
        project.appearance
            = { u"-12"_s, u"+3"_s, u"1.5"_s, u"Baseline"_s, true, u"\"quoted\" & <b>alt</b> \u2603"_s };
        QTest::newRow("every switch on, texts beyond ASCII") << project << QJsonValue(u"a.gif"_s);

        project = defaults();
        // Empty texts must come back as empty texts: the primary picture is expected as an empty
        // string, not as null. The spaces hold a lone sign, which the file has to accept as well.
        project.rollover
            = { QString(), QString(), QString(), QString(), false, false, false, QString(), QString() };
        project.appearance = { QString(), u"-"_s, u"+"_s, u"Right"_s, false, QString() };
        QTest::newRow("everything empty") << project << QJsonValue(QString());
    }

    void writtenProjectReadsBack()
    {
        QFETCH(Project, project);
        QFETCH(QJsonValue, stored);

        const QString path = m_root->filePath(u"site.hoverlux"_s);
        writeProjectFile(project, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // Without a setting of format 2, the file stays in format 1.
        QCOMPARE(object.value("version"_L1), QJsonValue(1));
        // Looks at the file itself as well as the result of reading it. If writer and reader
        // agreed on a wrong form of the path, the round trip alone would still succeed.
        QCOMPARE(object.value("primaryPicture"_L1), stored);

        const Project read = readProjectFile(path);
        // Compared one setting at a time, so that a failure names the setting. A setting added to
        // these structs needs its own line here. The code style and the pictures folder are
        // covered by codeStyleAndPicturesFolderNeedFormat2().
        const RolloverSettings &r = read.rollover, &w = project.rollover;
        QCOMPARE(r.imageName, w.imageName);
        QCOMPARE(r.upPath, w.upPath);
        QCOMPARE(r.downPath, w.downPath);
        QCOMPARE(r.clickPath, w.clickPath);
        QCOMPARE(r.secondImage, w.secondImage);
        QCOMPARE(r.onClickImage, w.onClickImage);
        QCOMPARE(r.linkToUrl, w.linkToUrl);
        QCOMPARE(r.url, w.url);
        QCOMPARE(r.target, w.target);
        const AppearanceSettings &a = read.appearance, &b = project.appearance;
        QCOMPARE(a.hSpace, b.hSpace);
        QCOMPARE(a.vSpace, b.vSpace);
        QCOMPARE(a.border, b.border);
        QCOMPARE(a.alignment, b.alignment);
        QCOMPARE(a.altEnabled, b.altEnabled);
        QCOMPARE(a.alt, b.alt);

        // Written again, the file is the same: nothing drifts from save to save.
        const QByteArray first = projectFileContent(project, path);
        QCOMPARE(projectFileContent(read, path), first);
    }

    void relativePathsFollowTheProject()
    {
        // A project moved with its pictures finds them at the new place.
        Project project = defaults();
        // The picture lies in old/pics beside a project in old, so the file holds a path relative
        // to the project. Parsed as new/a.hoverlux, it leads to new/pics/up.gif. No file is needed
        // for this, since both functions get the project's path as text.
        project.rollover.upPath = m_root->filePath(u"old/pics/up.gif"_s);
        const QByteArray content = projectFileContent(project, m_root->filePath(u"old/a.hoverlux"_s));
        const Project moved = parseProjectFile(content, m_root->filePath(u"new/a.hoverlux"_s));
        QCOMPARE(moved.rollover.upPath, m_root->filePath(u"new/pics/up.gif"_s));
        // The samples lie outside the project's folder, so their paths are kept whole and don't
        // move with it.
        QCOMPARE(moved.rollover.downPath, project.rollover.downPath);
    }

    // Only a project that uses a setting of format 2 is written in it, so
    // that the others still open in the versions before.
    void codeStyleAndPicturesFolderNeedFormat2_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("version");
        QTest::newRow("classic, no folder") << int(CodeStyle::Classic) << QString() << 1;
        QTest::newRow("modern") << int(CodeStyle::Modern) << QString() << 2;
        QTest::newRow("classic with a folder") << int(CodeStyle::Classic) << u"images/"_s << 2;
    }

    void codeStyleAndPicturesFolderNeedFormat2()
    {
        QFETCH(int, style);
        QFETCH(QString, folder);
        QFETCH(int, version);
        Project project = defaults();
        project.codeStyle = CodeStyle(style);
        project.picturesFolder = folder;
        const QByteArray content = projectFileContent(project, u"/p/a.hoverlux"_s);
        const QJsonObject object = QJsonDocument::fromJson(content).object();
        QCOMPARE(object.value("version"_L1).toInt(), version);
        // The two keys come and go together. The row "modern" has no folder, yet its file is
        // expected to hold "picturesFolder" too.
        QCOMPARE(object.contains("codeStyle"_L1), version == 2);
        QCOMPARE(object.contains("picturesFolder"_L1), version == 2);
        QVERIFY(parseProjectFile(content, u"/p/a.hoverlux"_s) == project);
        // The classic project's bytes are those of format 1, as before.
        if (version == 1)
            QCOMPARE(content, projectFileContent(defaults(), u"/p/a.hoverlux"_s));
    }

    void format1FileWithoutTheKeysIsClassic()
    {
        const Project read = parseProjectFile(projectWith("version"_L1, 1), u"/p/a.hoverlux"_s);
        QCOMPARE(int(read.codeStyle), int(CodeStyle::Classic));
        QCOMPARE(read.picturesFolder, QString());
        // The key counts even in a file that says version 1: projectWith() leaves the version that
        // defaults() is written with, and the style is still read as modern.
        QCOMPARE(
            int(parseProjectFile(projectWith("codeStyle"_L1, u"modern"_s), u"/p/a.hoverlux"_s).codeStyle),
            int(CodeStyle::Modern));
    }

    void unknownKeysAreIgnored()
    {
        // One unknown key holds an object and the other an array, so the reader has to pass over
        // nested values and not just plain ones.
        QJsonObject object
            = QJsonDocument::fromJson(projectWith("future"_L1, QJsonObject { { "a"_L1, 1 } })).object();
        object.insert("anotherOne"_L1, QJsonArray { 1, u"x"_s });
        const Project read = parseProjectFile(QJsonDocument(object).toJson(), u"/p/a.hoverlux"_s);
        QVERIFY(
            read == parseProjectFile(projectFileContent(defaults(), u"/p/a.hoverlux"_s), u"/p/a.hoverlux"_s));
    }

    void refusedContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        const QByteArray valid = projectFileContent(defaults(), u"/p/a.hoverlux"_s);
        QTest::newRow("not JSON") << QByteArray("<html>not a project</html>") << u"not valid JSON"_s;
        QTest::newRow("empty") << QByteArray() << u"not valid JSON"_s;
        QTest::newRow("truncated") << valid.left(valid.size() / 2) << u"not valid JSON"_s;
        // replace() changes the array in place, so it works on a copy and the rows that use valid
        // later still get the intact text. The bytes FF and FE can't occur in UTF-8.
        QTest::newRow("invalid UTF-8")
            << QByteArray(valid).replace("Hoverlux1", "Hover\xff\xfe") << u"not valid JSON"_s;
        QTest::newRow("a JSON array")
            << QByteArray("[1, 2]") << u"it has no \"format\": \"hoverlux-project\""_s;
        QTest::newRow("some other JSON") << projectWith("format"_L1, u"something-else"_s)
                                         << u"it has no \"format\": \"hoverlux-project\""_s;
        // One more than the newest format the reader knows. When a format 3 is introduced, both
        // the number and the expected text have to move up.
        QTest::newRow("newer version") << projectWith(
            "version"_L1, 3) << u"written by a newer Hoverlux (format version 3; this version reads 2)"_s;
        QTest::newRow("version 0") << projectWith("version"_L1, 0)
                                   << u"\"version\" is not a format version"_s;
        QTest::newRow("version 1.5") << projectWith("version"_L1, 1.5)
                                     << u"\"version\" is not a format version"_s;
        QTest::newRow("version as text")
            << projectWith("version"_L1, u"1"_s) << u"\"version\" is not a format version"_s;
        QTest::newRow("no version") << projectWith("version"_L1, QJsonValue::Undefined)
                                    << u"\"version\" is not a format version"_s;
        QTest::newRow("missing key") << projectWith("url"_L1, QJsonValue::Undefined)
                                     << u"the setting \"url\" is missing"_s;
        QTest::newRow("switch as text")
            << projectWith("linkToUrl"_L1, u"true"_s) << u"the setting \"linkToUrl\" is not true or false"_s;
        QTest::newRow("text as number")
            << projectWith("border"_L1, 2) << u"the setting \"border\" is not a text"_s;
        QTest::newRow("picture as object") << projectWith("primaryPicture"_L1, QJsonObject {})
                                           << u"the setting \"primaryPicture\" is not a path or null"_s;
        // The literal operator takes the length from the literal and doesn't stop at the NUL, so
        // all seven characters reach the file.
        QTest::newRow("NUL in a path") << projectWith("secondaryPicture"_L1, u"a\0b.gif"_s)
                                       << u"\"secondaryPicture\" holds a NUL character"_s;
        QTest::newRow("line break in the address") << projectWith("url"_L1, u"http://a/\nb"_s)
                                                   << u"\"url\" holds a line break or control character"_s;
        QTest::newRow("blank in the image name")
            << projectWith("imageName"_L1, u"my button"_s) << u"the image name \"my button\" is not one"_s;
        QTest::newRow("image name of 51 characters") << projectWith("imageName"_L1, QString(51, u'a'))
                                                     << u"is not one the \"Image name:\" field takes"_s;
        QTest::newRow("letters in a space")
            << projectWith("horizontalSpace"_L1, u"5px"_s) << u"\"horizontalSpace\" may hold only digits"_s;
        QTest::newRow("unknown code style") << projectWith("codeStyle"_L1, u"fancy"_s)
                                            << u"the code style \"fancy\" is not \"classic\" or \"modern\""_s;
        QTest::newRow("code style as a flag")
            << projectWith("codeStyle"_L1, true) << u"the setting \"codeStyle\" is not a text"_s;
        QTest::newRow("pictures folder on two lines") << projectWith(
            "picturesFolder"_L1, u"a\nb/"_s) << u"the setting \"picturesFolder\" holds a line break"_s;
        QTest::newRow("alignment not in the list") << projectWith("alignment"_L1, u"Center"_s)
                                                   << u"the alignment \"Center\" is not one of Middle, Top"_s;
        // This refusal depends on two settings at once, while projectWith() changes just one, so
        // the object is edited here directly.
        QJsonObject locked = QJsonDocument::fromJson(valid).object();
        locked.insert("useOnClickPicture"_L1, true);
        locked.insert("linkToUrl"_L1, false);
        QTest::newRow("on-click picture without the link")
            << QJsonDocument(locked).toJson() << u"the on-click picture without the link"_s;
    }

    void refusedContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);

        const QString path = m_root->filePath(u"bad project.hoverlux"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered bytes. Without it readProjectFile() could find the file
        // still empty.
        file.close();
        const QString message = messageOf([&] { readProjectFile(path); });
        QVERIFY2(message.startsWith(u"Cannot open the project %1: "_s.arg(path)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing") << u"nothing.hoverlux"_s << u"No such file or directory"_s;
        QTest::newRow("a folder") << u"folder.hoverlux"_s << u"folder"_s;
        // 100 * 1024 * 1024 bytes, the size refusedFiles() gives the file. The two have to be
        // changed together.
        QTest::newRow("100 MB") << u"huge.hoverlux"_s
                                << u"it is 104857600 bytes long, more than a project can be"_s;
    }

    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);

        // The folder and the huge file are made for each row, whichever one it reads. mkdir()
        // fails on a folder that exists, so this relies on cleanup() having run after the row
        // before.
        QVERIFY(QDir(m_root->path()).mkdir(u"folder.hoverlux"_s));
        QFile huge(m_root->filePath(u"huge.hoverlux"_s));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Sparse: the size is there, the blocks are not.
        QVERIFY(huge.resize(100 * 1024 * 1024));
        huge.close();

        const QString path = m_root->filePath(name);
        const QString message = messageOf([&] { readProjectFile(path); });
        QVERIFY2(message.startsWith(u"Cannot open the project %1: "_s.arg(path)), qPrintable(message));
        QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    }

    void failedSaveLeavesTheOldFileWhole()
    {
        const QString path = m_root->filePath(u"kept.hoverlux"_s);
        writeProjectFile(defaults(), path);
        const QByteArray before = projectFileContent(defaults(), path);
        // A folder where the temporary file would go makes the rename fail.
        const QString message = messageOf([&] {
            Project other = defaults();
            other.rollover.imageName = u"Other"_s;
            writeProjectFile(other, m_root->filePath(u"no such folder/kept.hoverlux"_s));
        });
        QVERIFY2(message.startsWith(u"Cannot save the project %1: "_s.arg(
                     m_root->filePath(u"no such folder/kept.hoverlux"_s))),
            qPrintable(message));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files), QStringList { u"kept.hoverlux"_s });
    }

    void failedSaveAtTheSamePathLeavesTheOldProjectWhole()
    {
        // Root writes anywhere, so for root the disk is full instead of the
        // folder closed: either way no new file can be made beside the old one.
        std::optional<SmallDisk> disk;
        QString folder = m_root->filePath(u"closed"_s);
        if (::geteuid() == 0) {
            disk.emplace(64);
            QVERIFY(disk->mounted());
            folder = disk->path(u"site"_s);
        }
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/kept.hoverlux"_s;
        // The first save has to come before the disk is filled or the folder closed, since it
        // needs the room or the right that the second one is denied.
        writeProjectFile(defaults(), path);
        const QByteArray before = projectFileContent(defaults(), path);
        if (disk)
            QVERIFY(disk->fill(u"filler"_s));
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        Project other = defaults();
        other.rollover.imageName = u"Other"_s;
        // Makes the new content longer than the old by thousands of bytes, so it can't fit into
        // the space the old one takes.
        other.appearance.alt = QString(4096, u'x');
        const QString message = messageOf([&] { writeProjectFile(other, path); });
        // Opened again before the first check, because a failing check leaves the function at once
        // and cleanup() couldn't then remove the file from the closed folder.
        if (!disk)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(message.startsWith(u"Cannot save the project %1: "_s.arg(path)), qPrintable(message));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Hidden files are listed too, so a temporary file left behind under a name with a leading
        // dot would show up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"kept.hoverlux"_s });
    }

    void savingOntoALinkReplacesTheFileItLeadsTo()
    {
        QVERIFY(QDir(m_root->path()).mkdir(u"kept"_s));
        const QString real = m_root->filePath(u"kept/real.hoverlux"_s);
        const QString link = m_root->filePath(u"site.hoverlux"_s);
        writeProjectFile(defaults(), real);
        // The target is relative and is resolved from the folder the link lies in, which is the
        // root and not "kept".
        QVERIFY(QFile::link(u"kept/real.hoverlux"_s, link));
        Project changed = defaults();
        changed.rollover.imageName = u"Changed"_s;
        writeProjectFile(changed, link);
        // Renaming a new file onto the link's own path would have put a plain file in its place
        // and left the real project unchanged. Both checks are needed to rule that out.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readProjectFile(real).rollover.imageName, u"Changed"_s);
    }

private:
    // Empty until initTestCase() fills it. The folder is deleted from the disk when this object is
    // destroyed.
    std::optional<QTemporaryDir> m_root;
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
