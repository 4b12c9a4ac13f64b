// Where the private temporary folder goes for each kind of TMPDIR.

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TempFolderTest : public QObject
{
    Q_OBJECT

    QByteArray m_savedTmpdir;
    bool m_hadTmpdir = false;
    std::unique_ptr<QTemporaryDir> m_root;

private Q_SLOTS:
    void init()
    {
        m_hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        m_savedTmpdir = qgetenv("TMPDIR");
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void cleanup()
    {
        if (m_hadTmpdir)
            qputenv("TMPDIR", m_savedTmpdir);
        else
            qunsetenv("TMPDIR");
        m_root.reset();
    }

    void tmpdirIsUsedOnlyWhenUsable_data()
    {
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << u"%1/own"_s << true << QString();
        QTest::newRow("a folder, written with a trailing slash") << u"%1/own/"_s << true << QString();
        QTest::newRow("missing") << u"%1/missing"_s << false << u"No such file or directory"_s;
        QTest::newRow("in a missing folder") << u"%1/missing/deeper"_s << false << u"No such file or directory"_s;
        QTest::newRow("a file") << u"%1/file"_s << false << u"Not a directory"_s;
        QTest::newRow("relative") << u"own"_s << false << u"not a full path"_s;
        QTest::newRow("empty") << QString() << false << QString();
    }

    void tmpdirIsUsedOnlyWhenUsable()
    {
        QFETCH(QString, tmpdir);
        QFETCH(bool, used);
        QFETCH(QString, reason);
        const QString root = QDir(m_root->path()).canonicalPath();
        QVERIFY(QDir(root).mkdir(u"own"_s));
        QFile file(root + u"/file"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString value = tmpdir.contains(u"%1"_s) ? tmpdir.arg(root) : tmpdir;
        qputenv("TMPDIR", QFile::encodeName(value));

        QString problem;
        const QString folder = Hoverlux::systemTempFolder(&problem);
        if (used) {
            QCOMPARE(folder, root + u"/own"_s);
            QVERIFY(problem.isEmpty());
            QCOMPARE(Hoverlux::privateTempFolder(),
                     root + u"/own/hoverlux-"_s + QString::number(::getuid()) + u'/');
            return;
        }
        QCOMPARE(folder, u"/tmp"_s);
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
        QVERIFY(!QFileInfo::exists(root + u"/missing"_s));
    }

    void unsetTmpdirMeansTmp()
    {
        qunsetenv("TMPDIR");
        QString problem = u"stale"_s;
        QCOMPARE(Hoverlux::systemTempFolder(&problem), u"/tmp"_s);
        QVERIFY(problem.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TempFolderTest)
#include "tst_tempfolder.moc"
