/*
 * Finds the desktop entry that handles http links by following the XDG association files, and
 * tells whether that browser runs as a Snap or a Flatpak. The environment gives the config and
 * data folders, these give an ordered series of association lists, and each handler id in a list
 * is looked up among the installed entries until one is found. The order of folders and lists is
 * the order of precedence throughout. Nothing is cached: each call reads the environment and the
 * files again.
 */
#include "core/DefaultBrowser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <optional>

namespace Hoverlux {

namespace {

const QString httpHandlerKey = QStringLiteral("x-scheme-handler/http");

// The key-value pairs of one group of a desktop-entry style file, or nothing
// when the file cannot be read (missing, a folder, no permission).
std::optional<QHash<QString, QString>> readGroup(const QString &path, QStringView group)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> values;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Any other header switches reading off again, so an Exec in a later group of a
            // desktop entry cannot be mistaken for the main one. For "[Desktop Entry]", 15
            // characters long, the slice takes the 13 between the brackets.
            inGroup = QStringView(line).sliced(1, line.size() - 2) == group;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Drops lines outside the group, lines without an equals sign and lines with nothing
        // before it.
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed();
        // The first value of a repeated key stands, also when the group itself occurs twice.
        if (!values.contains(key))
            values.insert(key, line.sliced(equals + 1).trimmed());
    }
    return values;
}

QString environmentFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // An unset, empty or relative value falls back, as the XDG rules accept only absolute paths.
    return QDir::isAbsolutePath(value) ? value : fallback;
}

