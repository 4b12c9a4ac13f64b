// Feeds arbitrary bytes to the preview server as one client's side of a
// loopback connection: the server runs in this process, on its own thread,
// serving a preview folder beside which lie files it must never give out.
// "{token}" and "{host}" in the input stand for the server's token and its
// 127.0.0.1:<port>, so that the fuzzer reaches the served paths. The client
// half-closes after its bytes; the server must answer in HTTP or not at all,
// never with a file outside the preview, and close the connection.

#include "server/PreviewServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char secretMark[] = "SECRET-OUTSIDE-THE-PREVIEW";
constexpr char besideMark[] = "BESIDE-BUT-NOT-LISTED";

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

struct Fixture
{
    QTemporaryDir root;
    Hoverlux::PreviewServer server;
    QByteArray token;
    QByteArray host;

    Fixture()
    {
        const QString folder = root.filePath(QStringLiteral("preview")) + QLatin1Char('/');
        if (!root.isValid() || !QDir().mkpath(folder) || !server.start())
            std::abort();
        write(folder + QStringLiteral("tmphtm.htm"), "<HTML>\r\n<img src=\"off.gif\">\r\n</HTML>\r\n");
        write(folder + QStringLiteral("rlskt.js"), "function buttonup(name) {}\r\n");
        write(folder + QStringLiteral("off.gif"), "GIF89a;");
        write(folder + QStringLiteral("beside.png"), besideMark);
        write(root.filePath(QStringLiteral("secret.txt")), secretMark);
        if (!QFile::link(root.filePath(QStringLiteral("secret.txt")), folder + QStringLiteral("link.gif")))
            std::abort();
        server.setPreview(folder,
            { QStringLiteral("tmphtm.htm"), QStringLiteral("rlskt.js"), QStringLiteral("off.gif"),
                QStringLiteral("link.gif"), QStringLiteral("../secret.txt") });
        token = server.address(QString()).path().split(QLatin1Char('/')).value(1).toLatin1();
        host = "127.0.0.1:" + QByteArray::number(server.port());
    }
};

// From 127.0.0.2 to 127.0.0.251 in turn: the server closes first, so each
// connection leaves its ports waiting on the server's side, and one source
// address alone would run out of them within a minute.
int connectTo(quint16 port)
{
    static unsigned count = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source = {};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + count++ % 250);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0) {
        std::perror("a client socket");
        std::abort();
    }
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    // libFuzzer's timer may interrupt the call; the connection goes on.
    int error = errno;
    if (error == EINTR) {
        pollfd ready { fd, POLLOUT, 0 };
        while (::poll(&ready, 1, 5000) < 0 && errno == EINTR) { }
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    if (error != 0) {
        errno = error;
        std::perror("connecting to the server");
        std::abort();
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    QByteArray request(reinterpret_cast<const char *>(data), qsizetype(size));
    request.replace("{token}", fixture.token).replace("{host}", fixture.host);

    const int fd = connectTo(fixture.server.port());
    // The server may close before it has read everything: that is fine.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t got
            = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        sent += got;
    }
    ::shutdown(fd, SHUT_WR);

    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        pollfd ready { fd, POLLIN, 0 };
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            received.append(buffer, got);
        else
            closed = true;
    }
    ::close(fd);

    if (!closed) {
        std::fprintf(stderr, "the server kept a half-closed connection open\n");
        std::abort();
    }
    if (!received.isEmpty() && !received.startsWith("HTTP/1.")) {
        std::fprintf(stderr, "not an HTTP answer: %.80s\n", received.constData());
        std::abort();
    }
    if (received.contains(secretMark) || received.contains(besideMark)) {
        std::fprintf(stderr, "a file outside the preview was served\n");
        std::abort();
    }
    return 0;
}
