// The command-line work on projects, linked without widgets or the GUI
// module: this test links the headless library alone.

#include "ProjectCommands.h"
#include "ProjectFile.h"
#include "WriterFixtures.h"

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contentOf(std::FILE *file)
{
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(got));
    return bytes;
}

} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriesTheStoredScript()
    {
        QFile shipped(QStringLiteral(HOVERLUX_SOURCE_DIR "/resources/rollscript.js"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(storedRolloverScript(), shipped.readAll());
    }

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
        project.rollover = { imageName, folder.filePath(u"a.gif"_s), folder.filePath(u"b.gif"_s), u"None"_s, true,
            false, true, u"page2.html"_s, u"_self"_s };
        project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, QString() };
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);

        std::FILE *out = output == u"/dev/full"_s ? std::fopen("/dev/full", "w") : std::tmpfile();
        std::FILE *err = std::tmpfile();
        QVERIFY(out && err);
        QCOMPARE(printProjectCode(path, out, err), exitCode);
        const QByteArray errors = contentOf(err);
        if (said.isEmpty()) {
            QCOMPARE(errors, QByteArray());
            QCOMPARE(contentOf(out), QByteArray(
                "<script src=\"yourscript.js\" language=\"JavaScript\"></script>\n"
                "<a href=\"page2.html\" target=\"_self\" onmouseover=\"buttondown('Next')\" onmouseout=\"buttonup('Next')\">\n"
                "<img src=\"a.gif\" align=\"\" border=\"0\" vspace=\"0\" hspace=\"0\" name=\"Next\"></a>\n"));
        } else {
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

        QTest::newRow("a folder under a file") << u"plain/site"_s << false
                                               << u"Cannot make the folder %1/plain/site: "_s + QString::fromLocal8Bit(std::strerror(ENOTDIR));
        QTest::newRow("folders made, then the export fails") << u"site/next"_s << true
                                                             << QString::fromLocal8Bit(std::strerror(EFBIG));
    }

    void exportSaysWhyAFolderCannotBeMade()
    {
        QFETCH(QString, typed);
        QFETCH(bool, capped);
        QFETCH(QString, said);

        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(HOVERLUX_SOURCE_DIR "/samples/s1up.gif"), folder.filePath(u"a.gif"_s)));
        // Larger than the cap below, which the stored script's copy is not.
        QVERIFY(QFile::copy(QStringLiteral(HOVERLUX_SOURCE_DIR "/data/screenshots/main-window.png"),
            folder.filePath(u"b.png"_s)));
        QFile plain(folder.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        Project project;
        project.rollover = { u"Next"_s, folder.filePath(u"a.gif"_s), folder.filePath(u"b.png"_s), u"None"_s, true,
            false, true, u"page2.html"_s, u"_self"_s };
        project.appearance = { u"0"_s, u"0"_s, u"0"_s, QString(), false, QString() };
        const QString path = folder.filePath(u"p.hoverlux"_s);
        writeProjectFile(project, path);
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        std::FILE *err = std::tmpfile();
        QVERIFY(err);
        int exitCode = 0;
        {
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
};

QTEST_GUILESS_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
