// Each command as the windows and the command line run it, against a host
// that answers as a user would and records what it was asked and told.

#include "core/Commands.h"
#include "core/Exception.h"
#include "core/RolloverOutput.h"
#include "rules/ExportWriter.h"
#include "rules/ModernCode.h"

#include "ExampleCode.h"
#include "WriterFixtures.h"

#include <QtTest>

#include <functional>

using namespace Hoverlux;
using namespace Qt::Literals::StringLiterals;

namespace {

class RecordingHost : public CommandHost
{
public:
    QString script;
    QString folder; // what askFolder answers
    QString fileName; // what askFileName answers
    bool replace = false; // what confirmReplacing answers
    bool goOn = true; // what askToContinue answers
    std::function<void()> whileAskedToReplace; // what happens meanwhile

    QStringList events; // every call, in order
    QStringList refusals;
    QStringList told;
    QStringList recovered;
    QStringList opened;
    QStringList head;
    QStringList body;

    QString scriptPath() const override { return script; }
    void refuse(const QString &reason) override
    {
        events << u"refuse"_s;
        refusals << reason;
    }
    bool askToContinue(const QString &) override
    {
        events << u"askToContinue"_s;
        return goOn;
    }
    void tell(const QString &message) override
    {
        events << u"tell"_s;
        told << message;
    }
    void tellRecovered(const QString &found) override
    {
        events << u"tellRecovered"_s;
        recovered << found;
    }
    QString askFolder() override
    {
        events << u"askFolder"_s;
        return folder;
    }
    bool confirmReplacing(const QString &, const QStringList &existing) override
    {
        events << u"confirmReplacing "_s + existing.join(u',');
        if (whileAskedToReplace)
            whileAskedToReplace();
        return replace;
    }
    QString askFileName(const QString &proposedName) override
    {
        events << u"askFileName "_s + proposedName;
        return fileName;
    }
    void beginQuestions() override { events << u"begin"_s; }
    void endQuestions() override { events << u"end"_s; }
    void openPage(ServedPage, const QString &pagePath, const QStringList &fileNames) override
    {
        events << u"openPage"_s;
        opened << pagePath << fileNames;
    }
    void showCode(const QStringList &headLines, const QStringList &bodyLines) override
    {
        events << u"showCode"_s;
        head = headLines;
        body = bodyLines;
    }
};

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    QString path(const QString &name) const { return m_root->filePath(name); }

    Project example() const
    {
        Project project { exampleSettings(path(u"off.gif"_s), path(u"on.gif"_s), u"None"_s), {} };
        project.appearance.border = u"0"_s;
        return project;
    }

    // The example in the modern code, its linked image named as that asks.
    Project modernExample() const
    {
        Project project = example();
        project.codeStyle = CodeStyle::Modern;
        project.appearance.altEnabled = true;
        project.appearance.alt = u"Next"_s;
        return project;
    }

    void host(RecordingHost &host) const
    {
        host.script = path(u"script.js"_s);
        host.folder = path(u"out"_s);
        host.fileName = path(u"saved.js"_s);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        writeFile(path(u"script.js"_s), "SCRIPT");
        writeFile(path(u"off.gif"_s), "GIF89a off");
        writeFile(path(u"on.gif"_s), "GIF89a on!");
        QVERIFY(QDir().mkpath(path(u"out"_s)));
        QVERIFY(QDir().mkpath(path(u"temp"_s)));
    }

    void refusedSettingsAskAndWriteNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        const QString unnamedLink
            = u"A linked image needs a name for screen readers: in Settings, tick \"Set "
              u"alternative text:\" and describe where the link leads"_s;
        for (const char *command : { "preview", "save", "export", "code" }) {
            const QString name = QString::fromLatin1(command);
            QTest::newRow(qPrintable(name + u", no picture"_s))
                << name << u"no picture"_s << u"Choose images first"_s;
            QTest::newRow(qPrintable(name + u", no name"_s))
                << name << u"no name"_s << u"Name the image first"_s;
            QTest::newRow(qPrintable(name + u", modern, link without alternative text"_s))
                << name << u"modern without alt"_s << unnamedLink;
            QTest::newRow(qPrintable(name + u", modern, alternative text as created"_s))
                << name << u"modern with the instruction text"_s << unnamedLink;
            QTest::newRow(qPrintable(name + u", modern, border beyond the stylesheet"_s))
                << name << u"modern with a wide border"_s
                << u"The modern code takes a border of 0 to 10 pixels, not \"11\": change \"Border:\" in Settings"_s;
        }
    }

    void refusedSettingsAskAndWriteNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(QString, refusal);

        Project settings = example();
        if (fault == u"no name")
            settings.rollover.imageName.clear();
        else if (fault == u"no picture")
            settings.rollover.secondImage = false;
        if (fault.startsWith(u"modern"_s)) {
            settings.codeStyle = CodeStyle::Modern;
            settings.appearance.altEnabled = fault != u"modern without alt";
            settings.appearance.alt
                = fault == u"modern with the instruction text" ? u"Type image description here"_s : u"Next"_s;
            if (fault == u"modern with a wide border")
                settings.appearance.border = u"11"_s;
        }
        RecordingHost recorder;
        host(recorder);
        bool ran = true;
        if (command == u"preview")
            ran = runPreview(settings, path(u"temp/"_s), recorder);
        else if (command == u"save")
            ran = !runSave(settings, recorder).isEmpty();
        else if (command == u"export")
            ran = runExport(settings, recorder);
        else
            ran = runShowCode(settings, recorder);

        QVERIFY(!ran);
        QCOMPARE(recorder.events, QStringList { u"refuse"_s });
        QCOMPARE(recorder.refusals, QStringList { refusal });
        QCOMPARE(entries(path(u"out"_s)), QStringList());
        QCOMPARE(entries(path(u"temp"_s)), QStringList());
        QVERIFY(!QFile::exists(path(u"saved.js"_s)));
    }

    void sharedFileNameIsAskedAbout_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("stop") << false;
    }

    void sharedFileNameIsAskedAbout()
    {
        QFETCH(bool, goOn);
        QVERIFY(QDir().mkpath(path(u"other"_s)));
        writeFile(path(u"other/off.gif"_s), "GIF89a other");
        Project settings = example();
        settings.rollover.downPath = path(u"other/off.gif"_s);

        RecordingHost recorder;
        host(recorder);
        recorder.goOn = goOn;
        QCOMPARE(runShowCode(settings, recorder), goOn);
        QCOMPARE(recorder.events,
            goOn ? (QStringList { u"askToContinue"_s, u"showCode"_s }) : QStringList { u"askToContinue"_s });
    }

    void codeIsTheOutputsLines()
    {
        RecordingHost recorder;
        host(recorder);
        QVERIFY(runShowCode(example(), recorder));
        const RolloverOutput output(example());
        QCOMPARE(recorder.head,
            QStringList { u"<script src=\"yourscript.js\" language=\"JavaScript\"></script>"_s });
        QCOMPARE(recorder.body, output.bodyLines());
        QCOMPARE(recorder.body.size(), 2);
    }

    void saveWritesTheScriptFileUnderTheChosenName()
    {
        RecordingHost recorder;
        host(recorder);
        QCOMPARE(runSave(example(), recorder), path(u"saved.js"_s));
        QCOMPARE(recorder.events, QStringList { u"askFileName yourscript.js"_s });
        QCOMPARE(readAll(path(u"saved.js"_s)), "SCRIPT\r\n" + crlfLines(exampleImageObjects()));

        // Cancelled, nothing is written.
        QVERIFY(QFile::remove(path(u"saved.js"_s)));
        recorder.fileName.clear();
        QCOMPARE(runSave(example(), recorder), QString());
        QVERIFY(!QFile::exists(path(u"saved.js"_s)));
    }

    void previewWritesThePageAndOpensIt()
    {
        RecordingHost recorder;
        host(recorder);
        QVERIFY(runPreview(example(), path(u"temp/"_s), recorder));
        QCOMPARE(recorder.events, QStringList { u"openPage"_s });
        QCOMPARE(recorder.opened,
            (QStringList {
                path(u"temp/tmphtm.htm"_s), u"tmphtm.htm"_s, u"rlskt.js"_s, u"off.gif"_s, u"on.gif"_s }));
        QCOMPARE(readAll(path(u"temp/tmphtm.htm"_s)), RolloverOutput(example()).previewPage().page);
        QCOMPARE(readAll(path(u"temp/rlskt.js"_s)), QByteArray("SCRIPT"));

        // A copy that fails is told before the page opens.
        recorder.events.clear();
        recorder.script.clear();
        QVERIFY(QFile::remove(path(u"temp/rlskt.js"_s)));
        QVERIFY(runPreview(example(), path(u"temp/"_s), recorder));
        QCOMPARE(recorder.events, (QStringList { u"tell"_s, u"openPage"_s }));
        QVERIFY2(recorder.told.constFirst().contains(u"rollover script"_s),
            qPrintable(recorder.told.constFirst()));
    }

    void exportAsksAndReplacesOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("declined") << false;
        QTest::newRow("allowed") << true;
    }

    void exportAsksAndReplacesOnlyWhenAllowed()
    {
        QFETCH(bool, replace);
        writeFile(path(u"out/on.gif"_s), "earlier");
        RecordingHost recorder;
        host(recorder);
        recorder.replace = replace;

        QCOMPARE(runExport(example(), recorder), replace);
        QStringList expected { u"begin"_s, u"askFolder"_s, u"confirmReplacing on.gif"_s, u"end"_s };
        if (replace)
            expected << u"openPage"_s;
        QCOMPARE(recorder.events, expected);
        QCOMPARE(readAll(path(u"out/on.gif"_s)), replace ? QByteArray("GIF89a on!") : QByteArray("earlier"));
        if (replace) {
            QCOMPARE(recorder.opened.constFirst(), path(u"out/rollover.html"_s));
            QCOMPARE(readAll(path(u"out/yourscript.js"_s)), RolloverOutput(example()).savedFile("SCRIPT"));
        }
    }

    // Rollovers of the modern code share a folder: a second one asks only
    // about a file of its own name whose bytes differ, never about the
    // stylesheet or a picture that is already there as it is.
    void modernExportAsksOnlyAboutOtherBytes()
    {
        Project first = modernExample();
        RecordingHost recorder;
        host(recorder);
        QVERIFY(runExport(first, recorder));
        QCOMPARE(entries(path(u"out"_s)),
            (QStringList { u"Hoverlux1.html"_s, u"hoverlux.css"_s, u"off.gif"_s, u"on.gif"_s }));
        QCOMPARE(readAll(path(u"out/hoverlux.css"_s)), modernStylesheet());

        Project second = first;
        second.rollover.imageName = u"Second"_s;
        RecordingHost again;
        host(again);
        QVERIFY(runExport(second, again));
        QCOMPARE(again.events, (QStringList { u"begin"_s, u"askFolder"_s, u"end"_s, u"openPage"_s }));
        QCOMPARE(entries(path(u"out"_s)),
            (QStringList {
                u"Hoverlux1.html"_s, u"Second.html"_s, u"hoverlux.css"_s, u"off.gif"_s, u"on.gif"_s }));

        writeFile(path(u"out/on.gif"_s), "another picture of that name");
        RecordingHost third;
        host(third);
        QVERIFY(!runExport(second, third));
        QCOMPARE(third.events,
            (QStringList { u"begin"_s, u"askFolder"_s, u"confirmReplacing on.gif"_s, u"end"_s }));
    }

    // The pictures folder is made only once the question is answered, and
    // taken away again, step by step, when the export fails after all.
    void picturesFolderMadeForAFailedExportIsTakenAway()
    {
        Project project = modernExample();
        project.picturesFolder = u"img/new"_s;
        writeFile(path(u"out/Hoverlux1.html"_s), "another page of that name");
        RecordingHost recorder;
        host(recorder);
        recorder.replace = true;
        recorder.whileAskedToReplace = [this] {
            QVERIFY(!QFileInfo::exists(path(u"out/img"_s)));
            QVERIFY(QFile::remove(path(u"on.gif"_s)));
        };
        try {
            runExport(project, recorder);
            QFAIL("the export of a picture gone meanwhile went through");
        } catch (const Exception &error) {
            QVERIFY2(error.message().contains(u"on.gif"_s), qPrintable(error.message()));
        }
        QCOMPARE(entries(path(u"out"_s)), QStringList { u"Hoverlux1.html"_s });
        QCOMPARE(readAll(path(u"out/Hoverlux1.html"_s)), QByteArray("another page of that name"));
    }

    void modernSaveWritesTheStylesheet()
    {
        Project project = modernExample();
        RecordingHost recorder;
        host(recorder);
        recorder.script.clear(); // the modern code needs no script
        recorder.fileName = path(u"site.css"_s);
        QCOMPARE(runSave(project, recorder), path(u"site.css"_s));
        QCOMPARE(recorder.events, QStringList { u"askFileName hoverlux.css"_s });
        QCOMPARE(readAll(path(u"site.css"_s)), modernStylesheet());
    }

    void exportFinishesAnInterruptedOneBeforeAsking()
    {
        // An export killed part way, mid-file, beside the user's on.gif.
        writeFile(path(u"out/on.gif"_s), "the user's");
        const QList<ExportFile> crashing { { u"on.gif"_s, QByteArray(256 * 1024, 'x'), {} } };
        QVERIFY2(killedPartWay(64 * 1024, [&] { writeExport(crashing, path(u"out"_s)); }),
            "the export was not killed part way");
        QVERIFY(entries(path(u"out"_s)).size() > 1);

        RecordingHost recorder;
        host(recorder);
        QVERIFY(!runExport(example(), recorder));
        // Finished before the question, which lists what is really there.
        QCOMPARE(recorder.events,
            (QStringList {
                u"begin"_s, u"askFolder"_s, u"tellRecovered"_s, u"confirmReplacing on.gif"_s, u"end"_s }));
        const QString &found = recorder.recovered.constFirst();
        QVERIFY2(found.startsWith(u"An earlier export into %1 was interrupted"_s.arg(path(u"out"_s))),
            qPrintable(found));
        QCOMPARE(entries(path(u"out"_s)), QStringList { u"on.gif"_s });
        QCOMPARE(readAll(path(u"out/on.gif"_s)), QByteArray("the user's"));
    }

    void exportCancelledWritesNothing()
    {
        RecordingHost recorder;
        host(recorder);
        recorder.folder.clear();
        QVERIFY(!runExport(example(), recorder));
        QCOMPARE(recorder.events, (QStringList { u"begin"_s, u"askFolder"_s, u"end"_s }));
        QCOMPARE(entries(path(u"out"_s)), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
