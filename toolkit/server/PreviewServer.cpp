#include "server/PreviewServer.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <microhttpd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Hoverlux {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel hands a connection over only once its first bytes are in, or
// after this long in silence (TCP_DEFER_ACCEPT).
constexpr int deferSeconds = 1;
// How long a request may be on its way, or a reader behind, before either
// counts against its connection when a newcomer waits.
constexpr auto grace = std::chrono::milliseconds(250);

QString newToken()
{
    std::array<quint32, 8> words; // 256 bits
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

// One connection as the accept policy sees it.
struct Tracked
{
    enum class Phase { Waiting, Requesting, Answering };

    MHD_Connection *connection = nullptr;
    int fd = -1;
    Phase phase = Phase::Waiting;
    Clock::time_point waitingSince; // for its next request
    Clock::time_point acceptedAt;
    bool closing = false;
    bool closeAfterAnswer = false; // its next answer says Connection: close
    // The reader's hold-ups in all when it was last seen to have read all.
    std::chrono::microseconds heldUpWhenCaughtUp { 0 };
};

bool hasPendingBytes(int fd)
{
    int pending = 0;
    return ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0;
}

// How far the client's reading holds its answers back: bytes the kernel
// has not sent for want of room at the reader, and for how long, in all,
// the reader's window has held the connection up.
struct Backlog
{
    quint32 unsent = 0;
    std::chrono::microseconds heldUp { 0 };
};

Backlog readerBacklog(int fd)
{
    tcp_info info = {};
    socklen_t size = sizeof info;
    Backlog backlog;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return backlog;
    if (size >= offsetof(tcp_info, tcpi_notsent_bytes) + sizeof info.tcpi_notsent_bytes)
        backlog.unsent = info.tcpi_notsent_bytes;
    if (size >= offsetof(tcp_info, tcpi_rwnd_limited) + sizeof info.tcpi_rwnd_limited)
        backlog.heldUp = std::chrono::microseconds(info.tcpi_rwnd_limited);
    return backlog;
}

bool isReadable(int fd)
{
    pollfd ready { fd, POLLIN, 0 };
    return fd >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

QByteArray readProcFile(const char *path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, got);
    }
    ::close(fd);
    return text;
}

// The owner of the client's end of a loopback connection to our port, as
// the kernel lists every TCP socket: the socket whose local address is the
// client's and whose remote address is ours. The client's socket may be of
// either family (an IPv6 one reaches 127.0.0.1 as ::ffff:127.0.0.1).
QByteArray hex(unsigned value, int width)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(width, '0');
}

std::optional<uid_t> listedOwner(const sockaddr_in &peer, quint16 ourPort);

// The same from the kernel's socket diagnostics, which look the one socket
// up by its addresses: as quick with thousands of connections open as with
// one. Nothing when the kernel does not answer (no such socket, or no
// diagnostics here).
std::optional<std::optional<uid_t>> diagnosedOwner(int family, const sockaddr_in &peer, quint16 ourPort)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // The client's socket: its own address is the peer's, its remote one ours.
    message.request.id.idiag_sport = peer.sin_port;
    message.request.id.idiag_dport = htons(ourPort);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (family == AF_INET) {
        message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
        message.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    } else {
        message.request.id.idiag_src[2] = message.request.id.idiag_dst[2] = htonl(0xffffu);
        message.request.id.idiag_src[3] = peer.sin_addr.s_addr;
        message.request.id.idiag_dst[3] = htonl(INADDR_LOOPBACK);
    }
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    std::optional<std::optional<uid_t>> result;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        == ssize_t(sizeof message)) {
        alignas(nlmsghdr) char buffer[8192];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        const auto *reply = reinterpret_cast<const nlmsghdr *>(buffer);
        if (got >= ssize_t(sizeof(nlmsghdr)) && NLMSG_OK(reply, size_t(got))) {
            if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY
                && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply));
                // A socket in TIME_WAIT has no owner left.
                result = socket->idiag_inode != 0 ? std::optional<uid_t>(socket->idiag_uid) : std::nullopt;
            } else if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))
                && static_cast<const nlmsgerr *>(NLMSG_DATA(reply))->error == -ENOENT) {
                result = std::optional<uid_t>(); // answered: no such socket
            }
        }
    }
    ::close(fd);
    return result;
}

