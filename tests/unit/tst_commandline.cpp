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
        QTest::addColumn<QString>("saying");

        QTest::newRow("nothing starts the program") << QStringList{} << Action::Run << QString();
        QTest::newRow("--help") << QStringList{ u"--help"_s } << Action::Help << u"-v, --version"_s;
        QTest::newRow("-h") << QStringList{ u"-h"_s } << Action::Help << u"Usage: "_s;
        QTest::newRow("--version") << QStringList{ u"--version"_s } << Action::Version << u"Hoverlux 1.2\n"_s;
        QTest::newRow("-v") << QStringList{ u"-v"_s } << Action::Version << u"Hoverlux 1.2\n"_s;
        QTest::newRow("Qt's options with a value, apart and joined")
            << QStringList{ u"-platform"_s, u"offscreen"_s, u"-style=fusion"_s, u"--stylesheet"_s, u"a.qss"_s }
            << Action::Run << QString();
        QTest::newRow("Qt's flags") << QStringList{ u"-reverse"_s, u"-nograb"_s, u"-widgetcount"_s }
                                    << Action::Run << QString();
        QTest::newRow("a Qt option's value is not an argument")
            << QStringList{ u"-display"_s, u":0"_s, u"-name"_s, u"x"_s } << Action::Run << QString();
        QTest::newRow("help wins over Qt's options")
            << QStringList{ u"-platform"_s, u"xcb"_s, u"--help"_s } << Action::Help << u"--help"_s;
        QTest::newRow("unknown long option")
            << QStringList{ u"--bogus"_s } << Action::Refuse << u"hoverlux: unknown option '--bogus'."_s;
        QTest::newRow("unknown single-dash option")
            << QStringList{ u"-q"_s } << Action::Refuse << u"unknown option '-q'."_s;
        QTest::newRow("unknown option with a value")
            << QStringList{ u"--colour=red"_s } << Action::Refuse << u"unknown option '--colour=red'."_s;
        QTest::newRow("an unknown option is refused even beside --version")
            << QStringList{ u"--version"_s, u"--bogus"_s } << Action::Refuse << u"'--bogus'"_s;
        QTest::newRow("a Qt option without its value")
            << QStringList{ u"-platform"_s } << Action::Refuse << u"platform"_s;
        QTest::newRow("a file name") << QStringList{ u"button.gif"_s } << Action::Refuse
                                     << u"unexpected argument 'button.gif'."_s;
    }

    void reads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, saying);

        arguments.prepend(u"/usr/bin/hoverlux"_s);
        const CommandLine::Outcome outcome = CommandLine::read(arguments);
        QCOMPARE(outcome.action, action);
        if (saying.isEmpty())
            QVERIFY2(outcome.text.isEmpty(), qPrintable(outcome.text));
        else
            QVERIFY2(outcome.text.contains(saying), qPrintable(outcome.text));
        if (action == Action::Refuse)
            QVERIFY2(outcome.text.endsWith(u"Try 'hoverlux --help' for more information.\n"_s), qPrintable(outcome.text));
    }

    void helpListsNoneOfQtsOptions()
    {
        const QString help = CommandLine::read({ u"hoverlux"_s, u"--help"_s }).text;
        QVERIFY(!help.contains(u"--platform"_s));
        QVERIFY(!help.contains(u"--style"_s));
        QVERIFY(help.contains(u"-platform and -style"_s));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
