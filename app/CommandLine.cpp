/*
 * Turns the argument list into one Outcome, without printing or exiting itself. read() registers
 * the program's options and, hidden from the help, the toolkit's, then parses and runs its checks
 * in a fixed order: parse errors, help, version, then the rules on how options and the project
 * path combine. The first check that settles the matter returns at once, so later ones may rely on
 * what earlier ones ruled out. Refusals get their wording from refusal() and their Outcome from
 * said().
 */
#include "CommandLine.h"

#include "ProgramName.h"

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
    // These take a value, so in '-style fusion' the parser must consume 'fusion' as well; listed
    // among the flags instead, the option would leave it over as a positional argument, to be
    // taken for the project.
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

// Fields other than action and text keep their defaults, so a refusal carries no project path or
// folder even when read() had already filled some in.
Outcome said(Action action, const QString &text)
{
    Outcome outcome;
    outcome.action = action;
    outcome.text = text;
    return outcome;
}

QString refusal(const QString &program, const QString &reason)
{
    // Both texts go in through one arg() call: a '%1' inside the reason, say from a typed
    // argument, is then not replaced in turn.
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, reason);
}

} // namespace

Outcome read(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("hoverlux") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // Without this mode '-platform' would be read as the bundled short options p, l, a and so on.
    // It also makes '-export' mean the same as '--export'.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Builds an image rollover for web pages: an image that changes under the pointer\n"
        "and while pressed, and may link to a web address.\n"
        "Qt's own options, such as -platform and -style, are accepted too."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Displays the name and version and exits."));
    const QCommandLineOption exportFolder(QStringLiteral("export"),
        QStringLiteral("Writes what File > Export... writes for the project's settings into <folder>, "
                       "made when missing, without a window, and exits."),
        QStringLiteral("folder"));
    const QCommandLineOption force(QStringLiteral("force"),
        QStringLiteral("With --export: replaces files already in the folder, which are otherwise refused."));
    const QCommandLineOption printCode(QStringLiteral("print-code"),
        QStringLiteral("Writes the code window's lines for the project's settings to standard output, "
                       "without a window, and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(exportFolder);
    parser.addOption(force);
    parser.addOption(printCode);
    parser.addPositionalArgument(QStringLiteral("project"),
        QStringLiteral("A project file (.hoverlux) to open, or to work on with --export or --print-code."),
        QStringLiteral("[project]"));
    addToolkitOptions(parser);

    // parse() only reports failure, where process() would print and end the program itself. As
    // this check comes first, an unknown option is refused even beside --help.
    if (!parser.parse(arguments)) {
        // Name the option as it was typed, dashes and all.
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
            for (const QString &argument : arguments.mid(1)) {
                // For '--colour=red' the unknown name is 'colour': the part before '=' is
                // '--colour', which ends with '-colour', so the whole argument is quoted back.
                if (argument.section(QLatin1Char('='), 0, 0).endsWith(QLatin1Char('-') + unknown.first()))
                    return said(Action::Refuse, refusal(program, QStringLiteral("unknown option '%1'.").arg(argument)));
            }
        }
        // Reached for errors other than an unknown name, such as '--export' as the last argument
        // with no folder after it.
        return said(Action::Refuse, refusal(program, parser.errorText()));
    }
    if (parser.isSet(help))
        return said(Action::Help, parser.helpText());
    if (parser.isSet(version))
        return said(Action::Version,
            Hoverlux::Application::title() + QLatin1Char(' ') + Hoverlux::Application::version() + QLatin1Char('\n'));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return said(Action::Refuse, refusal(program, QStringLiteral("unexpected argument '%1'.").arg(positional.at(1))));
    Outcome outcome;
    outcome.projectPath = positional.value(0);
    if (parser.isSet(exportFolder) && parser.isSet(printCode))
        return said(Action::Refuse, refusal(program, QStringLiteral("--export and --print-code cannot be given together.")));
    if (parser.isSet(force) && !parser.isSet(exportFolder))
        return said(Action::Refuse, refusal(program, QStringLiteral("--force goes with --export.")));
    // Opened, a file must be named as a project; a stray picture name is more
    // likely a mistake. The commands read the content and say what is wrong.
    if (!parser.isSet(exportFolder) && !parser.isSet(printCode) && !outcome.projectPath.isEmpty()
        && !outcome.projectPath.endsWith(QStringLiteral(".hoverlux"), Qt::CaseInsensitive))
        return said(Action::Refuse, refusal(program, QStringLiteral("unexpected argument '%1'.").arg(outcome.projectPath)));
    if (parser.isSet(exportFolder) || parser.isSet(printCode)) {
        if (outcome.projectPath.isEmpty()) {
            return said(Action::Refuse,
                refusal(program, QStringLiteral("%1 needs a project file.")
                                     .arg(parser.isSet(printCode) ? QStringLiteral("--print-code") : QStringLiteral("--export"))));
        }
        // Both options together were refused above, so testing one of them decides.
        outcome.action = parser.isSet(printCode) ? Action::PrintCode : Action::Export;
        outcome.exportFolder = parser.value(exportFolder);
        outcome.force = parser.isSet(force);
        // '--export=' parses without error but yields an empty folder, so it is caught here.
        if (outcome.action == Action::Export && outcome.exportFolder.isEmpty())
            return said(Action::Refuse, refusal(program, QStringLiteral("--export needs a folder.")));
    }
    // With neither command the action is still Run, the default, and the project path may be
    // empty.
    return outcome;
}

} // namespace CommandLine