std::optional<uid_t> loopbackPeerOwner(const sockaddr_in &peer, quint16 ourPort)
{
    const std::optional<std::optional<uid_t>> inet = diagnosedOwner(AF_INET, peer, ourPort);
    if (inet && *inet)
        return *inet;
    const std::optional<std::optional<uid_t>> inet6 = diagnosedOwner(AF_INET6, peer, ourPort);
    if (inet6 && *inet6)
        return *inet6;
    if (inet && inet6)
        return std::nullopt;
    // Without the diagnostics, the kernel's lists of every socket.
    return listedOwner(peer, ourPort);
}

std::optional<uid_t> listedOwner(const sockaddr_in &peer, quint16 ourPort)
{
    // The kernel prints each address word as the number it holds in memory.
    const QByteArray peerWord = hex(peer.sin_addr.s_addr, 8);
    const QByteArray peerPort = hex(ntohs(peer.sin_port), 4);
    const QByteArray ourWord = hex(htonl(INADDR_LOOPBACK), 8);
    const QByteArray ours = hex(ourPort, 4);
    const QByteArray mapped = "0000000000000000" + hex(htonl(0xffffu), 8);
    const std::pair<const char *, std::pair<QByteArray, QByteArray>> tables[] = {
        { "/proc/net/tcp", { peerWord + ':' + peerPort, ourWord + ':' + ours } },
        { "/proc/net/tcp6", { mapped + peerWord + ':' + peerPort, mapped + ourWord + ':' + ours } },
    };
    for (const auto &[table, addresses] : tables) {
        const QList<QByteArray> lines = readProcFile(table).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            // sl local remote state queues timer retransmits uid timeout inode
            if (fields.size() < 10 || fields.at(1) != addresses.first || fields.at(2) != addresses.second)
                continue;
            // A socket in TIME_WAIT has no owner left (inode 0).
            if (fields.at(9) == "0")
                continue;
            bool ok = false;
            const uid_t uid = uid_t(fields.at(7).toULong(&ok));
            if (ok)
                return uid;
        }
    }
    return std::nullopt;
}

Tracked *trackedOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Tracked *>(info->socket_context) : nullptr;
}

} // namespace

struct PreviewServer::State
{
    QString token;
    QByteArray pathPrefix; // "/<token>/"
    QByteArray expectedHost;
    std::atomic<quint16> port = 0; // read by the accept policy on the server's thread
    MHD_Daemon *daemon = nullptr;
    int timeout = PreviewServer::timeoutSeconds;

    std::mutex filesMutex;
    QHash<QString, QString> files; // file name -> path

    // Guards the list and every Tracked in it; a Tracked's socket stays open
    // while it is listed, as the library closes it only after telling us.
    std::mutex connectionsMutex;
    std::list<Tracked> connections; // oldest first

    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool stopping = false;
    std::size_t open = 0; // connections, as the sweeper knows them
    std::thread sweeper;
    std::atomic<int> listenFd = -1;

    static void close(Tracked &tracked)
    {
        // The library sees the end on the socket and closes it itself.
        tracked.closing = true;
        ::shutdown(tracked.fd, SHUT_RDWR);
    }

