#include "server/PreviewAddress.h"
#include "server/PreviewServing.h"

#include "DefaultBrowserFixture.h"
#include "LoopbackExchange.h"
#include "WriterFixtures.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Hoverlux;

namespace {

// QByteArrayLiteral takes the length from the literal, so the zero bytes inside stay part of the
// data; a QByteArray built from a plain pointer would end at the first one.
const QByteArray gifBytes = QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00;");
const QByteArray pageBytes = QByteArrayLiteral("\xef\xbb\xbf<HTML>\r\n<img src=\"off.gif\">\r\n");

const QByteArray snapEntry = QByteArrayLiteral("X-SnapInstanceName=firefox\nExec=/snap/bin/firefox %u");
const QByteArray ordinaryEntry = QByteArrayLiteral("Exec=/usr/bin/chromium %U");

// Reads the list of files mapped into this process, which shows the library whoever caused it to
// be loaded.
bool httpServerLibraryIsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmicrohttpd.so");
}

} // namespace

// Runs in this order: the module is loaded once for the run, so the cases in
// which it cannot be come first.
class TestPreviewAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void unloadableModuleOpensThePageFile_data();
    void unloadableModuleOpensThePageFile();
    void serverModuleLoadsAtTheFirstSandboxedPreview();
    void sandboxedBrowserIsGivenTheServedPage_data();
    void sandboxedBrowserIsGivenTheServedPage();

private:
    // The desktop's default web browser, from a private XDG folder.
    void setDefaultBrowser(const QByteArray &entryLines);
    QString page() const { return m_folder + QStringLiteral("tmphtm.htm"); }
    // rlskt.js is left out although init() writes it, so that the last test can ask for a file
    // that exists but was not listed.
    static QStringList previewFiles() { return { QStringLiteral("tmphtm.htm"), QStringLiteral("off.gif") }; }

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder; // the preview's folder, with its "/"
};

// Qt Test calls this before each test and before each data row, so every row has a new folder. A
// module that is already loaded outlasts the row.
void TestPreviewAddress::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath(QStringLiteral("hoverlux-0")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(m_folder));
    writeFile(m_folder + QStringLiteral("tmphtm.htm"), pageBytes);
    writeFile(m_folder + QStringLiteral("off.gif"), gifBytes);
    writeFile(m_folder + QStringLiteral("rlskt.js"), "function buttonup(name) {}\r\n");
    // Also undoes the folder that the unloadable cases set for themselves.
    setPreviewServerFolder(QStringLiteral(HOVERLUX_BIN_DIR));
}

void TestPreviewAddress::setDefaultBrowser(const QByteArray &entryLines)
{
    ::setDefaultBrowser(m_root->path(), entryLines);
}

void TestPreviewAddress::unloadableModuleOpensThePageFile_data()
{
    QTest::addColumn<QByteArray>("moduleBytes"); // empty: no module at all

    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a library") << QByteArray("#!/bin/sh\necho not a library\n");
}

void TestPreviewAddress::unloadableModuleOpensThePageFile()
{
    QFETCH(QByteArray, moduleBytes);
    // The browser has to be a sandboxed one: an ordinary one gets the file path anyway, and the
    // fallback would prove nothing.
    setDefaultBrowser(snapEntry);
    const QString folder = m_root->filePath(QStringLiteral("modules"));
    QVERIFY(QDir().mkpath(folder));
    if (!moduleBytes.isEmpty())
        writeFile(folder + QLatin1Char('/') + QLatin1String(previewServerModuleName), moduleBytes);
    setPreviewServerFolder(folder);

    const QRegularExpression warning(QStringLiteral(
        "^Hoverlux: the preview server could not be loaded \\(.+\\); opening the page as a file$"));
    // ignoreMessage() covers a single message and fails the test if that message does not come.
    // The second call below therefore proves that loading was really tried again.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QCOMPARE(previewAddress(page(), previewFiles()), page());
    // Tried again at the next preview, not given up for the run.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(!programPreviewServer());
    QVERIFY(!httpServerLibraryIsMapped());
}

void TestPreviewAddress::serverModuleLoadsAtTheFirstSandboxedPreview()
{
    // Holds as long as the tests before this one have not managed to load the module.
    QVERIFY2(!httpServerLibraryIsMapped(), "the server's libraries were loaded before any preview");
    setDefaultBrowser(ordinaryEntry);
    QCOMPARE(previewAddress(page(), previewFiles()), page());
    QVERIFY2(!httpServerLibraryIsMapped(), "an ordinary browser's preview loaded the server");

    setDefaultBrowser(snapEntry);
    const QUrl url(previewAddress(page(), previewFiles()));
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QVERIFY(httpServerLibraryIsMapped());
    // Loaded once and kept: the next preview is served by the same server.
    PreviewServing *server = programPreviewServer();
    QVERIFY(server);
    // The address contains the port and the token, so a second server would have given a different
    // one.
    QCOMPARE(previewAddress(page(), previewFiles()), url.toString(QUrl::FullyEncoded));
    QCOMPARE(programPreviewServer(), server);
}

void TestPreviewAddress::sandboxedBrowserIsGivenTheServedPage_data()
{
    QTest::addColumn<QByteArray>("entryLines");
    QTest::addColumn<bool>("served");

    QTest::newRow("snap") << snapEntry << true;
    QTest::newRow("flatpak") << QByteArray(
        "X-Flatpak=org.mozilla.firefox\nExec=/usr/bin/flatpak run org.mozilla.firefox @@u %u @@")
                             << true;
    QTest::newRow("ordinary") << ordinaryEntry << false;
}

void TestPreviewAddress::sandboxedBrowserIsGivenTheServedPage()
{
    QFETCH(QByteArray, entryLines);
    QFETCH(bool, served);
    setDefaultBrowser(entryLines);

    const QString address = previewAddress(page(), previewFiles());
    if (!served) {
        QCOMPARE(address, page());
        return;
    }
    const QUrl url(address);
    PreviewServing *server = programPreviewServer();
    QVERIFY(server);
    QCOMPARE(address, server->address(QStringLiteral("tmphtm.htm")).toString());
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    const auto port = static_cast<quint16>(url.port());
    QVERIFY(port != 0);
    // What remains is the encoded path with the token, in the form a request line needs.
    const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    QCOMPARE(exchange(port, get(target, port)).body, pageBytes);
    const QByteArray picture
        = server->address(QStringLiteral("off.gif")).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    QCOMPARE(exchange(port, get(picture, port)).body, gifBytes);
    const QByteArray script
        = server->address(QStringLiteral("rlskt.js")).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    // The file lies in the served folder, so the 404 comes from the list and not from a missing
    // file.
    QCOMPARE(exchange(port, get(script, port)).status, 404);
}

QTEST_GUILESS_MAIN(TestPreviewAddress)
#include "tst_previewaddress.moc"
