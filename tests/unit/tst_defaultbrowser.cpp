#include "core/DefaultBrowser.h"
#include "core/Exception.h"

#include "WriterFixtures.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Hoverlux;

// The test rows carry the enum as a column, which stores it in a QVariant.
Q_DECLARE_METATYPE(Hoverlux::BrowserSandbox)

namespace {

using Files = QMap<QString, QByteArray>;

// A folder instead of a file: what no one, root included, can read as a list.
const QByteArray aFolder = QByteArrayLiteral("<folder>");

// Gives the same ids to all three types. The argument may be a list such as
// "gone.desktop;org.mozilla.firefox.desktop;".
QByteArray defaults(const QByteArray &ids)
{
    return "[Default Applications]\ntext/html=" + ids + "\nx-scheme-handler/http=" + ids
        + "\nx-scheme-handler/https=" + ids + "\n";
}

// The given lines land inside the [Desktop Entry] group, between the name and the MIME types;
// several lines are joined by newlines, with none at the end.
QByteArray entry(const QByteArray &lines)
{
    return "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Web Browser\n" + lines
        + "\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
}

// Desktop entries as the packaging systems install them.
const QByteArray snapEntry
    = entry("X-SnapInstanceName=firefox\n"
            "Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop "
            "/snap/bin/firefox %u");
const QByteArray flatpakEntry = entry("Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 "
                                      "--command=firefox --file-forwarding org.mozilla.firefox @@u %u @@\n"
                                      "X-Flatpak=org.mozilla.firefox");
const QByteArray ordinaryEntry = entry("Exec=/usr/bin/chromium %U");

// The switch has no default label, so a compiler that checks enum switches can point out a new
// sandbox kind; None leaves the switch for the last return.
const char *sandboxName(BrowserSandbox sandbox)
{
    switch (sandbox) {
    case BrowserSandbox::Snap:
        return "snap";
    case BrowserSandbox::Flatpak:
        return "flatpak";
    case BrowserSandbox::None:
        break;
    }
    return "none";
}

// Joins id and sandbox into one string, such as "chromium.desktop none". When no default is found
// the id is empty and the result is " none", with its leading space.
QString describe(const DefaultBrowser &browser)
{
    return QStringLiteral("%1 %2").arg(browser.desktopId, QString::fromLatin1(sandboxName(browser.sandbox)));
}

} // namespace

class TestDefaultBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void sandboxComesFromTheDesktopEntry_data();
    void sandboxComesFromTheDesktopEntry();
    void listsAreAskedInXdgOrder_data();
    void listsAreAskedInXdgOrder();
    void unreadableListIsPassedOver_data();
    void unreadableListIsPassedOver();
    void listClosedToTheUserIsPassedOver();

private:
    void setUpFiles(const Files &files);

    // Replaced before each row, which deletes the previous tree, so no file carries over from one
    // row to the next.
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestDefaultBrowser::init()
{
    // Reachable by an unprivileged child too; see listClosedToTheUserIsPassedOver.
    m_root = reachableFixtureFolder();
    QVERIFY(m_root->isValid());
    const QString root = m_root->path();
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/etc/xdg")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    // As on a desktop with Snaps and Flatpaks installed.
    qputenv("XDG_DATA_DIRS",
        QFile::encodeName(root + QStringLiteral("/usr/share:") + root + QStringLiteral("/snapd/desktop:")
            + root + QStringLiteral("/flatpak/exports/share")));
    // Two desktop names, so both ubuntu-mimeapps.list and gnome-mimeapps.list are asked; the file
    // names use them in lower case.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
}

// Paths are relative to the private root; a value of aFolder makes a folder.
void TestDefaultBrowser::setUpFiles(const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = m_root->filePath(it.key());
        if (it.value() == aFolder) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // The parent folders come first, because a file cannot be created in a folder that does
        // not exist.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, it.value());
    }
}