    // With every place taken and a newcomer waiting in the listen backlog,
    // one connection gives way: the one that has sent nothing for longest,
    // then the one whose request has been coming in for longest, then the
    // one whose reader has held its answers back longest. A request just
    // arriving and a reader keeping up are never cut: when no connection
    // qualifies, the one that has held its place longest is closed after
    // its next answer, which says so, and the newcomer waits in the backlog
    // until then, unanswered but not reset.
    void giveWayIfWaited()
    {
        const auto live = std::count_if(
            connections.begin(), connections.end(), [](const Tracked &t) { return !t.closing; });
        if (live < maxConnections || !isReadable(listenFd))
            return;
        const Clock::time_point settled = Clock::now() - grace;
        Tracked *silent = nullptr;
        Tracked *requesting = nullptr;
        Tracked *slowReader = nullptr;
        Tracked *oldest = nullptr;
        bool oneAsked = false;
        std::chrono::microseconds longestHeldUp = grace;
        for (Tracked &t : connections) {
            if (t.closing)
                continue;
            oneAsked = oneAsked || t.closeAfterAnswer;
            if (!oldest || t.acceptedAt < oldest->acceptedAt)
                oldest = &t;
            const Backlog backlog = readerBacklog(t.fd);
            if (backlog.unsent > 0) {
                const auto heldUp = backlog.heldUp - t.heldUpWhenCaughtUp;
                if (heldUp >= longestHeldUp) {
                    longestHeldUp = heldUp;
                    slowReader = &t;
                }
                continue;
            }
            t.heldUpWhenCaughtUp = backlog.heldUp;
            if (t.phase == Tracked::Phase::Answering)
                continue;
            if (t.phase == Tracked::Phase::Waiting && !hasPendingBytes(t.fd)) {
                if (t.waitingSince <= settled && (!silent || t.waitingSince < silent->waitingSince))
                    silent = &t;
            } else if (t.waitingSince <= settled
                && (!requesting || t.waitingSince < requesting->waitingSince)) {
                requesting = &t;
            }
        }
        if (Tracked *gone = silent ? silent : requesting ? requesting : slowReader)
            close(*gone);
        else if (oldest && !oneAsked)
            oldest->closeAfterAnswer = true;
    }

    void closeOverdue()
    {
        const Clock::time_point limit = Clock::now() - std::chrono::seconds(timeout);
        for (Tracked &t : connections)
            if (!t.closing && t.phase != Tracked::Phase::Answering && t.waitingSince <= limit)
                close(t);
    }

    // Wakes twice a second while a connection is open, twenty times while
    // every place is taken (a newcomer may be waiting for one), and not at
    // all while none is: nothing can be overdue then.
    void sweep()
    {
        std::unique_lock lock(sweepMutex);
        for (;;) {
            sweepWake.wait(lock, [this] { return stopping || open > 0; });
            const auto pause = std::chrono::milliseconds(open >= std::size_t(maxConnections) ? 50 : 500);
            if (sweepWake.wait_for(lock, pause, [this] { return stopping; }))
                return;
            // Never both locks the other way round: notifyConnection takes
            // this one while it holds the connections'.
            lock.unlock();
            {
                const std::lock_guard connectionsLock(connectionsMutex);
                closeOverdue();
                giveWayIfWaited();
            }
            lock.lock();
        }
    }

    // Called with connectionsMutex held.
    void tellSweeper()
    {
        {
            const std::lock_guard lock(sweepMutex);
            open = connections.size();
        }
        sweepWake.notify_one();
    }

