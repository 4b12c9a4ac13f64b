// An export killed at each of its system calls, on the file systems it meets:
// after the crash and the next export the folder holds all its old files or
// all the new ones, and nothing hidden. Runs the real writer in a driver
// program under strace, which delivers the SIGKILL.

#include "WriterFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <map>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder before the export, and what the export writes: one file of each
// kind replaced (the script, a picture) and created (a picture, the page).
const std::map<QString, QByteArray> oldFiles{{u"a.gif"_s, "GIF89a old a"}, {u"yourscript.js"_s, "old script"}};
// The map keeps the names sorted, so a.gif is the first file handed to the export;
// oldFileWhoseNameWasTakenStaysVisible counts on that. Contents differ from the old ones, so a
// mixture of both states can be told from either.
const std::map<QString, QByteArray> newFiles{
    {u"a.gif"_s, "GIF89a new a"},
    {u"b.gif"_s, "GIF89a new b"},
    {u"rollover.html"_s, "new page"},
    {u"yourscript.js"_s, "new script"},
};

using OldFiles = std::map<QString, QByteArray>;

// The crash points of a row are shared among this many CTest tests.
constexpr int crashParts = 3;

// The defaults describe a run that never ended properly: not killed, and an exit code that no
// check for 0 accepts.
struct Run
{
    bool killed = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // Also false when the program could not be started, so a missing tool is reported in the same
    // way as one that hangs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish";
        return result;
    }
    // strace ends itself with the signal that killed its child, which shows as a crash. The other
    // form is the exit code 128 + 9 = 137, by which a wrapper passes on a SIGKILL.
    result.killed = process.exitStatus() == QProcess::CrashExit || process.exitCode() == 128 + SIGKILL;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Names starting with a dot are meant to be in the listing too, so a leftover hidden file makes
// the comparison with oldFiles or newFiles fail. A subfolder appears as the text "<folder>" and is
// not entered.
std::map<QString, QByteArray> contentsOf(const QString &folder)
{
    std::map<QString, QByteArray> contents;
    for (const QString &name : entries(folder))
        contents[name] = QFileInfo(folder + u'/' + name).isDir() ? QByteArray("<folder>") : readAll(folder + u'/' + name);
    return contents;
}

QString describe(const std::map<QString, QByteArray> &contents)
{
    QStringList lines;
    for (const auto &[name, bytes] : contents)
        lines << name + u" = "_s + QString::fromUtf8(bytes);
    return lines.join(u"; "_s);
}

bool holdsHiddenFile(const QString &folder)
{
    const QStringList names = entries(folder);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) { return name.startsWith(u'.'); });
}

// A FUSE mount of a folder (bindfs): renameat2 there knows neither
// RENAME_EXCHANGE nor RENAME_NOREPLACE.
class BindMount
{
public:
    // Does not throw when mounting fails: mounted() stays false and problem() holds the reason, so
    // the test can skip its row.
    BindMount(const QString &backing, const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        if (QStandardPaths::findExecutable(u"bindfs"_s).isEmpty()) {
            m_problem = u"bindfs is missing"_s;
            return;
        }
        const Run mounting = run(u"bindfs"_s, {backing, mountPoint});
        m_mounted = mounting.exitCode == 0;
        m_problem = QString::fromLocal8Bit(mounting.err).trimmed();
    }
    ~BindMount()
    {
        // Unmounts only what was mounted, and has to happen before the temporary folder below the
        // mount point is deleted.
        if (m_mounted)
            run(u"fusermount3"_s, {u"-u"_s, m_mountPoint});
    }
    // A copy would unmount the same folder a second time.
    Q_DISABLE_COPY_MOVE(BindMount)
    bool mounted() const { return m_mounted; }
    const QString &problem() const { return m_problem; }

private:
    QString m_mountPoint;
    QString m_problem;
    bool m_mounted = false;
};

} // namespace

Q_DECLARE_METATYPE(OldFiles)

class TestExportCrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_sources;

    // Pictures are passed as name=path and copied from m_sources, the rest as name:content, for
    // example "rollover.html:new page".
    QStringList writeArguments(const QString &folder) const
    {
        QStringList arguments{folder, u"write"_s};
        for (const auto &[name, bytes] : newFiles) {
            if (name.endsWith(u".gif"_s))
                arguments << name + u'=' + m_sources + u'/' + name;
            else
                arguments << name + u':' + QString::fromUtf8(bytes);
        }
        return arguments;
    }

    static void makeOldFolder(const QString &folder, const OldFiles &files = oldFiles)
    {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
        for (const auto &[name, bytes] : files)
            writeFile(folder + u'/' + name, bytes);
    }

    // The system calls of the export, by name: how many the driver makes
    // before the export opens the folder, and how many in all.
    static std::map<QString, std::pair<int, int>> exportCalls(const QString &folder, const QStringList &strace,
                                                               const QStringList &arguments, QString &problem)
    {
        // The log lies beside the folder, not in it, where it would count as a file of the export.
        const QString log = folder + u".strace"_s;
        const Run counted = run(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, log} + strace
                                                  + QStringList{QStringLiteral(EXPORT_DRIVER)} + arguments);
        if (counted.exitCode != 0) {
            problem = u"the export under strace failed: "_s + QString::fromLocal8Bit(counted.err);
            return {};
        }
        // strace prints paths in quotes; with both quotes in the pattern, a longer path that
        // merely begins with the folder's does not match.
        const QByteArray opened = '"' + QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '"';
        // With -f and -o each line starts with the process id, so "1234 openat(" yields openat.
        // Lines about signals or resumed calls do not match, which keeps a call split over two
        // lines from being counted twice.
        static const QRegularExpression call(u"^\\d+\\s+(\\w+)\\("_s);
        std::map<QString, std::pair<int, int>> calls;
        bool inExport = false;
        for (const QByteArray &line : readAll(log).split('\n')) {
            const QRegularExpressionMatch match = call.match(QString::fromLatin1(line));
            if (!match.hasMatch())
                continue;
            // Stays true once set, and is set before the counting, so the call that opens the
            // folder already belongs to the export.
            inExport = inExport || (line.contains(opened) && line.contains("O_DIRECTORY"));
            auto &[before, all] = calls[match.captured(1)];
            // If 3 of 10 openat calls come before the folder is opened, the pair is 3 and 10, and
            // calls 4 to 10 are the export's.
            before += inExport ? 0 : 1;
            ++all;
        }
        QFile::remove(log);
        if (!inExport)
            problem = u"the export never opened its folder"_s;
        return calls;
    }

    // Traces a trivial program, because strace may be installed and still be refused ptrace, as in
    // some containers.
    static bool straceWorks()
    {
        return run(u"strace"_s, {u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"true"_s}).exitCode == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
            QFAIL("strace is missing: tools/install-deps.sh test installs it");
        if (!straceWorks())
            QSKIP("strace cannot trace here (ptrace refused)");
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_sources = m_root->filePath(u"sources"_s);
        QVERIFY(QDir().mkpath(m_sources));
        // Only the pictures need a source file; the other contents travel in the arguments.
        for (const auto &[name, bytes] : newFiles) {
            if (name.endsWith(u".gif"_s))
                writeFile(m_sources + u'/' + name, bytes);
        }
    }

    void everyCrashLeavesAllOldOrAllNew_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QStringList>("strace"); // faults injected into every run
        QTest::addColumn<OldFiles>("before");
        QTest::addColumn<int>("part"); // of the crash points, every parts-th from this one
        const QStringList noFlags { u"-e"_s, u"inject=renameat2:error=EINVAL"_s, u"-e"_s,
            u"inject=linkat:error=EPERM"_s };
        // b.gif already holds what the export writes: only the others change.
        OldFiles partlyUpToDate = oldFiles;
        partlyUpToDate[u"b.gif"_s] = newFiles.at(u"b.gif"_s);
        const struct
        {
            const char *name;
            QString fileSystem;
            QStringList strace;
            OldFiles before;
        } rows[] = {
            { "ext4 (the test folder)", u"test"_s, {}, oldFiles },
            { "tmpfs", u"/dev/shm"_s, {}, oldFiles },
            { "FUSE, no RENAME_EXCHANGE nor RENAME_NOREPLACE (bindfs)", u"bindfs"_s, {}, oldFiles },
            // As on FAT: no flags for renameat2, and no hard links.
            { "no renameat2 flags, no hard links", u"test"_s, noFlags, oldFiles },
            { "ext4, one file already up to date", u"test"_s, {}, partlyUpToDate },
        };
        // Each row in parts, so that the parts run side by side.
        for (const auto &row : rows) {
            for (int part = 0; part < crashParts; ++part) {
                QTest::addRow("%s, part %d of %d", row.name, part + 1, crashParts)
                    << row.fileSystem << row.strace << row.before << part;
            }
        }
    }

    void everyCrashLeavesAllOldOrAllNew()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QStringList, strace);
        QFETCH(OldFiles, before);
        QFETCH(int, part);

        std::unique_ptr<QTemporaryDir> elsewhere;
        std::unique_ptr<BindMount> mount;
        QString base = m_root->path();
        if (fileSystem == u"bindfs") {
            QVERIFY(QDir().mkpath(m_root->filePath(u"backing"_s)));
            QVERIFY(QDir().mkpath(m_root->filePath(u"mounted"_s)));
            mount = std::make_unique<BindMount>(m_root->filePath(u"backing"_s), m_root->filePath(u"mounted"_s));
            // A container may keep /dev/fuse from ordinary users; the row
            // that refuses renameat2's flags covers them.
            if (!mount->mounted())
                QSKIP(qPrintable(u"bindfs cannot mount here: "_s + mount->problem()));
            base = m_root->filePath(u"mounted"_s);
        } else if (fileSystem != u"test") {
            if (!(elsewhere = temporaryFolderIn(fileSystem)))
                QSKIP("No such folder here");
            base = elsewhere->path();
        }
        const QString folder = base + u"/site"_s;
        const QStringList arguments = writeArguments(folder);

        makeOldFolder(folder, before);
        QString problem;
        const auto calls = exportCalls(folder, strace, arguments, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(contentsOf(folder), newFiles);

        int points = 0;
        int crashes = 0;
        for (const auto &[name, counts] : calls) {
            const auto [first, all] = counts;
            // Already failing by injection, or the process's end.
            if (first == all || name == u"exit_group" || strace.join(u' ').contains(name + u':'))
                continue;
            for (int when = first + 1; when <= all; ++when) {
                const int point = points++;
                if (point % crashParts != part)
                    continue;
                const QString at = u"%1 #%2"_s.arg(name).arg(when);
                makeOldFolder(folder, before);
                const QStringList kill { u"-e"_s, u"trace=%1,renameat2,linkat"_s.arg(name), u"-e"_s,
                    u"inject=%1:signal=SIGKILL:when=%2"_s.arg(name).arg(when) };
                const Run crashed = run(u"strace"_s,
                    QStringList { u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s } + kill + strace
                        + QStringList { QStringLiteral(EXPORT_DRIVER) } + arguments);
                QVERIFY2(crashed.killed,
                    qPrintable(at + u": not killed; "_s + QString::fromLocal8Bit(crashed.err)));
                ++crashes;
                const bool leftHidden = holdsHiddenFile(folder);

                // Half the crashes are finished by the next start, the others by the next export.
                const bool atStart = point / crashParts % 2 == 0;
                const Run recovered = run(QStringLiteral(EXPORT_DRIVER),
                                          atStart ? QStringList{u"-"_s, u"start"_s} : QStringList{folder, u"recover"_s});
                QVERIFY2(recovered.exitCode == 0, qPrintable(at + u": "_s + QString::fromLocal8Bit(recovered.err)));
                const auto after = contentsOf(folder);
                QVERIFY2(after == before || after == newFiles, qPrintable(at + u": "_s + describe(after)));
                const QString told = QString::fromLocal8Bit(recovered.out);
                // What the crash left is told, and told as it ended.
                if (leftHidden)
                    QVERIFY2(!told.isEmpty(), qPrintable(at + u": nothing told"_s));
                if (!told.isEmpty()) {
                    QVERIFY2(told.contains(folder), qPrintable(told));
                    QVERIFY2(told.contains(after == newFiles ? u"were in place"_s : u"as it was"_s)
                                 || told.contains(u"before it wrote any file"_s),
                             qPrintable(at + u": "_s + told));
                }

                // The next export goes through.
                const Run next = run(QStringLiteral(EXPORT_DRIVER), arguments);
                QVERIFY2(next.exitCode == 0, qPrintable(at + u": "_s + QString::fromLocal8Bit(next.err)));
                QVERIFY2(contentsOf(folder) == newFiles, qPrintable(at + u": "_s + describe(contentsOf(folder))));
            }
        }
        // Every kind of step was hit: creating, writing, syncing, renaming, removing.
        for (const char *step : { "openat", "write", "fsync", "unlinkat" })
            QVERIFY2(calls.count(QLatin1String(step))
                    && calls.at(QLatin1String(step)).second > calls.at(QLatin1String(step)).first,
                step);
        QVERIFY(crashes > 20 / crashParts);
    }

    // Over a folder that already holds every file, the export writes, syncs,
    // renames and removes nothing at all.
    void upToDateExportWritesAndSyncsNothing()
    {
        const QString folder = m_root->filePath(u"site"_s);
        makeOldFolder(folder, newFiles);
        QString problem;
        const auto calls = exportCalls(folder, {}, writeArguments(folder), problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        for (const char *step : { "write", "pwrite64", "copy_file_range", "fsync", "fdatasync", "renameat",
                 "renameat2", "linkat", "unlinkat", "fchmod", "ftruncate" }) {
            const auto found = calls.find(QLatin1String(step));
            const int made = found == calls.end() ? 0 : found->second.second - found->second.first;
            QVERIFY2(made == 0, qPrintable(u"%1 called %2 times"_s.arg(QLatin1String(step)).arg(made)));
        }
        QCOMPARE(contentsOf(folder), newFiles);
    }

    // Killed while an old file was moved aside, and its name taken before the
    // next export: the old file is kept beside it under a name the user sees.
    void oldFileWhoseNameWasTakenStaysVisible()
    {
        const QString folder = m_root->filePath(u"site"_s);
        const QStringList arguments = writeArguments(folder);
        // With these two refused, replacing a file takes two plain renames, old one aside and new
        // one in, and there is a moment when the name is free.
        const QStringList noFlags{u"-e"_s, u"inject=renameat2:error=EINVAL"_s, u"-e"_s, u"inject=linkat:error=EPERM"_s};
        makeOldFolder(folder);
        QString problem;
        const auto calls = exportCalls(folder, noFlags, arguments, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The first file, a.gif, is moved aside by the first rename; the second would put the new one in.
        makeOldFolder(folder);
        // If no renameat comes before the export, the kill lands on the second one: a.gif has been
        // moved aside and its replacement is not in yet.
        const Run crashed = run(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                                         u"trace=renameat,renameat2,linkat"_s, u"-e"_s,
                                                         u"inject=renameat:signal=SIGKILL:when=%1"_s.arg(
                                                             calls.at(u"renameat"_s).first + 2)}
                                                 + noFlags + QStringList{QStringLiteral(EXPORT_DRIVER)} + arguments);
        QVERIFY(crashed.killed);
        // Confirms that the crash fell between the two renames; otherwise the rest would test
        // another situation.
        QVERIFY(!QFileInfo::exists(folder + u"/a.gif"_s));
        writeFile(folder + u"/a.gif"_s, "someone else's");

        const Run recovered = run(QStringLiteral(EXPORT_DRIVER), {folder, u"recover"_s});
        QCOMPARE(recovered.exitCode, 0);
        // The newcomer keeps the name a.gif and the old picture goes beside it. The comparison is
        // exact, so no hidden file may remain either.
        auto expected = oldFiles;
        expected[u"a.gif.earlier"_s] = expected.at(u"a.gif"_s);
        expected[u"a.gif"_s] = "someone else's";
        QCOMPARE(contentsOf(folder), expected);
        QVERIFY2(QString::fromLocal8Bit(recovered.out).contains(u"a.gif.earlier"_s), recovered.out.constData());
    }

    // Checks that a running export keeps to the folder it opened, even when its path leads
    // elsewhere halfway through. The decoys bear the names of files being replaced, so a step that
    // went by the path would change them.
    void folderSwappedForALinkTouchesNothingOutside()
    {
        const QString folder = m_root->filePath(u"site"_s);
        const QString moved = m_root->filePath(u"site.moved"_s);
        const QString other = m_root->filePath(u"other"_s);
        makeOldFolder(folder);
        QVERIFY(QDir().mkpath(other));
        const std::map<QString, QByteArray> decoys{{u"a.gif"_s, "decoy a"}, {u"yourscript.js"_s, "decoy script"}};
        for (const auto &[name, bytes] : decoys)
            writeFile(other + u'/' + name, bytes);
        const QStringList arguments = writeArguments(folder);

        QString problem;
        const auto calls = exportCalls(folder, {}, arguments, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The delay is hung on this call, and its count is looked up below.
        QVERIFY(calls.count(u"renameat2"_s));
        makeOldFolder(folder);

        // The first swap waits while the folder is swapped for a link to
        // another, and the page's name is taken so that the export fails
        // and rolls back.
        QProcess exporter;
        // The delay is in microseconds, so the first renameat2 of the export waits 3 seconds
        // before it runs; the swap of the folders has to fit into that time.
        exporter.start(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=renameat2"_s,
                                                u"-e"_s,
                                                u"inject=renameat2:delay_enter=3000000:when=%1"_s.arg(
                                                    calls.at(u"renameat2"_s).first + 1),
                                                QStringLiteral(EXPORT_DRIVER)}
                                        + arguments);
        QVERIFY(exporter.waitForStarted());
        const auto staged = [&] {
            const QStringList names = entries(folder);
            return std::count_if(names.cbegin(), names.cend(), [](const QString &name) { return name.endsWith(u".new"_s); });
        };
        // All four new files are staged under names ending in .new before the first one is put in
        // place, so reaching this count means that the export has come to its delayed call.
        QTRY_COMPARE_WITH_TIMEOUT(staged(), qsizetype(newFiles.size()), 20000);
        // The order matters: the rename frees the path for the link, and the blocking folder goes
        // into the moved folder, where the export is still working.
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(QFile::link(other, folder));
        QVERIFY(QDir().mkdir(moved + u"/rollover.html"_s));
        QVERIFY(exporter.waitForFinished(60000));

        // An exit code of 1 means that the export noticed the failure and ended by itself.
        QCOMPARE(exporter.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(exporter.readAllStandardError());
        QVERIFY2(message.contains(u"rollover.html"_s), qPrintable(message));
        QCOMPARE(contentsOf(other), decoys);
        auto expected = oldFiles;
        expected[u"rollover.html"_s] = "<folder>";
        // Everything already put in place was taken back in the moved folder: the old files are
        // there again, b.gif and the staged files are gone, and the blocking folder is untouched.
        QCOMPARE(contentsOf(moved), expected);
    }
};

QTEST_GUILESS_MAIN(TestExportCrash)
#include "tst_exportcrash.moc"
