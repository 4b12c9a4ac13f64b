#include "CommandLine.h"

#include "Application.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace CommandLine {

namespace {

// The options QGuiApplication, QApplication and the xcb platform take for
// themselves; they are not the program's, but must not be refused.
void addToolkitOptions(QCommandLineParser &parser)
{
    static const char *const withValue[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
        "geometry", "title", "icon", "name", "visual", "qmljsdebugger" };
    static const char *const flags[] = { "reverse", "testability", "widgetcount", "nograb", "dograb" };
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString refusal(const QString &program, const QString &reason)
{
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, reason);
}

} // namespace

Outcome read(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("hoverlux") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Builds an image rollover for web pages: an image that changes under the pointer\n"
        "and while pressed, and may link to a web address.\n"
        "Qt's own options, such as -platform and -style, are accepted too."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Displays the name and version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    addToolkitOptions(parser);

    if (!parser.parse(arguments)) {
        // Name the option as it was typed, dashes and all.
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
            for (const QString &argument : arguments.mid(1)) {
                if (argument.section(QLatin1Char('='), 0, 0).endsWith(QLatin1Char('-') + unknown.first()))
                    return { Action::Refuse, refusal(program, QStringLiteral("unknown option '%1'.").arg(argument)) };
            }
        }
        return { Action::Refuse, refusal(program, parser.errorText()) };
    }
    if (parser.isSet(help))
        return { Action::Help, parser.helpText() };
    if (parser.isSet(version))
        return { Action::Version,
            Hoverlux::Application::title() + QLatin1Char(' ') + Hoverlux::Application::version() + QLatin1Char('\n') };
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
        return { Action::Refuse, refusal(program, QStringLiteral("unexpected argument '%1'.").arg(extra.first())) };
    return {};
}

} // namespace CommandLine