void TestDefaultBrowser::sandboxComesFromTheDesktopEntry_data()
{
    QTest::addColumn<QString>("entryFolder");
    QTest::addColumn<QByteArray>("entryText");
    QTest::addColumn<BrowserSandbox>("sandbox");

    // Exec starts with env here and names the /snap/bin program later in the line; the
    // X-SnapInstanceName key is the direct mark.
    QTest::newRow("snap, by its instance name")
        << "snapd/desktop/applications" << snapEntry << BrowserSandbox::Snap;
    // No instance name in this entry, so the path of the program has to be enough.
    QTest::newRow("snap, by a program under /snap/bin alone")
        << "usr/share/applications" << entry("Exec=/snap/bin/chromium %U") << BrowserSandbox::Snap;
    // The quotes belong to the Exec syntax and have to come off before the path is compared.
    QTest::newRow("snap, program quoted")
        << "usr/share/applications" << entry("Exec=\"/snap/bin/firefox\" %u") << BrowserSandbox::Snap;
    QTest::newRow("flatpak") << "flatpak/exports/share/applications" << flatpakEntry
                             << BrowserSandbox::Flatpak;
    QTest::newRow("ordinary") << "usr/share/applications" << ordinaryEntry << BrowserSandbox::None;
    // The path counts only as the program to run, not as the value of an option.
    QTest::newRow("ordinary, /snap/bin only in an argument")
        << "usr/share/applications" << entry("Exec=/usr/bin/firefox --profile /snap/bin/x %u")
        << BrowserSandbox::None;
    // An action group has its own Exec, and a key there says nothing about the browser itself;
    // just the [Desktop Entry] group decides.
    QTest::newRow("ordinary, sandbox keys in another group")
        << "usr/share/applications"
        << QByteArray(ordinaryEntry + "\n[Desktop Action private]\nX-Flatpak=x\nExec=/snap/bin/x\n")
        << BrowserSandbox::None;
}

void TestDefaultBrowser::sandboxComesFromTheDesktopEntry()
{
    QFETCH(QString, entryFolder);
    QFETCH(QByteArray, entryText);
    QFETCH(BrowserSandbox, sandbox);
    setUpFiles({ { QStringLiteral("config/mimeapps.list"), defaults("web-browser.desktop") },
        { entryFolder + QStringLiteral("/web-browser.desktop"), entryText } });

    const DefaultBrowser browser = defaultWebBrowser();
    QCOMPARE(browser.desktopId, QStringLiteral("web-browser.desktop"));
    QCOMPARE(browser.entryPath, m_root->filePath(entryFolder + QStringLiteral("/web-browser.desktop")));
    QCOMPARE(browser.sandbox, sandbox);
    // Ties the shorthand to the enum: true for Snap and Flatpak, false for None.
    QCOMPARE(browser.isSandboxed(), sandbox != BrowserSandbox::None);
}

void TestDefaultBrowser::listsAreAskedInXdgOrder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("expected"); // desktop id and sandbox

    // One browser of each kind, installed in every row, so the sandbox word in the expected text
    // also tells which entry was read.
    const Files installed { { QStringLiteral("snapd/desktop/applications/firefox_firefox.desktop"),
                                snapEntry },
        { QStringLiteral("flatpak/exports/share/applications/org.mozilla.firefox.desktop"), flatpakEntry },
        { QStringLiteral("usr/share/applications/chromium.desktop"), ordinaryEntry } };
    // Works on a copy, so the rows do not share lists. A list under the same path as an installed
    // entry would replace it.
    const auto with = [&installed](const Files &lists) {
        Files files = installed;
        files.insert(lists);
        return files;
    };

    QTest::newRow("the user's config before the system's")
        << with({ { QStringLiteral("config/mimeapps.list"), defaults("chromium.desktop") },
               { QStringLiteral("etc/xdg/mimeapps.list"), defaults("firefox_firefox.desktop") } })
        << "chromium.desktop none";
    // Both lists lie in the same folder; the one with the desktop's prefix wins.
    QTest::newRow("the desktop's own list before the general one")
        << with({ { QStringLiteral("config/mimeapps.list"), defaults("chromium.desktop") },
               { QStringLiteral("config/gnome-mimeapps.list"), defaults("firefox_firefox.desktop") } })
        << "firefox_firefox.desktop snap";
    // Even the system's config folder goes before the user's own data folder.
    QTest::newRow("config before data")
        << with({ { QStringLiteral("data/applications/mimeapps.list"), defaults("chromium.desktop") },
               { QStringLiteral("etc/xdg/mimeapps.list"), defaults("org.mozilla.firefox.desktop") } })
        << "org.mozilla.firefox.desktop flatpak";
    QTest::newRow("the system's data folder when nothing else says") << with(
        { { QStringLiteral("usr/share/applications/mimeapps.list"), defaults("firefox_firefox.desktop") } })
                                                                     << "firefox_firefox.desktop snap";
    // usr/share stands before snapd/desktop in XDG_DATA_DIRS, yet its defaults.list loses: the
    // mimeapps.list files of all data folders are asked first.
    QTest::newRow("the older defaults.list last")
        << with({ { QStringLiteral("usr/share/applications/defaults.list"), defaults("chromium.desktop") },
               { QStringLiteral("snapd/desktop/applications/mimeapps.list"),
                   defaults("firefox_firefox.desktop") } })
        << "firefox_firefox.desktop snap";
    // The ids of one key are tried from left to right until one has an entry.
    QTest::newRow("an entry that is not installed is passed over") << with(
        { { QStringLiteral("config/mimeapps.list"), defaults("gone.desktop;org.mozilla.firefox.desktop;") } })
                                                                   << "org.mozilla.firefox.desktop flatpak";
    QTest::newRow("a list naming only missing entries gives way to the next")
        << with({ { QStringLiteral("config/mimeapps.list"), defaults("gone.desktop") },
               { QStringLiteral("etc/xdg/mimeapps.list"), defaults("firefox_firefox.desktop") } })
        << "firefox_firefox.desktop snap";
    // The http handler decides. If text/html counted, the answer would be chromium.desktop.
    QTest::newRow("a list without the http handler gives way to the next") << with(
        { { QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/html=chromium.desktop\n" },
            { QStringLiteral("etc/xdg/mimeapps.list"), defaults("firefox_firefox.desktop") } })
                                                                           << "firefox_firefox.desktop snap";
    // Another group of the same file: it says what a program can open, not what is preferred.
    QTest::newRow("added associations are no default") << with({ { QStringLiteral("config/mimeapps.list"),
        "[Added Associations]\nx-scheme-handler/http=firefox_firefox.desktop;\n" } })
                                                       << " none";
    // A dash in an id may stand for a folder separator, so vendor-browser.desktop is found as
    // vendor/browser.desktop.
    QTest::newRow("an id with a dash names an entry in a subfolder")
        << with({ { QStringLiteral("config/mimeapps.list"), defaults("vendor-browser.desktop") },
               { QStringLiteral("usr/share/applications/vendor/browser.desktop"), snapEntry } })
        << "vendor-browser.desktop snap";
    // chromium.desktop exists twice, as an ordinary entry in usr/share and with the Snap text in
    // the user's data folder; the word "snap" proves which was read.
    QTest::newRow("the user's entry hides the system's of the same id")
        << with({ { QStringLiteral("config/mimeapps.list"), defaults("chromium.desktop") },
               { QStringLiteral("data/applications/chromium.desktop"), snapEntry } })
        << "chromium.desktop snap";
    // Installed entries alone do not make a default.
    QTest::newRow("no list anywhere") << installed << " none";
}