    static void notifyConnection(
        void *cls, MHD_Connection *connection, void **socketContext, MHD_ConnectionNotificationCode code)
    {
        auto *state = static_cast<State *>(cls);
        const std::lock_guard lock(state->connectionsMutex);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto *tracked = static_cast<Tracked *>(*socketContext);
            state->connections.remove_if([tracked](const Tracked &t) { return &t == tracked; });
            *socketContext = nullptr;
            state->tellSweeper();
            return;
        }
        const MHD_ConnectionInfo *info
            = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        Tracked &tracked = state->connections.emplace_back();
        tracked.connection = connection;
        tracked.fd = info ? info->connect_fd : -1;
        tracked.waitingSince = tracked.acceptedAt = Clock::now();
        // Handed over with nothing to read: it has been silent since the
        // kernel's deferral began.
        if (tracked.fd >= 0 && !hasPendingBytes(tracked.fd))
            tracked.waitingSince -= std::chrono::seconds(deferSeconds);
        *socketContext = &tracked;
        state->closeOverdue();
        state->giveWayIfWaited();
        state->tellSweeper();
    }

    static void setPhase(void *cls, MHD_Connection *connection, Tracked::Phase phase)
    {
        auto *state = static_cast<State *>(cls);
        const std::lock_guard lock(state->connectionsMutex);
        if (Tracked *tracked = trackedOf(connection))
            tracked->phase = phase;
    }

    static void *requestLineRead(void *cls, const char *, MHD_Connection *connection)
    {
        setPhase(cls, connection, Tracked::Phase::Requesting);
        return nullptr;
    }

    static void requestCompleted(void *cls, MHD_Connection *connection, void **, MHD_RequestTerminationCode)
    {
        auto *state = static_cast<State *>(cls);
        const std::lock_guard lock(state->connectionsMutex);
        if (Tracked *tracked = trackedOf(connection)) {
            tracked->phase = Tracked::Phase::Waiting;
            tracked->waitingSince = Clock::now();
            // A reader that keeps up is seen to at the end of its answers.
            if (const Backlog backlog = readerBacklog(tracked->fd); backlog.unsent == 0)
                tracked->heldUpWhenCaughtUp = backlog.heldUp;
        }
    }

    // Only this user's own processes are served: another user's connection
    // is closed before a byte of it is read, so that the token, which other
    // users can see on the browser's command line, gives them nothing.
    static MHD_Result acceptPeer(void *cls, const sockaddr *address, socklen_t length)
    {
        auto *state = static_cast<State *>(cls);
        if (!address || address->sa_family != AF_INET || length < socklen_t(sizeof(sockaddr_in)))
            return MHD_NO;
        sockaddr_in peer;
        std::memcpy(&peer, address, sizeof peer);
        const std::optional<uid_t> owner = loopbackPeerOwner(peer, state->port);
        return owner && *owner == ::geteuid() ? MHD_YES : MHD_NO;
    }

    // Paths are matched as sent and decoded by answer(), not by the library.
    static size_t keepEscapes(void *, MHD_Connection *, char *s) { return std::strlen(s); }

    // Called once the headers are in, and again for the body. The library
    // keeps a connection only when the answer comes at the second call, so
    // only a refused body is answered at the first.
    static MHD_Result answer(void *cls, MHD_Connection *connection, const char *url, const char *method,
        const char *version, const char *, size_t *uploadSize, void **requestContext)
    {
        static char headersRead;
        const bool first = *requestContext == nullptr;
        *requestContext = &headersRead;
        setPhase(cls, connection, Tracked::Phase::Answering);
        const bool http10 = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0;
        if (first)
            return refuse(connection, *uploadSize, http10);
        auto *state = static_cast<State *>(cls);
        bool close = false;
        {
            const std::lock_guard lock(state->connectionsMutex);
            if (const Tracked *tracked = trackedOf(connection))
                close = tracked->closeAfterAnswer;
        }
        return state->respond(connection, url, method, http10, close);
    }

    static MHD_Result refuse(MHD_Connection *connection, size_t uploadSize, bool http10);
    MHD_Result respond(
        MHD_Connection *connection, const char *url, const char *method, bool http10, bool close);
    QString servedPath(MHD_Connection *connection, const char *url);
};

namespace {

const char *header(MHD_Connection *connection, const char *name)
{
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

bool hasBody(MHD_Connection *connection, size_t uploadSize)
{
    const char *length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return uploadSize != 0 || header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING)
        || (length && std::strspn(length, "0") != std::strlen(length));
}

// Headers that two readers of one request could take differently: a second
// Host, or Content-Length given twice with different values (which ends the
// request where a proxy in front would not).
struct AmbiguousHeaders
{
    int hosts = 0;
    const char *length = nullptr;
    bool lengthsDiffer = false;

