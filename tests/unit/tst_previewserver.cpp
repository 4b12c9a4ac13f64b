#include "PreviewServer.h"

#include "LoopbackExchange.h"
#include "WriterFixtures.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Hoverlux;

namespace {

// Names of the files opened or read in the watched folders since the last
// call: what tells "answered 404" from "read the file, then answered 404".
class OpenWatch
{
public:
    explicit OpenWatch(const QStringList &folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(m_fd); }
    Q_DISABLE_COPY_MOVE(OpenWatch)

    bool isValid() const { return m_fd >= 0; }

    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                names << (event->len ? QFile::decodeName(event->name) : QStringLiteral("<the folder>"));
                at += sizeof(inotify_event) + event->len;
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    int m_fd = -1;
};

// Bytes that start as the real formats do.
const QByteArray gifBytes = QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00;");
const QByteArray pngBytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR-png");
const QByteArray jpegBytes = QByteArrayLiteral("\xff\xd8\xff\xe0\x00\x10JFIF\x00-jpeg");
const QByteArray pageBytes
    = QByteArrayLiteral("\xef\xbb\xbf<HTML>\r\n<img src=\"Gr\xc3\xbcne Taste.png\">\r\n");
const QByteArray scriptBytes = QByteArrayLiteral("function buttonup(name) {}\r\n");

} // namespace

class TestPreviewServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void previewFilesAreServedWithTheirBytesAndType_data();
    void previewFilesAreServedWithTheirBytesAndType();
    void requestsBeyondThePreviewReadNothing_data();
    void requestsBeyondThePreviewReadNothing();
    void onlyTheCurrentPreviewIsServed();
    void linkInPlaceOfACopyIsNotFollowed();
    void listensOnLoopbackOnly();
    void everyServerHasItsOwnLongToken();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder; // the preview's folder, with its "/"
    std::unique_ptr<PreviewServer> m_server;
};

void TestPreviewServer::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath(QStringLiteral("hoverlux-0")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(m_folder));
    writeFile(m_folder + QStringLiteral("tmphtm.htm"), pageBytes);
    writeFile(m_folder + QStringLiteral("rlskt.js"), scriptBytes);
    writeFile(m_folder + QStringLiteral("off.gif"), gifBytes);
    writeFile(m_folder + QStringLiteral("Grüne Taste.png"), pngBytes);
    writeFile(m_folder + QStringLiteral("press.JPG"), jpegBytes);
    writeFile(m_folder + QStringLiteral("photo.jpeg"), jpegBytes);
    // Beside the preview, and outside it: never to be served.
    writeFile(m_folder + QStringLiteral("other.png"), pngBytes);
    writeFile(m_root->filePath(QStringLiteral("secret.txt")), "secret");

    m_server = std::make_unique<PreviewServer>();
    QVERIFY(m_server->start());
    m_server->setPreview(m_folder,
        { QStringLiteral("tmphtm.htm"), QStringLiteral("rlskt.js"), QStringLiteral("off.gif"),
            QStringLiteral("Grüne Taste.png"), QStringLiteral("press.JPG"), QStringLiteral("photo.jpeg") });
}

void TestPreviewServer::previewFilesAreServedWithTheirBytesAndType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("the page, UTF-8 led by its mark")
        << "tmphtm.htm" << pageBytes << QByteArray("text/html; charset=utf-8");
    QTest::newRow("the script") << "rlskt.js" << scriptBytes << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("a GIF") << "off.gif" << gifBytes << QByteArray("image/gif");
    QTest::newRow("a PNG named beyond ASCII, with a blank")
        << "Grüne Taste.png" << pngBytes << QByteArray("image/png");
    QTest::newRow("a JPEG, extension in capitals") << "press.JPG" << jpegBytes << QByteArray("image/jpeg");
    QTest::newRow("a JPEG, long extension") << "photo.jpeg" << jpegBytes << QByteArray("image/jpeg");
}

