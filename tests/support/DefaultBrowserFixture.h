#pragma once

#include "WriterFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Desktop entries of the kinds of default web browser the program tells apart.
inline const QByteArray snapBrowserEntry
    = QByteArrayLiteral("X-SnapInstanceName=firefox\nExec=/snap/bin/firefox %u");
inline const QByteArray flatpakBrowserEntry = QByteArrayLiteral(
    "X-Flatpak=org.mozilla.firefox\nExec=/usr/bin/flatpak run org.mozilla.firefox @@u %u @@");
inline const QByteArray ordinaryBrowserEntry = QByteArrayLiteral("Exec=/usr/bin/chromium %U");

// Makes the desktop's default web browser, for this process, one whose
// desktop entry holds entryLines: a private set of XDG folders under root.
inline void setDefaultBrowser(const QString &root, const QByteArray &entryLines)
{
    const QString xdg = root + QStringLiteral("/xdg");
    QVERIFY(QDir().mkpath(xdg + QStringLiteral("/config")));
    QVERIFY(QDir().mkpath(xdg + QStringLiteral("/data/applications")));
    writeFile(xdg + QStringLiteral("/config/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/http=browser.desktop\n");
    writeFile(xdg + QStringLiteral("/data/applications/browser.desktop"),
        "[Desktop Entry]\nType=Application\nName=Browser\n" + entryLines + "\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(xdg + QStringLiteral("/none")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg + QStringLiteral("/data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(xdg + QStringLiteral("/none")));
}
