/*
 * Feeds argument lists to CommandLine::read and checks the outcome it returns: the action, the
 * text to show, the project path, the export folder and the force flag. One table covers plain
 * starts, help, version and refusals by a piece of their text; the other covers accepted project
 * commands, which must carry no text. Rows hold only what a user types after the program's name,
 * which the test slots put in front.
 */
#include "CommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;
using CommandLine::Action;

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        // A piece the outcome's text must contain; an empty one means that the text must be empty
        // too.
        QTest::addColumn<QString>("saying");

        QTest::newRow("nothing starts the program") << QStringList {} << Action::Run << QString();
        QTest::newRow("--help") << QStringList { u"--help"_s } << Action::Help << u"-v, --version"_s;
        QTest::newRow("-h") << QStringList { u"-h"_s } << Action::Help << u"Usage: "_s;
        // The line break belongs to the sought text, so a longer number such as 1.2.1 would not
        // match. A new version number means changing this row and the next.
        QTest::newRow("--version") << QStringList { u"--version"_s } << Action::Version
                                   << u"Hoverlux 1.2\n"_s;
        QTest::newRow("-v") << QStringList { u"-v"_s } << Action::Version << u"Hoverlux 1.2\n"_s;
        // A value may follow as the next argument or after an equals sign, and the option may have
        // one dash or two. Were offscreen or a.qss not taken with its option, it would be left
        // over as an argument of its own.
        QTest::newRow("Qt's options with a value, apart and joined") << QStringList { u"-platform"_s,
            u"offscreen"_s, u"-style=fusion"_s, u"--stylesheet"_s, u"a.qss"_s }
                                                                     << Action::Run << QString();
        QTest::newRow("Qt's flags") << QStringList { u"-reverse"_s, u"-nograb"_s, u"-widgetcount"_s }
                                    << Action::Run << QString();
        QTest::newRow("a Qt option's value is not an argument")
            << QStringList { u"-display"_s, u":0"_s, u"-name"_s, u"x"_s } << Action::Run << QString();
        QTest::newRow("help wins over Qt's options")
            << QStringList { u"-platform"_s, u"xcb"_s, u"--help"_s } << Action::Help << u"--help"_s;
        QTest::newRow("unknown long option")
            << QStringList { u"--bogus"_s } << Action::Refuse << u"hoverlux: unknown option '--bogus'."_s;
        QTest::newRow("unknown single-dash option")
            << QStringList { u"-q"_s } << Action::Refuse << u"unknown option '-q'."_s;
        QTest::newRow("unknown option with a value")
            << QStringList { u"--colour=red"_s } << Action::Refuse << u"unknown option '--colour=red'."_s;
        // The refusal wins although --version comes first and is valid by itself.
        QTest::newRow("an unknown option is refused even beside --version")
            << QStringList { u"--version"_s, u"--bogus"_s } << Action::Refuse << u"'--bogus'"_s;
        QTest::newRow("a Qt option without its value")
            << QStringList { u"-platform"_s } << Action::Refuse << u"platform"_s;
        // A lone argument is not taken as a project whatever its name: this one is refused, while
        // names ending in .hoverlux or .json are accepted in the other table.
        QTest::newRow("a file name") << QStringList { u"button.gif"_s } << Action::Refuse
                                     << u"unexpected argument 'button.gif'."_s;
        // The first name is taken as the project, so the message must name the second.
        QTest::newRow("two projects") << QStringList { u"a.hoverlux"_s, u"b.hoverlux"_s } << Action::Refuse
                                      << u"unexpected argument 'b.hoverlux'."_s;
        // Here out is used up as the folder's name, which leaves no project.
        QTest::newRow("--export without a project") << QStringList { u"--export"_s, u"out"_s }
                                                    << Action::Refuse << u"--export needs a project file."_s;
        QTest::newRow("--export without its folder")
            << QStringList { u"--export"_s } << Action::Refuse << u"Missing value after '--export'."_s;
        QTest::newRow("--print-code without a project")
            << QStringList { u"--print-code"_s } << Action::Refuse << u"--print-code needs a project file."_s;
        // The project is given, so the missing --export is the only reason to refuse; --force is
        // not silently ignored.
        QTest::newRow("--force alone") << QStringList { u"--force"_s, u"a.hoverlux"_s } << Action::Refuse
                                       << u"--force goes with --export."_s;
        // Folder and project are both present, so only the combination of the two commands can
        // cause the refusal.
        QTest::newRow("both commands")
            << QStringList { u"--print-code"_s, u"--export"_s, u"out"_s, u"a.hoverlux"_s } << Action::Refuse
            << u"cannot be given together"_s;
    }

    void readsProjectCommands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("force");

        // The extension counts in capitals too, and the path comes back unchanged, with its
        // folder, space and case.
        QTest::newRow("a project to open") << QStringList { u"site/My Button.HOVERLUX"_s } << Action::Run
                                           << u"site/My Button.HOVERLUX"_s << QString() << false;
        QTest::newRow("a project beside Qt's options")
            << QStringList { u"-platform"_s, u"offscreen"_s, u"b.hoverlux"_s } << Action::Run
            << u"b.hoverlux"_s << QString() << false;
        QTest::newRow("export") << QStringList { u"--export"_s, u"out dir"_s, u"b.hoverlux"_s }
                                << Action::Export << u"b.hoverlux"_s << u"out dir"_s << false;
        // Options may come after the project, and the folder may be joined with an equals sign.
        QTest::newRow("export, project first, forced")
            << QStringList { u"b.json"_s, u"--force"_s, u"--export=out"_s } << Action::Export << u"b.json"_s
            << u"out"_s << true;
        QTest::newRow("print the code") << QStringList { u"--print-code"_s, u"b.hoverlux"_s }
                                        << Action::PrintCode << u"b.hoverlux"_s << QString() << false;
    }

    void readsProjectCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, project);
        QFETCH(QString, folder);
        QFETCH(bool, force);

        arguments.prepend(u"hoverlux"_s);
        const CommandLine::Outcome outcome = CommandLine::read(arguments);
        // Checked first so that an unexpected refusal shows its message in the test log, not just
        // a differing action.
        QVERIFY2(outcome.text.isEmpty(), qPrintable(outcome.text));
        QCOMPARE(outcome.action, action);
        QCOMPARE(outcome.projectPath, project);
        QCOMPARE(outcome.exportFolder, folder);
        QCOMPARE(outcome.force, force);
    }

    void reads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, saying);

        // A full path, unlike in the other slot: the closing hint checked below must still say
        // plain hoverlux, without the directory.
        arguments.prepend(u"/usr/bin/hoverlux"_s);
        const CommandLine::Outcome outcome = CommandLine::read(arguments);
        QCOMPARE(outcome.action, action);
        // Every string contains the empty one, so a contains check would let unwanted text pass in
        // rows that expect none.
        if (saying.isEmpty())
            QVERIFY2(outcome.text.isEmpty(), qPrintable(outcome.text));
        else
            QVERIFY2(outcome.text.contains(saying), qPrintable(outcome.text));
        // Each refusal has to end with this hint, line break included, whatever its reason.
        if (action == Action::Refuse)
            QVERIFY2(outcome.text.endsWith(u"Try 'hoverlux --help' for more information.\n"_s),
                qPrintable(outcome.text));
    }

    void helpListsNoneOfQtsOptions()
    {
        const QString help = CommandLine::read({ u"hoverlux"_s, u"--help"_s }).text;
        // The two-dash spelling is what must be absent. The help does mention these options with a
        // single dash, in the one phrase sought below, so a search for the bare names would fail.
        QVERIFY(!help.contains(u"--platform"_s));
        QVERIFY(!help.contains(u"--style"_s));
        QVERIFY(help.contains(u"-platform and -style"_s));
        for (const QString &option :
            { u"--export <folder>"_s, u"--force"_s, u"--print-code"_s, u"[project]"_s })
            QVERIFY2(help.contains(option), qPrintable(option));
    }
};

// No GUI application is created, so the tests need no display; options such as -platform are only
// strings in the lists here.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
