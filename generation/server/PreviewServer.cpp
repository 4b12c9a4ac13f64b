/*
 * Serves the files of one preview over HTTP on the loopback address. start listens and stores the
 * port, which address and the Host check in servedPath both need; setPreview fills the table of
 * names that may be asked for. A request then passes the method check, the lookup in servedPath
 * and the opening of a ServedFile before its bytes are sent. The token made at construction is
 * part of each address and of each lookup, so the two must build the path alike.
 */
#include "PreviewServer.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoverlux {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

QString newToken()
{
    // Eight words of 32 bits, written as 64 hex digits, which need no escaping in a URL.
    std::array<quint32, 8> words; // 256 bits
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

// An open, regular file of the preview; never follows a link.
class ServedFile
{
public:
    // O_NOFOLLOW fails the open when the last part of the path is a link, and O_NONBLOCK keeps it
    // from waiting on a named pipe until the test below can reject it.
    explicit ServedFile(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat info = {};
        // Asks the open descriptor, not the path, so the file tested is the one later read even if
        // the name is replaced meanwhile.
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_size = info.st_size;
    }
    ~ServedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(ServedFile)

    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }

    // Reads the size taken at opening, no more, so bytes appended since are left out and a file
    // that has shrunk gives nullopt. The descriptor's position moves along, so the content can be
    // read only once per object.
    std::optional<QByteArray> readAll() const
    {
        QByteArray bytes(m_size, Qt::Uninitialized);
        qint64 done = 0;
        while (done < m_size) {
            // read may return fewer bytes than asked for, so the loop continues from what has
            // arrived.
            const ssize_t got = ::read(m_fd, bytes.data() + done, static_cast<size_t>(m_size - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += got;
        }
        return bytes;
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// HTTP requires a 405 answer to list the allowed methods, hence the extra Allow header.
void answerWithStatus(QHttpServerResponder &responder, StatusCode status)
{
    if (status == StatusCode::MethodNotAllowed)
        responder.write(QByteArrayLiteral("Method not allowed\n"),
            { { "Content-Type", "text/plain; charset=utf-8" }, { "Cache-Control", "no-store" },
                { "Allow", "GET, HEAD" } },
            status);
    else
        responder.write(QByteArrayLiteral("Not found\n"),
            { { "Content-Type", "text/plain; charset=utf-8" }, { "Cache-Control", "no-store" } }, status);
}

} // namespace

PreviewServer::PreviewServer(QObject *parent)
    : QAbstractHttpServer(parent)
    , m_token(newToken())
{ }

PreviewServer::~PreviewServer() = default;

// Port 0 lets the system pick a free one. listen returns 0 on failure, so a later call tries
// again, while a call after success keeps the port.
bool PreviewServer::start()
{
    if (m_port == 0)
        m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

// Replaces the whole table, so names of the earlier preview are no longer found. folder must end
// in "/" because the name is appended directly. Files aren't opened here, only when requested.
void PreviewServer::setPreview(const QString &folder, const QStringList &fileNames)
{
    m_files.clear();
    for (const QString &name : fileNames) {
        if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/'))
            || name.contains(QChar(0)))
            continue;
        m_files.insert(name, folder + name);
    }
}

QUrl PreviewServer::address(const QString &fileName) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    // setPath takes decoded text, so a "%" in a file name stands for itself; servedPath decodes
    // the request's path before its lookup, which brings back the same name.
    url.setPath(QLatin1Char('/') + m_token + QLatin1Char('/') + fileName);
    return url;
}

QByteArray PreviewServer::contentType(const QString &fileName)
{
    // Lower-cased, so "UP.GIF" is matched as "gif".
    const QString extension = fileName.sliced(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (extension == u"htm" || extension == u"html")
        return QByteArrayLiteral("text/html; charset=utf-8");
    if (extension == u"js")
        return QByteArrayLiteral("text/javascript; charset=utf-8");
    if (extension == u"gif")
        return QByteArrayLiteral("image/gif");
    if (extension == u"png")
        return QByteArrayLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpe" || extension == u"jpeg")
        return QByteArrayLiteral("image/jpeg");
    return QByteArrayLiteral("application/octet-stream");
}

// The file a request names, or empty. The path must be exactly
// /<token>/<name> of a preview file; the name is looked up, never joined to a
// folder, so "..", encoded or not, and absolute paths find nothing. The Host
// must be ours, which keeps pages on other sites that resolve their own name
// to 127.0.0.1 away.
QString PreviewServer::servedPath(const QHttpServerRequest &request) const
{
    // The match is exact: "localhost" with the right port is refused, and so is a request without
    // a Host header, whose value is empty.
    const QString expectedHost = QStringLiteral("127.0.0.1:%1").arg(m_port);
    if (QString::fromLatin1(request.value(QByteArrayLiteral("host"))) != expectedHost)
        return {};
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QString prefix = QLatin1Char('/') + m_token + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return {};
    // An unlisted name gives an empty string, which handleRequest answers with 404.
    return m_files.value(path.sliced(prefix.size()));
}

// Returns true on every path, which tells Qt that the request has been answered, refusals
// included.
bool PreviewServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        answerWithStatus(responder, StatusCode::MethodNotAllowed);
        return true;
    }
    const QString path = servedPath(request);
    if (path.isEmpty()) {
        answerWithStatus(responder, StatusCode::NotFound);
        return true;
    }
    // Opened anew for each request, so a rewritten preview file shows on reload; no-store keeps
    // the browser from using an older copy.
    const ServedFile file(path);
    if (!file.isOpen()) {
        answerWithStatus(responder, StatusCode::NotFound);
        return true;
    }

    const QByteArray type = contentType(path);
    // Sends the headers GET would send, with the length from the opened file, and reads no
    // content. The status line has to go first, then the headers, then the body.
    if (method == QHttpServerRequest::Method::Head) {
        responder.writeStatusLine(StatusCode::Ok);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), type);
        responder.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
        responder.writeHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(file.size()));
        responder.writeBody(QByteArray());
        return true;
    }
    const std::optional<QByteArray> bytes = file.readAll();
    // Nothing has been sent at this point, so a failed read can still become a proper 404.
    if (!bytes) {
        answerWithStatus(responder, StatusCode::NotFound);
        return true;
    }
    responder.write(*bytes,
        { { "Content-Type", type }, { "Cache-Control", "no-store" },
            { "X-Content-Type-Options", "nosniff" } },
        StatusCode::Ok);
    return true;
}

// Qt calls this for requests that handleRequest declines by returning false; it answers them as an
// unknown address.
void PreviewServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerWithStatus(responder, StatusCode::NotFound);
}

} // namespace Hoverlux