    static MHD_Result count(void *cls, MHD_ValueKind, const char *key, const char *value)
    {
        auto *seen = static_cast<AmbiguousHeaders *>(cls);
        if (::strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) {
            ++seen->hosts;
        } else if (::strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
            const char *v = value ? value : "";
            if (seen->length && std::strcmp(seen->length, v) != 0)
                seen->lengthsDiffer = true;
            seen->length = v;
        }
        return MHD_YES;
    }

    bool found() const { return hosts > 1 || lengthsDiffer; }
};

void addCommonHeaders(MHD_Response *response, const char *type)
{
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // The page's address holds the token: never hand it to a linked site.
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    // An SVG opened by its own address would otherwise run its script in the
    // preview's origin; inside the page a picture runs none either way.
    if (std::strncmp(type, "image/", 6) == 0)
        MHD_add_response_header(
            response, "Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
}

MHD_Result queue(
    MHD_Connection *connection, unsigned int status, MHD_Response *response, bool http10, bool close)
{
    if (!response)
        return MHD_NO;
    if (http10)
        MHD_set_response_options(response, MHD_RF_HTTP_1_0_SERVER, MHD_RO_END);
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result queueText(
    MHD_Connection *connection, unsigned int status, const char *text, bool http10, bool close)
{
    MHD_Response *response = MHD_create_response_from_buffer(
        std::strlen(text), const_cast<char *>(text), MHD_RESPMEM_PERSISTENT);
    if (response) {
        addCommonHeaders(response, "text/plain; charset=utf-8");
        if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    }
    return queue(connection, status, response, http10, close);
}

} // namespace

// A request with a body, or with headers beyond our limit, is answered at
// once and its connection closed, the rest of it unread; any other goes on.
MHD_Result PreviewServer::State::refuse(MHD_Connection *connection, size_t uploadSize, bool http10)
{
    AmbiguousHeaders ambiguous;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &AmbiguousHeaders::count, &ambiguous);
    if (ambiguous.found())
        return queueText(connection, MHD_HTTP_BAD_REQUEST, "Ambiguous request headers\n", http10, true);
    if (hasBody(connection, uploadSize))
        return queueText(
            connection, MHD_HTTP_CONTENT_TOO_LARGE, "No request body is accepted\n", http10, true);
    const MHD_ConnectionInfo *size
        = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (size && size->header_size > size_t(maxHeaderBytes))
        return queueText(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Request headers too large\n",
            http10, true);
    return MHD_YES;
}

MHD_Result PreviewServer::State::respond(
    MHD_Connection *connection, const char *url, const char *method, bool http10, bool close)
{
    const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (!head && std::strcmp(method, MHD_HTTP_METHOD_GET) != 0)
        return queueText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", http10, close);

    const QString path = servedPath(connection, url);
    // Opened at each request, and never through a link.
    const int fd = path.isEmpty()
        ? -1
        : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat info = {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return queueText(connection, MHD_HTTP_NOT_FOUND, "Not found\n", http10, close);
    }
    if (fd < 0)
        return queueText(connection, MHD_HTTP_NOT_FOUND, "Not found\n", http10, close);
    // Streamed from the file as the client reads; the response owns fd.
    MHD_Response *response = MHD_create_response_from_fd64(uint64_t(info.st_size), fd);
    if (!response) {
        ::close(fd);
        return MHD_NO;
    }
    addCommonHeaders(response, contentType(path).constData());
    return queue(connection, MHD_HTTP_OK, response, http10, close);
}

// The file a request names, or empty. The path must be exactly
// /<token>/<name> of a preview file; the name is looked up, never joined to a
// folder, so "..", encoded or not, and absolute paths find nothing. The Host
// must be ours, which keeps pages on other sites that resolve their own name
// to 127.0.0.1 away.
QString PreviewServer::State::servedPath(MHD_Connection *connection, const char *url)
{
    const char *host = header(connection, MHD_HTTP_HEADER_HOST);
    if (!host || expectedHost != host)
        return {};
    const QByteArray target(url);
    if (!target.startsWith(pathPrefix))
        return {};
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(target.sliced(pathPrefix.size())));
    const std::lock_guard lock(filesMutex);
    return files.value(name);
}