void TestDefaultBrowser::listsAreAskedInXdgOrder()
{
    QFETCH(Files, files);
    QFETCH(QString, expected);
    setUpFiles(files);
    QCOMPARE(describe(defaultWebBrowser()), expected);
}

void TestDefaultBrowser::unreadableListIsPassedOver_data()
{
    QTest::addColumn<QString>("unreadable");

    QTest::newRow("the user's config list") << "config/mimeapps.list";
    QTest::newRow("the desktop's own list") << "config/ubuntu-mimeapps.list";
    QTest::newRow("the data folder's list") << "data/applications/mimeapps.list";
}

// Tests run as root, whom permission bits do not stop: a folder standing where
// the list should be is what root cannot read as one.
void TestDefaultBrowser::unreadableListIsPassedOver()
{
    QFETCH(QString, unreadable);
    // The list in usr/share is the only readable one, so the right answer also shows that the
    // search went on past the folder.
    setUpFiles({ { unreadable, aFolder },
        { QStringLiteral("usr/share/applications/mimeapps.list"), defaults("firefox_firefox.desktop") },
        { QStringLiteral("snapd/desktop/applications/firefox_firefox.desktop"), snapEntry } });
    QCOMPARE(describe(defaultWebBrowser()), QStringLiteral("firefox_firefox.desktop snap"));
}

// The same, closed by permissions and read as an ordinary user would.
void TestDefaultBrowser::listClosedToTheUserIsPassedOver()
{
    // Reading the closed list would give "chromium.desktop none", so the two outcomes cannot be
    // confused.
    setUpFiles({ { QStringLiteral("config/mimeapps.list"), defaults("chromium.desktop") },
        { QStringLiteral("usr/share/applications/chromium.desktop"), ordinaryEntry },
        { QStringLiteral("etc/xdg/mimeapps.list"), defaults("firefox_firefox.desktop") },
        { QStringLiteral("snapd/desktop/applications/firefox_firefox.desktop"), snapEntry } });
    // The other user must be able to pass through the root folder; otherwise the whole tree would
    // be closed and not just the one list.
    QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
    QVERIFY(
        ::chmod(QFile::encodeName(m_root->filePath(QStringLiteral("config/mimeapps.list"))).constData(), 0)
        == 0);
    // The answer travels out of the child as the message of an exception, because a failure's text
    // is what the helper hands back. An empty optional means that no such child could be run.
    const std::optional<QString> seen
        = failureAsOrdinaryUser([] { throw Exception(describe(defaultWebBrowser())); });
    if (!seen)
        QSKIP("cannot run a child as an ordinary user here");
    QCOMPARE(*seen, QStringLiteral("firefox_firefox.desktop snap"));
}

QTEST_GUILESS_MAIN(TestDefaultBrowser)
#include "tst_defaultbrowser.moc"