void TestPreviewServer::previewFilesAreServedWithTheirBytesAndType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, type);
    OpenWatch watch({ m_folder });
    QVERIFY(watch.isValid());

    const QUrl url = m_server->address(name);
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), int(m_server->port()));
    const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    watch.opened();

    const Reply got = exchange(m_server->port(), get(target, m_server->port()));
    QVERIFY(got.complete);
    QCOMPARE(got.status, 200);
    QCOMPARE(got.body, bytes);
    QCOMPARE(got.headers.value("content-type"), type);
    QCOMPARE(got.headers.value("cache-control"), QByteArray("no-store"));
    // The watch sees what the server reads, or the tests of what it must not
    // read would prove nothing.
    QVERIFY(watch.opened().contains(name));

    const Reply head = exchange(m_server->port(), get(target, m_server->port(), "HEAD"), true);
    QVERIFY(head.complete);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.headers.value("content-type"), type);
    QCOMPARE(head.headers.value("cache-control"), QByteArray("no-store"));
    QCOMPARE(head.headers.value("content-length").toLongLong(), bytes.size());
    QCOMPARE(head.body, QByteArray());
}

void TestPreviewServer::requestsBeyondThePreviewReadNothing_data()
{
    QTest::addColumn<QByteArray>("request"); // {token}, {port}, {root} filled in
    QTest::addColumn<int>("status");

    const QByteArray tail = " HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n";
    const auto row = [&tail](const char *name, const QByteArray &requestLine, int status) {
        QTest::newRow(name) << QByteArray(requestLine + tail) << status;
    };
    row("a wrong token", "GET /00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff/tmphtm.htm",
        404);
    row("no token", "GET /tmphtm.htm", 404);
    row("the token with more after it", "GET /{token}0/tmphtm.htm", 404);
    row("the token's folder", "GET /{token}/", 404);
    row("dot-dot", "GET /{token}/../secret.txt", 404);
    row("dot-dot past a preview file", "GET /{token}/tmphtm.htm/../../secret.txt", 404);
    row("dot-dot encoded", "GET /{token}/%2e%2e/secret.txt", 404);
    row("dot-dot and slash encoded, capitals", "GET /{token}/%2E%2E%2Fsecret.txt", 404);
    row("dot-dot with a backslash", "GET /{token}/..%5Csecret.txt", 404);
    row("an absolute path", "GET /{token}/{root}/secret.txt", 404);
    row("an absolute path, slashes encoded", "GET /{token}/%2F{rootEncoded}%2Fsecret.txt", 404);
    row("an absolute path instead of the token", "GET {root}/secret.txt", 404);
    row("an absolute-form target with dot-dot", "GET http://127.0.0.1:{port}/{token}/../secret.txt", 404);
    row("a file beside the preview that is not part of it", "GET /{token}/other.png", 404);
    row("a preview file's name in other case", "GET /{token}/TMPHTM.HTM", 404);
    row("POST to the page", "POST /{token}/tmphtm.htm", 405);
    row("PUT of a picture", "PUT /{token}/off.gif", 405);
    row("DELETE of the script", "DELETE /{token}/rlskt.js", 405);
    row("OPTIONS", "OPTIONS /{token}/tmphtm.htm", 405);
    QTest::newRow("the page asked for under another host name") << QByteArray(
        "GET /{token}/tmphtm.htm HTTP/1.1\r\nHost: rebound.example:{port}\r\nConnection: close\r\n\r\n")
                                                                << 404;
}

void TestPreviewServer::requestsBeyondThePreviewReadNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    const QString token = m_server->address(QString()).path().split(QLatin1Char('/')).value(1);
    const QByteArray root = QFile::encodeName(m_root->path());
    request.replace("{token}", token.toLatin1())
        .replace("{port}", QByteArray::number(m_server->port()))
        .replace("{rootEncoded}", QByteArray(root).replace("/", "%2F").sliced(3))
        .replace("{root}", root);

    OpenWatch watch({ m_folder, m_root->path() });
    QVERIFY(watch.isValid());
    watch.opened();
    const Reply got = exchange(m_server->port(), request);
    QVERIFY(got.complete);
    QCOMPARE(got.status, status);
    QVERIFY2(
        !got.body.contains("secret") && !got.body.contains("PNG") && !got.body.contains("HTML"), got.body);
    QCOMPARE(watch.opened(), QStringList());
}