PreviewServer::PreviewServer(QObject *parent, int timeout)
    : QObject(parent)
    , m_state(std::make_unique<State>())
{
    m_state->timeout = timeout;
    m_state->token = newToken();
    m_state->pathPrefix = '/' + m_state->token.toLatin1() + '/';
}

PreviewServer::~PreviewServer()
{
    if (m_state->sweeper.joinable()) {
        {
            const std::lock_guard lock(m_state->sweepMutex);
            m_state->stopping = true;
        }
        m_state->sweepWake.notify_all();
        m_state->sweeper.join();
    }
    if (m_state->daemon)
        MHD_stop_daemon(m_state->daemon);
}

bool PreviewServer::start()
{
    if (m_state->daemon)
        return true;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    State *state = m_state.get();
    // At its limit the library stops accepting, so a newcomer waits in the
    // listen backlog until a place is free.
    m_state->daemon = MHD_start_daemon(MHD_USE_POLL_INTERNAL_THREAD, 0, &State::acceptPeer, state,
        &State::answer, state, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_CONNECTION_LIMIT,
        unsigned(maxConnections), MHD_OPTION_CONNECTION_TIMEOUT, unsigned(m_state->timeout),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(maxHeaderBytes * 2), MHD_OPTION_NOTIFY_CONNECTION,
        &State::notifyConnection, state, MHD_OPTION_NOTIFY_COMPLETED, &State::requestCompleted, state,
        MHD_OPTION_URI_LOG_CALLBACK, &State::requestLineRead, state, MHD_OPTION_UNESCAPE_CALLBACK,
        &State::keepEscapes, state, MHD_OPTION_END);
    if (!m_state->daemon)
        return false;
    const MHD_DaemonInfo *info = MHD_get_daemon_info(m_state->daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_state->port = info ? info->port : 0;
    if (m_state->port == 0) {
        MHD_stop_daemon(m_state->daemon);
        m_state->daemon = nullptr;
        return false;
    }
    // A connection that sends nothing takes no place until deferSeconds
    // have passed, so a flood of silent ones never holds a request back.
    const MHD_DaemonInfo *listening = MHD_get_daemon_info(m_state->daemon, MHD_DAEMON_INFO_LISTEN_FD);
    if (listening) {
        const int defer = deferSeconds;
        ::setsockopt(listening->listen_fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer);
        m_state->listenFd = listening->listen_fd;
    }
    m_state->expectedHost = "127.0.0.1:" + QByteArray::number(m_state->port.load());
    m_state->sweeper = std::thread([state] { state->sweep(); });
    return true;
}

quint16 PreviewServer::port() const
{
    return m_state->port;
}

void PreviewServer::setPreview(const QString &folder, const QStringList &fileNames)
{
    QHash<QString, QString> files;
    for (const QString &name : fileNames) {
        // A name may lead into a folder below (the pictures folder), never
        // above it nor through an empty step.
        const QStringList steps = name.split(QLatin1Char('/'));
        const bool leaves = std::any_of(steps.cbegin(), steps.cend(),
            [](const QString &step) { return step.isEmpty() || step == u"." || step == u".."; });
        if (leaves || name.contains(QChar(0)))
            continue;
        files.insert(name, folder + name);
    }
    const std::lock_guard lock(m_state->filesMutex);
    m_state->files.swap(files);
}

QUrl PreviewServer::address(const QString &fileName) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_state->port);
    url.setPath(QLatin1Char('/') + m_state->token + QLatin1Char('/') + fileName);
    return url;
}

QByteArray PreviewServer::contentType(const QString &fileName)
{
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
    if (extension == u"webp")
        return QByteArrayLiteral("image/webp");
    if (extension == u"svg")
        return QByteArrayLiteral("image/svg+xml");
    if (extension == u"avif")
        return QByteArrayLiteral("image/avif");
    if (extension == u"css")
        return QByteArrayLiteral("text/css; charset=utf-8");
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace Hoverlux
