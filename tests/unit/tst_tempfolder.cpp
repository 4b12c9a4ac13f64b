// Where the private temporary folder goes for each kind of TMPDIR.

#include "core/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Each test points TMPDIR, and where needed XDG_RUNTIME_DIR, at a folder made for it and then asks
// the program's functions which folder they choose. The environment belongs to the whole process,
// so init() records both variables and cleanup() puts them back.
class TempFolderTest : public QObject
{
    Q_OBJECT

    QByteArray m_savedTmpdir;
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing; the
    // flag keeps the two apart so that cleanup() restores the right one.
    bool m_hadTmpdir = false;
    QByteArray m_savedRuntime;
    bool m_hadRuntime = false;
    std::unique_ptr<QTemporaryDir> m_root;

private Q_SLOTS:
    void init()
    {
        m_hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        m_savedTmpdir = qgetenv("TMPDIR");
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // QTemporaryDir follows TMPDIR itself, so the root is made while the variable still has
        // its original value.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void cleanup()
    {
        if (m_hadTmpdir)
            qputenv("TMPDIR", m_savedTmpdir);
        else
            qunsetenv("TMPDIR");
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // Deletes the root with whatever the test created in it.
        m_root.reset();
    }

    void tmpdirIsUsedOnlyWhenUsable_data()
    {
        // %1 stands for the root folder, which is not known until the test runs. An empty reason
        // means that no problem is expected.
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << u"%1/own"_s << true << QString();
        QTest::newRow("a folder, written with a trailing slash") << u"%1/own/"_s << true << QString();
        QTest::newRow("missing") << u"%1/missing"_s << false << u"No such file or directory"_s;
        QTest::newRow("in a missing folder")
            << u"%1/missing/deeper"_s << false << u"No such file or directory"_s;
        QTest::newRow("a file") << u"%1/file"_s << false << u"Not a directory"_s;
        QTest::newRow("relative") << u"own"_s << false << u"not a full path"_s;
        QTest::newRow("empty") << QString() << false << QString();
    }

    void tmpdirIsUsedOnlyWhenUsable()
    {
        QFETCH(QString, tmpdir);
        QFETCH(bool, used);
        QFETCH(QString, reason);
        // The root's path may lead through links; the canonical form gives the comparisons below
        // one fixed spelling.
        const QString root = QDir(m_root->path()).canonicalPath();
        QVERIFY(QDir(root).mkdir(u"own"_s));
        QFile file(root + u"/file"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // QString::arg() warns when there is no marker to fill, so the relative and empty values
        // go through unchanged.
        const QString value = tmpdir.contains(u"%1"_s) ? tmpdir.arg(root) : tmpdir;
        qputenv("TMPDIR", QFile::encodeName(value));

        QString problem;
        const QString folder = Hoverlux::systemTempFolder(&problem);
        if (used) {
            // Both spellings, with and without the trailing slash, must give the path without one.
            QCOMPARE(folder, root + u"/own"_s);
            QVERIFY(problem.isEmpty());
            // For user id 1000 this is own/hoverlux-1000/ under the root, with a closing slash so
            // that a file name can be appended directly.
            QCOMPARE(Hoverlux::privateTempFolder(),
                root + u"/own/hoverlux-"_s + QString::number(::getuid()) + u'/');
            return;
        }
        QCOMPARE(folder, u"/tmp"_s);
        // An empty TMPDIR counts as not set: /tmp is used and no problem is reported.
        if (value.isEmpty()) {
            QVERIFY(problem.isEmpty());
            return;
        }
        // The message names the variable, its value and the reason.
        QVERIFY2(problem.contains(u"TMPDIR"_s) && problem.contains(value) && problem.contains(reason),
            qPrintable(problem));
        // Nothing is created where TMPDIR pointed, nor at the root.
        const QString made = Hoverlux::privateTempFolder();
        QCOMPARE(made, u"/tmp/hoverlux-"_s + QString::number(::getuid()) + u'/');
        // The rows with a missing folder would show it here if the program had created the path
        // instead of turning to /tmp.
        QVERIFY(!QFileInfo::exists(root + u"/missing"_s));
    }

    // Another user took the private folder's name first: the program goes on
    // in a private folder of its own and leaves what was planted alone.
    void takenNameLeadsToAFolderOfOurOwn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR set to a private folder
        QTest::newRow("a folder open to everyone") << u"open folder"_s << false;
        QTest::newRow("a folder open to everyone, with a runtime folder") << u"open folder"_s << true;
        QTest::newRow("a link to another folder") << u"link"_s << false;
        QTest::newRow("a link to another folder, with a runtime folder") << u"link"_s << true;
        QTest::newRow("another user's folder") << u"other user"_s << false;
    }

    void takenNameLeadsToAFolderOfOurOwn()
    {
        QFETCH(QString, planted);
        QFETCH(bool, runtimeFolder);
        const QString root = QDir(m_root->path()).canonicalPath();
        qputenv("TMPDIR", QFile::encodeName(root));
        // The name privateTempFolder() would choose first, written without the closing slash
        // because it is used to create and inspect the entry itself.
        const QString taken = root + u"/hoverlux-"_s + QString::number(::getuid());
        const QString elsewhere = root + u"/elsewhere"_s;
        QVERIFY(QDir(root).mkdir(u"elsewhere"_s));
        if (planted == u"link") {
            QVERIFY(QFile::link(elsewhere, taken));
        } else {
            QVERIFY(QDir(root).mkdir(QFileInfo(taken).fileName()));
            // mkdir is subject to the umask, so the mode is set explicitly to get exactly 0777.
            QCOMPARE(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
            // The chown is tried only for this row, and failure skips the row instead of failing
            // it.
            if (planted == u"other user" && ::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
                QSKIP("Only root can give a folder to another user");
        }
        // Without a runtime folder the replacement sits beside the taken name, with a dash and six
        // letters or digits added: hoverlux-1000-aB3xY9/ for user id 1000.
        QString expected = root + u"/hoverlux-"_s + QString::number(::getuid()) + u"-[A-Za-z0-9]{6}/"_s;
        if (runtimeFolder) {
            QVERIFY(QDir(root).mkdir(u"run"_s));
            QCOMPARE(::chmod(QFile::encodeName(root + u"/run"_s).constData(), 0700), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + u"/run"_s));
            // Inside the runtime folder the name is plain hoverlux, with neither user id nor
            // random part.
            expected = QRegularExpression::escape(root + u"/run/hoverlux/"_s);
        } else {
            // A runtime folder inherited from the session could otherwise be chosen in place of a
            // new folder under the root.
            qunsetenv("XDG_RUNTIME_DIR");
        }

        // Said on stderr, naming the taken folder and the one used instead.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(u"^The temporary folder "_s + QRegularExpression::escape(taken)
                + u" cannot be used .*; using "_s + root));
        const QString folder = Hoverlux::privateTempFolder();
        QVERIFY2(QRegularExpression(u"^"_s + expected + u"$"_s).match(folder).hasMatch(), qPrintable(folder));
        struct stat info
        {
        };
        // lstat does not follow links, so a link in the folder's place would fail the directory
        // check instead of passing as its target.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::getuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // The same folder for the rest of the run, said once.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // From here any warning fails the test, so this call has to return the earlier choice
        // silently.
        QCOMPARE(Hoverlux::privateTempFolder(), folder);

        QCOMPARE(::lstat(QFile::encodeName(taken).constData(), &info), 0);
        if (planted == u"link")
            QCOMPARE(QFileInfo(taken).symLinkTarget(), elsewhere);
        else
            QCOMPARE(info.st_mode & 0777, mode_t(0777));
        // Shows that nothing was written through the planted link.
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    // Each start while the name is taken makes a new folder: it goes at the
    // end of the run, with the copies in it.
    void newFolderGoesWhenTheRunEnds()
    {
        const QString root = QDir(m_root->path()).canonicalPath();
        const QString taken = root + u"/hoverlux-"_s + QString::number(::getuid());
        QVERIFY(QDir(root).mkdir(QFileInfo(taken).fileName()));
        QCOMPARE(::chmod(QFile::encodeName(taken).constData(), 0777), 0);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TMPDIR"_s, root);
        // With no runtime folder to turn to, the child has to make a new folder beside the taken
        // one.
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        // The second run shows that the fallback works again after the first has cleaned up.
        for (int run = 0; run < 2; ++run) {
            QProcess child;
            child.setProcessEnvironment(environment);
            // Starts this same test program; main() recognises the argument and acts as the
            // program instead of running the tests.
            child.start(QCoreApplication::applicationFilePath(), { u"--fallback-child"_s });
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            const QString used = QString::fromLocal8Bit(child.readAllStandardOutput());
            // The dash proves that the child used a fallback folder and not the taken one.
            QVERIFY2(used.startsWith(taken + u'-'), qPrintable(used));
            QVERIFY2(!QFileInfo::exists(used), qPrintable(used));
        }
        // Hidden entries are listed too, so a leftover with a leading dot would also be noticed.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QFileInfo(taken).fileName() });
    }

    void unsetTmpdirMeansTmp()
    {
        qunsetenv("TMPDIR");
        // Starts with text in it to show that the call clears the string when there is nothing to
        // report.
        QString problem = u"stale"_s;
        QCOMPARE(Hoverlux::systemTempFolder(&problem), u"/tmp"_s);
        QVERIFY(problem.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // A run of the program in the test's place: it uses the folder and ends.
    if (argc == 2 && std::strcmp(argv[1], "--fallback-child") == 0) {
        // This branch returns from main() in the ordinary way, so clean-up tied to the end of the
        // process runs before the parent looks for the folder. A failed copy gives exit code 1,
        // which the parent's check catches.
        const QString folder = Hoverlux::privateTempFolder();
        QFile copy(folder + u"copy.gif"_s);
        if (!copy.open(QIODevice::WriteOnly) || copy.write("GIF89a    copy") < 0)
            return 1;
        copy.close();
        std::fputs(QFile::encodeName(folder).constData(), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TempFolderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tempfolder.moc"