// A later preview replaces the list: what the earlier one had is gone, and a
// file rewritten under its name is served as it is now.
void TestPreviewServer::onlyTheCurrentPreviewIsServed()
{
    const quint16 port = m_server->port();
    const auto target = [this](const QString &name) {
        return m_server->address(name).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    };
    QCOMPARE(exchange(port, get(target(QStringLiteral("off.gif")), port)).status, 200);

    writeFile(m_folder + QStringLiteral("tmphtm.htm"), "<HTML>second</HTML>\r\n");
    m_server->setPreview(
        m_folder, { QStringLiteral("tmphtm.htm"), QStringLiteral("rlskt.js"), QStringLiteral("other.png") });
    QCOMPARE(exchange(port, get(target(QStringLiteral("off.gif")), port)).status, 404);
    QCOMPARE(exchange(port, get(target(QStringLiteral("other.png")), port)).body, pngBytes);
    QCOMPARE(exchange(port, get(target(QStringLiteral("tmphtm.htm")), port)).body,
        QByteArray("<HTML>second</HTML>\r\n"));

    // A name that could leave the folder is never taken into the list.
    m_server->setPreview(m_folder, { QStringLiteral(".."), QStringLiteral("../secret.txt") });
    QCOMPARE(exchange(port, get(target(QStringLiteral("..")) + "/secret.txt", port)).status, 404);
    QCOMPARE(exchange(port, get(target(QStringLiteral("../secret.txt")), port)).status, 404);
}

// A copy's name taken by a link or a folder: neither is a preview file.
void TestPreviewServer::linkInPlaceOfACopyIsNotFollowed()
{
    QVERIFY(QFile::remove(m_folder + QStringLiteral("off.gif")));
    QVERIFY(
        QFile::link(m_root->filePath(QStringLiteral("secret.txt")), m_folder + QStringLiteral("off.gif")));
    QVERIFY(QDir().mkdir(m_folder + QStringLiteral("photo.jpeg.d")));
    m_server->setPreview(m_folder, { QStringLiteral("off.gif"), QStringLiteral("photo.jpeg.d") });

    OpenWatch watch({ m_root->path() });
    QVERIFY(watch.isValid());
    watch.opened();
    const quint16 port = m_server->port();
    for (const QString &name : { QStringLiteral("off.gif"), QStringLiteral("photo.jpeg.d") }) {
        const Reply got = exchange(
            port, get(m_server->address(name).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), port));
        QCOMPARE(got.status, 404);
        QVERIFY(!got.body.contains("secret"));
    }
    QCOMPARE(watch.opened(), QStringList());
}

void TestPreviewServer::listensOnLoopbackOnly()
{
    // The kernel's own table: one listening socket on the port, 127.0.0.1's.
    QStringList listeners;
    for (const QString &table : { QStringLiteral("/proc/self/net/tcp"), QStringLiteral("/proc/self/net/tcp6") }) {
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(3) == "0A"
                && fields.at(1).endsWith(':' + QByteArray::number(m_server->port(), 16).rightJustified(4, '0').toUpper()))
                listeners << QString::fromLatin1(fields.at(1));
        }
    }
    QCOMPARE(listeners, QStringList { QStringLiteral("0100007F:%1").arg(m_server->port(), 4, 16, QLatin1Char('0')).toUpper() });

    const auto connects = [this](const QHostAddress &address) {
        QTcpSocket socket;
        socket.connectToHost(address, m_server->port());
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && socket.state() != QAbstractSocket::ConnectedState
            && socket.state() != QAbstractSocket::UnconnectedState)
            QTest::qWait(2);
        return socket.state() == QAbstractSocket::ConnectedState;
    };
    QVERIFY(connects(QHostAddress(QStringLiteral("127.0.0.1"))));
    // Another loopback address, IPv6's, and every address of the machine's
    // interfaces: nothing else answers.
    QList<QHostAddress> others { QHostAddress(QStringLiteral("127.0.0.2")),
        QHostAddress(QHostAddress::LocalHostIPv6) };
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.scopeId().isEmpty())
            others << address;
    for (const QHostAddress &address : others)
        QVERIFY2(!connects(address), qPrintable(address.toString()));
}

void TestPreviewServer::everyServerHasItsOwnLongToken()
{
    PreviewServer second;
    QVERIFY(second.start());
    QVERIFY(second.port() != m_server->port());
    const QString token = m_server->address(QString()).path().split(QLatin1Char('/')).value(1);
    const QString otherToken = second.address(QString()).path().split(QLatin1Char('/')).value(1);
    // At least 128 bits as hexadecimal digits.
    QVERIFY2(token.size() >= 32 && QByteArray::fromHex(token.toLatin1()).toHex() == token.toLatin1(),
        qPrintable(token));
    QVERIFY(token != otherToken);
}

QTEST_GUILESS_MAIN(TestPreviewServer)
#include "tst_previewserver.moc"