QStringList environmentFolders(const char *name, const QStringList &fallback)
{
    QStringList folders;
    // Relative parts are dropped one by one: "/a:b:/c" gives /a and /c. The fallback is used only
    // when no part is left.
    for (const QString &folder : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    return folders.isEmpty() ? fallback : folders;
}

struct XdgFolders
{
    QStringList config; // XDG_CONFIG_HOME, then XDG_CONFIG_DIRS
    QStringList data; // XDG_DATA_HOME, then XDG_DATA_DIRS
};

XdgFolders xdgFolders()
{
    // The user's own folder goes in first in both lists, and the later searches rely on that to
    // let it override the system's folders.
    const QString home = QDir::homePath();
    XdgFolders folders;
    folders.config << environmentFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))
                   << environmentFolders("XDG_CONFIG_DIRS", { QStringLiteral("/etc/xdg") });
    folders.data << environmentFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))
                 << environmentFolders("XDG_DATA_DIRS",
                        { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") });
    return folders;
}

// The lists that may name the default handler, most important first.
QStringList associationLists(const XdgFolders &folders)
{
    QStringList desktops;
    for (const QString &desktop :
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();

    QStringList listFolders = folders.config;
    for (const QString &data : folders.data)
        listFolders << data + QStringLiteral("/applications");

    QStringList lists;
    // The folder outranks the desktop. With XDG_CURRENT_DESKTOP "X:GNOME" each folder gives
    // x-mimeapps.list, gnome-mimeapps.list and mimeapps.list, in that order, before the next
    // folder is looked at.
    for (const QString &folder : listFolders) {
        for (const QString &desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    // Still the only list on some older desktops.
    for (const QString &data : folders.data)
        lists << data + QStringLiteral("/applications/defaults.list");
    return lists;
}

// The desktop entry of an id: "a-b.desktop" is applications/a-b.desktop or,
// in a subfolder, applications/a/b.desktop. The first data folder that has
// the id decides, and an entry marked Hidden there means it is removed.
QString desktopEntryPath(const XdgFolders &folders, const QString &desktopId)
{
    // The id is joined to a folder path below, so one with a slash is refused rather than followed
    // as a path.
    if (desktopId.contains(QLatin1Char('/')) || !desktopId.endsWith(QStringLiteral(".desktop")))
        return {};
    for (const QString &data : folders.data) {
        const QString applications = data + QStringLiteral("/applications");
        QString found;
        if (QFileInfo(applications + QLatin1Char('/') + desktopId).isFile()) {
            found = applications + QLatin1Char('/') + desktopId;
        } else if (desktopId.contains(QLatin1Char('-'))) {
            // A dash may stand for a slash or for itself: "a-b-c.desktop" could be a/b-c, a-b/c or
            // a/b/c. So each file's path is turned into an id and compared, instead of trying the
            // combinations. The walk is needed only for ids with a dash that are not found
            // directly.
            QDirIterator entries(
                applications, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
            while (entries.hasNext() && found.isEmpty()) {
                const QString path = entries.next();
                QString id = path.sliced(applications.size() + 1);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (id == desktopId)
                    found = path;
            }
        }
        if (found.isEmpty())
            continue;
        const auto entry = readGroup(found, u"Desktop Entry");
        // An entry that cannot be read ends the search as a hidden one does. Later folders are
        // asked only when this one does not have the id at all.
        if (!entry || entry->value(QStringLiteral("Hidden")) == u"true")
            return {};
        return found;
    }
    return {};
}

// The program an Exec line starts: its first word, quotes removed, past an
// "env VAR=value" prefix as Snap entries have.
QString execProgram(const QString &exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // A quote opens a word even with nothing in it, so "" counts as an empty word and
            // keeps its place.
            inWord = true;
        } else if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            // Inside quotes a backslash is dropped and the next character taken literally, so an
            // escaped quote does not end the quoted part.
            word += exec.at(++i);
        } else if (!quoted && c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;

    // For "env A=b /snap/bin/web %u" the steps pass env and A=b and return /snap/bin/web. value()
    // gives an empty string past the end, so an empty line or a bare "env" returns an empty
    // program.
    qsizetype at = 0;
    if (words.value(at) == u"env" || words.value(at) == u"/usr/bin/env") {
        ++at;
        while (at < words.size()
            && (words.at(at).contains(QLatin1Char('=')) || words.at(at).startsWith(QLatin1Char('-'))))
            ++at;
    }
    return words.value(at);
}

BrowserSandbox sandboxOf(const QString &entryPath)
{
    const auto entry = readGroup(entryPath, u"Desktop Entry");
    if (!entry)
        return BrowserSandbox::None;
    // Either sign is enough for a Snap: the key in the entry, or a program started from
    // /snap/bin/. It is tested before the Flatpak key, so it wins if both are present.
    if (!entry->value(QStringLiteral("X-SnapInstanceName")).isEmpty()
        || execProgram(entry->value(QStringLiteral("Exec"))).startsWith(QStringLiteral("/snap/bin/")))
        return BrowserSandbox::Snap;
    if (!entry->value(QStringLiteral("X-Flatpak")).isEmpty())
        return BrowserSandbox::Flatpak;
    return BrowserSandbox::None;
}

} // namespace

DefaultBrowser defaultWebBrowser()
{
    const XdgFolders folders = xdgFolders();
    DefaultBrowser browser;
    for (const QString &list : associationLists(folders)) {
        const auto defaults = readGroup(list, u"Default Applications");
        if (!defaults)
            continue;
        // A list without the key gives an empty string, which splits into no ids, and the search
        // goes on to the next list.
        for (const QString &id :
            defaults->value(httpHandlerKey).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString desktopId = id.trimmed();
            const QString entryPath = desktopEntryPath(folders, desktopId);
            // Keeps the most important id named, even if it is not installed. With
            // "a.desktop;b.desktop" and only b installed the result is b; with neither, and none
            // in later lists, it is a.desktop with an empty entryPath.
            if (browser.desktopId.isEmpty())
                browser.desktopId = desktopId;
            if (entryPath.isEmpty())
                continue; // named but not installed: the next one is asked
            browser.desktopId = desktopId;
            browser.entryPath = entryPath;
            browser.sandbox = sandboxOf(entryPath);
            return browser;
        }
    }
    // Reached when no named handler has a usable entry; desktopId is then empty only if no list
    // named one.
    return browser;
}

} // namespace Hoverlux
