/*
 * Runs the preview server inside the test process and talks to it over real sockets. init() gives
 * each test a folder of files, a started server and a list of the names it may serve; requests
 * then go out through exchange() or, where timing and closing matter, through RawClient. What the
 * server does out of sight is read from the system: inotify tells which files it opened, and /proc
 * shows its connections, listening sockets and thread wake-ups. Further helpers act as a crowd of
 * slow readers, as another user and as a benchmark run.
 */
#include "server/PreviewServer.h"

#include "LoopbackExchange.h"
#include "WriterFixtures.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Hoverlux;

namespace {

// Names of the files opened or read in the watched folders since the last
// call: what tells "answered 404" from "read the file, then answered 404".
class OpenWatch
{
public:
    // Non-blocking, so that opened() comes back when the queue is empty and does not wait for the
    // next event.
    explicit OpenWatch(const QStringList &folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // A watch covers the folder and its direct entries but nothing deeper, so a test that
        // cares about two levels has to pass both folders. An entry that is itself a folder is
        // reported too when it is opened.
        for (const QString &folder : folders)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(m_fd); }
    Q_DISABLE_COPY_MOVE(OpenWatch)

    bool isValid() const { return m_fd >= 0; }

    // Takes the waiting events out of the queue. Tests call it once just before a request to
    // discard what their own preparation caused.
    QStringList opened()
    {
        QStringList names;
        // The events are read in place through a cast, so the buffer needs the alignment of the
        // event structure.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                names << (event->len ? QFile::decodeName(event->name) : QStringLiteral("<the folder>"));
                // Events vary in length: the name follows the fixed part and len counts its
                // padding too, so both together lead to the next event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        // Opening a file and reading it give separate events for the same name.
        names.removeDuplicates();
        return names;
    }

private:
    int m_fd = -1;
};

// Bytes that start as the real formats do.
const QByteArray gifBytes = QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00;");
const QByteArray svgBytes = QByteArrayLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><script>alert(1)</script></svg>");
const QByteArray pngBytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR-png");
const QByteArray jpegBytes = QByteArrayLiteral("\xff\xd8\xff\xe0\x00\x10JFIF\x00-jpeg");
const QByteArray pageBytes
    = QByteArrayLiteral("\xef\xbb\xbf<HTML>\r\n<img src=\"Gr\xc3\xbcne Taste.png\">\r\n");
const QByteArray scriptBytes = QByteArrayLiteral("function buttonup(name) {}\r\n");

// A raw client socket on 127.0.0.1, closed with the object.
class RawClient
{
public:
    // The kernel completes a connection while it still waits in the listen queue, so isConnected()
    // does not mean that the server has accepted it.
    explicit RawClient(quint16 port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            // Marks the failure for isConnected() and keeps the destructor from closing the
            // descriptor a second time.
            m_fd = -1;
        }
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(RawClient)

    bool isConnected() const { return m_fd >= 0; }
    // The client's own port is how serverConnections() tells this connection from the others on
    // the server's side.
    quint16 localPort() const
    {
        sockaddr_in local = {};
        socklen_t size = sizeof local;
        return ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &size) == 0 ? ntohs(local.sin_port)
                                                                                     : 0;
    }
    bool send(const QByteArray &bytes) const
    {
        // MSG_NOSIGNAL turns writing to a connection the server has closed into an ordinary error;
        // otherwise SIGPIPE would end the whole test program.
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Ends the sending direction alone, so the answer can still be received.
    void halfClose() const { ::shutdown(m_fd, SHUT_WR); }

    // Reads until the server closes or stays silent for quietMs.
    QByteArray receive(int quietMs)
    {
        QByteArray received;
        // The quiet time starts again with every piece received, so this limit is what ends a
        // stream that never pauses.
        QDeadlineTimer deadline(20'000);
        while (!m_closedByServer && !deadline.hasExpired()) {
            pollfd ready { m_fd, POLLIN, 0 };
            // Silence ends the reading but leaves m_closedByServer false, which is how a kept
            // connection differs from a closed one.
            if (::poll(&ready, 1, quietMs) <= 0)
                break;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            // A reset counts as closed, just like an orderly end.
            if (got <= 0)
                m_closedByServer = true;
            else
                received.append(buffer, got);
        }
        return received;
    }
    // True once the server has closed its end; waits up to waitMs for it.
    bool closedByServer(int waitMs = 0)
    {
        // Bytes that arrive meanwhile are thrown away, so an answer that matters has to be fetched
        // with receive() first. With the default of 0 this looks once without waiting, and a close
        // seen earlier is reported at once.
        receive(waitMs);
        return m_closedByServer;
    }

private:
    int m_fd = -1;
    bool m_closedByServer = false;
};

// The status lines of the answers in bytes, in order, e.g. "HTTP/1.1 200".
QList<QByteArray> statusLines(const QByteArray &bytes, QList<QMap<QByteArray, QByteArray>> *headers = nullptr)
{
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size();) {
        // An answer whose headers are not complete ends the walk and is not counted.
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        const QList<QByteArray> head = bytes.sliced(at, end - at).split('\n');
        // Keeps the version and the code: "HTTP/1.1 200 OK" becomes "HTTP/1.1 200".
        lines << head.value(0).split(' ').mid(0, 2).join(' ');
        QMap<QByteArray, QByteArray> fields;
        for (qsizetype i = 1; i < head.size(); ++i) {
            const qsizetype colon = head.at(i).indexOf(':');
            // Names are put in lower case because their case carries no meaning in HTTP; trimming
            // also removes the carriage return that splitting at the line feed leaves behind.
            fields.insert(
                head.at(i).first(colon).trimmed().toLower(), head.at(i).sliced(colon + 1).trimmed());
        }
        if (headers)
            *headers << fields;
        // Jumps over the four bytes of the blank line and over the body, whose length must come
        // from Content-Length. Without that header the length counts as 0, and the next answer is
        // looked for directly after the headers.
        at = end + 4 + fields.value("content-length").toLongLong();
    }
    return lines;
}

// What the server writes on stderr while the object lives.
class StderrCapture
{
public:
    StderrCapture()
        : m_saved(::dup(STDERR_FILENO))
    {
        // The process's stderr descriptor itself is replaced, so output from C libraries and from
        // the server's threads lands in the file too. Flushing before the switch keeps earlier
        // buffered text out of it.
        QVERIFY(m_file.open());
        ::fflush(stderr);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    Q_DISABLE_COPY_MOVE(StderrCapture)

    QByteArray text()
    {
        // Puts stderr back before reading, so that a comparison that fails on the text can report
        // on the real stderr. The writes moved the file position the two descriptors share, hence
        // the return to the start.
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // text() and the destructor both come here; the -1 set below makes the second call do
        // nothing.
        if (m_saved < 0)
            return;
        ::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// The connections the server holds on port, by the client's port: the
// descriptors of this process (the server runs in it) for connected sockets
// whose local port it is.
QSet<quint16> serverConnections(quint16 port)
{
    QSet<quint16> clients;
    // QDir::System is needed because a socket's entry is a link that leads to no existing file,
    // and such entries are left out by default.
    for (const QFileInfo &entry :
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const int fd = entry.fileName().toInt();
        sockaddr_in local = {};
        sockaddr_in peer = {};
        socklen_t size = sizeof local;
        socklen_t peerSize = sizeof peer;
        // Three conditions narrow the descriptors down. getsockname() fails for what is not a
        // socket, the port leaves out the test's own client ends, which have ports of their own,
        // and getpeername() fails for the listening socket.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == port
            && ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0)
            clients.insert(ntohs(peer.sin_port));
    }
    return clients;
}

// The threads of this process, by id.
QSet<QString> threadIds()
{
    const QStringList ids
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Taken before and after a server is started, the difference of two such sets is the threads
    // that server added.
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// How often the threads were switched to, together, as the kernel counts it.
qint64 switchesOf(const QSet<QString> &threads)
{
    qint64 total = 0;
    for (const QString &id : threads) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(id));
        // A thread that has ended since the ids were taken has no file any more and adds nothing.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Both kinds count: a thread that gave up the processor by waiting and one that was
            // interrupted have each been running.
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.sliced(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// What another user gets for request: the bytes the server sent before it
// closed, or -1 when no second user could be had (not root) or the client
// failed. The client runs in a child that has given up root.
int bytesAnsweredToAnotherUser(quint16 port, const QByteArray &request)
{
    // Without root the child could not change its user, so there is nothing to try.
    if (::geteuid() != 0)
        return -1;
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Only system calls from here: the parent's other threads may hold locks.
        ::close(channel[0]);
        const gid_t nogroup = 65534;
        // The order matters: once the user is given up, the right to change groups is gone. The
        // exit status 77 makes the parent return -1, as if no second user could be had.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(1);
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        int received = 0;
        bool closed = false;
        // At most 50 waits of 100 ms. A round that brings data ends early, so the total stays
        // within 5 s.
        for (int rounds = 0; rounds < 50 && !closed; ++rounds) {
            pollfd ready { fd, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // A reset ends the count in the same way as an orderly close, since the server may
            // close with the request still unread.
            if (got <= 0)
                closed = true;
            else
                received += int(got);
        }
        // Not closed within 5 s: reported as more than nothing.
        const int result = closed ? received : received + 1;
        ::_exit(::write(channel[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its own writing end above. A child that dies without writing therefore
    // gives an end of file in the read below and not an endless wait.
    int result = -1;
    if (::read(channel[0], &result, sizeof result) != sizeof result)
        result = -1;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The number counts only if the child also ended normally with 0; the statuses 77 and 1 both
    // come back as -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : -1;
}

// The user's own processes flooding the server: connections that each
// pipeline GETs of target and read their answers a little at a time,
// so that every one keeps being answered; one the server closes comes back.
// Runs on a thread of its own until the object goes, for at most 30 s.
class SlowReaderFlood
{
public:
    SlowReaderFlood(quint16 port, const QByteArray &target, int connections)
        : m_port(port)
        , m_target(target)
        , m_fds(std::size_t(connections), -1)
        , m_unsent(std::size_t(connections))
        , m_thread([this] { run(); })
    { }
    // The thread has to be joined before the descriptors are closed: until then it may be using
    // them, or opening new ones in m_fds.
    ~SlowReaderFlood()
    {
        m_stop = true;
        m_thread.join();
        for (const int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(SlowReaderFlood)

private:
    int open(std::size_t which)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small receive buffer, set before connecting, limits how much the kernel takes in for
        // the client. What is not read then piles up on the server's side.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        // What is left over may begin in the middle of a request; a new connection has to start
        // with a whole one.
        m_unsent[which].clear();
        // With a port of five digits a request is 48 to 51 bytes long, so 10,000 of them come to
        // about 509 KB, below the 1 MiB at which send() stops adding.
        send(fd, which, 10'000);
        return fd;
    }

    // More requests, after those the server has not taken yet.
    void send(int fd, std::size_t which, int count)
    {
        QByteArray &requests = m_unsent[which];
        for (int i = 0; i < count && requests.size() < 1024 * 1024; ++i)
            requests += "GET /wrong/" + QByteArray::number(i)
                + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n\r\n";
        // One thread looks after all the connections in turn, so a full socket must not hold it
        // up.
        const ssize_t sent
            = ::send(fd, requests.constData(), size_t(requests.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        // Removes just the bytes the kernel took. The rest stays in front of later requests, so
        // the stream continues exactly where it was cut.
        if (sent > 0)
            requests.remove(0, sent);
    }

    void run()
    {
        for (std::size_t i = 0; i < m_fds.size(); ++i)
            m_fds[i] = open(i);
        const QDeadlineTimer deadline(30'000);
        // The deadline ends the flood even if the object is kept longer than planned.
        while (!m_stop && !deadline.hasExpired()) {
            for (std::size_t i = 0; i < m_fds.size(); ++i) {
                int &fd = m_fds[i];
                // 64 bytes every 20 ms are at most about 3,200 bytes a second for a connection:
                // enough to count as reading, far too slow to keep up.
                char buffer[64];
                // A connection that could not be opened is given the result of a closed one, so it
                // is tried again below.
                const ssize_t got = fd < 0 ? 0 : ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                // Data, or none just now, means that the connection still lives; it gets another
                // 20 requests so that the server does not run out of work.
                if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                    send(fd, i, 20);
                    continue;
                }
                if (fd >= 0)
                    ::close(fd);
                fd = open(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const quint16 m_port;
    const QByteArray m_target;
    std::vector<int> m_fds;
    std::vector<QByteArray> m_unsent; // by connection
    // Set by the thread that destroys the object and read by the flood's own, hence atomic.
    std::atomic<bool> m_stop = false;
    // Declared last because members are initialised in the order of declaration: the thread starts
    // running at once and uses the lists and the stop flag above.
    std::thread m_thread;
};

// What ab, Apache's benchmark, reports of a run against url, or nothing
// when it is not installed.
struct AbReport
{
    // The counts start at -1, a value no test accepts, so a run that was killed or printed
    // something unexpected fails the comparisons. non2xx starts at 0 because ab leaves its line
    // out when there is nothing to report.
    int complete = -1;
    int connectFailed = -1;
    int receiveFailed = -1;
    int lengthFailed = -1;
    int exceptions = -1;
    int non2xx = 0;
};

std::optional<AbReport> runAb(const QUrl &url, int concurrency, int requests)
{
    const QString ab = QStandardPaths::findExecutable(QStringLiteral("ab"));
    if (ab.isEmpty())
        return std::nullopt;
    QStringList arguments { QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("10"),
        QStringLiteral("-c"), QString::number(concurrency), QStringLiteral("-n"), QString::number(requests) };
    QProcess run;
    run.start(ab, arguments << url.toString());
    AbReport report;
    // A run that hangs is ended after 60 s and returned with its -1 counts. It thus fails the
    // test, whereas a missing ab gives no report and skips it.
    if (!run.waitForFinished(60'000)) {
        run.kill();
        run.waitForFinished();
        return report;
    }
    const QByteArray text = run.readAllStandardOutput();
    // Takes the first word after the label and cuts it at a comma or a line break. "Complete
    // requests:      2000" followed by a new line gives 2000, and "Receive: 3, Length: 0" gives 3
    // for the first label. A label that is not found gives -1.
    const auto count = [&text](const QByteArray &label) {
        const qsizetype at = text.indexOf(label);
        return at < 0 ? -1
                      : text.sliced(at + label.size())
                            .trimmed()
                            .split(' ')
                            .value(0)
                            .split(',')
                            .value(0)
                            .split('\n')
                            .value(0)
                            .toLongLong();
    };
    report.complete = int(count("Complete requests:"));
    // ab prints the breakdown by cause only when something failed, so with no failures the parts
    // are set to 0 and not searched for.
    const bool noneFailed = count("Failed requests:") == 0;
    report.connectFailed = noneFailed ? 0 : int(count("(Connect:"));
    report.receiveFailed = noneFailed ? 0 : int(count("Receive:"));
    report.lengthFailed = noneFailed ? 0 : int(count("Length:"));
    report.exceptions = noneFailed ? 0 : int(count("Exceptions:"));
    // Turns the -1 of a line that is not there into 0.
    report.non2xx = std::max(int(count("Non-2xx responses:")), 0);
    // Puts ab's own words into the test log, as the counts alone would not explain why it gave up.
    if (run.exitCode() != 0)
        qWarning().noquote() << text << run.readAllStandardError();
    return report;
}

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
    void connectionsAreKeptOrClosedAsAsked_data();
    void connectionsAreKeptOrClosedAsAsked();
    void idleConnectionsGiveWayToANewOne_data();
    void idleConnectionsGiveWayToANewOne();
    void floodOfSlowReadersGivesWayToABrowser_data();
    void floodOfSlowReadersGivesWayToABrowser();
    void burstsBeyondTheLimitLoseNoRequest_data();
    void burstsBeyondTheLimitLoseNoRequest();
    void silentAndTricklingClientsAreClosedAfterTheTimeout();
    void largePictureIsStreamedWhole();
    void anotherUsersConnectionIsClosedUnread();
    void noWakeUpsWhileNoConnectionIsOpen();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder; // the preview's folder, with its "/"
    // Declared after m_root so that the server is destroyed before the folder it serves is
    // deleted.
    std::unique_ptr<PreviewServer> m_server;
};

// Runs before each test and each data row, so the server, its port, its token and its folder are
// new every time, and no connection of an earlier row takes up a place.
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
    writeFile(m_folder + QStringLiteral("drawn.svg"), svgBytes);
    // Beside the preview, and outside it: never to be served.
    writeFile(m_folder + QStringLiteral("other.png"), pngBytes);
    writeFile(m_root->filePath(QStringLiteral("secret.txt")), "secret");

    m_server = std::make_unique<PreviewServer>();
    QVERIFY(m_server->start());
    // The list and not the folder decides what is served: other.png is written to the same folder
    // but not named here.
    m_server->setPreview(m_folder,
        { QStringLiteral("tmphtm.htm"), QStringLiteral("rlskt.js"), QStringLiteral("off.gif"),
            QStringLiteral("Grüne Taste.png"), QStringLiteral("press.JPG"), QStringLiteral("photo.jpeg"),
            QStringLiteral("drawn.svg") });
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
    QTest::newRow("an SVG with a script") << "drawn.svg" << svgBytes << QByteArray("image/svg+xml");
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
    // Empties the watch, so that what it reports later comes from the request alone.
    watch.opened();

    const Reply got = exchange(m_server->port(), get(target, m_server->port()));
    QVERIFY(got.complete);
    QCOMPARE(got.status, 200);
    QCOMPARE(got.body, bytes);
    QCOMPARE(got.headers.value("content-type"), type);
    QCOMPARE(got.headers.value("cache-control"), QByteArray("no-store"));
    QCOMPARE(got.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(got.headers.value("referrer-policy"), QByteArray("no-referrer"));
    // A picture opened alone runs no script; the page and its script need theirs.
    QCOMPARE(got.headers.value("content-security-policy"),
        type.startsWith("image/") ? QByteArray("default-src 'none'; style-src 'unsafe-inline'; sandbox")
                                  : QByteArray());
    // The watch sees what the server reads, or the tests of what it must not
    // read would prove nothing.
    QVERIFY(watch.opened().contains(name));

    // A HEAD has to match the GET in its headers, including the full length of the file, while its
    // body stays empty.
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
    // Joins a request line to the common tail. The placeholders stay in, because the token and the
    // port are known only after init() has run for the row.
    const auto row = [&tail](const char *name, const QByteArray &requestLine, int status) {
        QTest::newRow(name) << QByteArray(requestLine + tail) << status;
    };
    row("a wrong token", "GET /00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff/tmphtm.htm",
        404);
    row("no token", "GET /tmphtm.htm", 404);
    // The real token with one digit more: comparing just its beginning would let this through.
    row("the token with more after it", "GET /{token}0/tmphtm.htm", 404);
    row("the token's folder", "GET /{token}/", 404);
    row("dot-dot", "GET /{token}/../secret.txt", 404);
    row("dot-dot past a preview file", "GET /{token}/tmphtm.htm/../../secret.txt", 404);
    row("dot-dot encoded", "GET /{token}/%2e%2e/secret.txt", 404);
    row("dot-dot and slash encoded, capitals", "GET /{token}/%2E%2E%2Fsecret.txt", 404);
    row("dot-dot with a backslash", "GET /{token}/..%5Csecret.txt", 404);
    row("an absolute path", "GET /{token}/{root}/secret.txt", 404);
    // The row writes the first encoded slash itself, so {rootEncoded} has to stand for the path
    // without it.
    row("an absolute path, slashes encoded", "GET /{token}/%2F{rootEncoded}%2Fsecret.txt", 404);
    row("an absolute path instead of the token", "GET {root}/secret.txt", 404);
    row("an absolute-form target with dot-dot", "GET http://127.0.0.1:{port}/{token}/../secret.txt", 404);
    row("a file beside the preview that is not part of it", "GET /{token}/other.png", 404);
    row("a preview file's name in other case", "GET /{token}/TMPHTM.HTM", 404);
    row("POST to the page", "POST /{token}/tmphtm.htm", 405);
    row("PUT of a picture", "PUT /{token}/off.gif", 405);
    row("DELETE of the script", "DELETE /{token}/rlskt.js", 405);
    row("OPTIONS", "OPTIONS /{token}/tmphtm.htm", 405);
    // Path and token are right here; the Host header alone makes the server refuse the page.
    QTest::newRow("the page asked for under another host name") << QByteArray(
        "GET /{token}/tmphtm.htm HTTP/1.1\r\nHost: rebound.example:{port}\r\nConnection: close\r\n\r\n")
                                                                << 404;
}

void TestPreviewServer::requestsBeyondThePreviewReadNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    // The path is a slash, the token and what follows, so splitting at the slashes gives an empty
    // part first and the token second.
    const QString token = m_server->address(QString()).path().split(QLatin1Char('/')).value(1);
    const QByteArray root = QFile::encodeName(m_root->path());
    // For a root of /tmp/x, {rootEncoded} becomes tmp%2Fx: the slashes turn into %2F and the first
    // three characters are cut off, since the row already has them.
    request.replace("{token}", token.toLatin1())
        .replace("{port}", QByteArray::number(m_server->port()))
        .replace("{rootEncoded}", QByteArray(root).replace("/", "%2F").sliced(3))
        .replace("{root}", root);

    // Two watches, because the one on the root does not see files opened inside the preview's
    // folder.
    OpenWatch watch({ m_folder, m_root->path() });
    QVERIFY(watch.isValid());
    watch.opened();
    const Reply got = exchange(m_server->port(), request);
    QVERIFY(got.complete);
    QCOMPARE(got.status, status);
    // Each word gives away one of the files: secret.txt, the PNG pictures, or the page.
    QVERIFY2(
        !got.body.contains("secret") && !got.body.contains("PNG") && !got.body.contains("HTML"), got.body);
    // The list has to be empty, so a refused request may not even open the folder.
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
    // off.gif leaves the list but stays on disk, and other.png comes in, so the answers below can
    // differ only through the list.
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

    // A name may lead into a folder below, as the pictures folder does, but
    // not up out of it on the way.
    QVERIFY(QDir().mkdir(m_folder + QStringLiteral("img")));
    writeFile(m_folder + QStringLiteral("img/other.png"), pngBytes);
    // One name is plain, one climbs out by way of a folder below, and one has an empty part. The
    // last leads to an existing file on disk but is refused too.
    m_server->setPreview(m_folder,
        { QStringLiteral("img/other.png"), QStringLiteral("img/../../secret.txt"),
            QStringLiteral("img//other.png") });
    QCOMPARE(exchange(port, get(target(QStringLiteral("img/other.png")), port)).body, pngBytes);
    QCOMPARE(exchange(port, get(target(QStringLiteral("img/../../secret.txt")), port)).status, 404);
    QCOMPARE(exchange(port, get(target(QStringLiteral("img//other.png")), port)).status, 404);
}

// A copy's name taken by a link or a folder: neither is a preview file.
void TestPreviewServer::linkInPlaceOfACopyIsNotFollowed()
{
    QVERIFY(QFile::remove(m_folder + QStringLiteral("off.gif")));
    QVERIFY(
        QFile::link(m_root->filePath(QStringLiteral("secret.txt")), m_folder + QStringLiteral("off.gif")));
    // A folder in the place of a file, with a name that could pass for a picture's at first sight.
    QVERIFY(QDir().mkdir(m_folder + QStringLiteral("photo.jpeg.d")));
    m_server->setPreview(m_folder, { QStringLiteral("off.gif"), QStringLiteral("photo.jpeg.d") });

    // The file the link leads to lies in the root, so following the link would show up here as
    // secret.txt.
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
    // Both tables are read because a socket listening on IPv6 can accept IPv4 connections as well,
    // and would be missing from the first one.
    for (const QString &table :
        { QStringLiteral("/proc/self/net/tcp"), QStringLiteral("/proc/self/net/tcp6") }) {
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // The local address ends in the port as four hexadecimal capitals, for example 1F90
            // for 8080; 0A in the state column means listening.
            if (fields.size() > 3 && fields.at(3) == "0A"
                && fields.at(1).endsWith(
                    ':' + QByteArray::number(m_server->port(), 16).rightJustified(4, '0').toUpper()))
                listeners << QString::fromLatin1(fields.at(1));
        }
    }
    QCOMPARE(listeners,
        QStringList {
            QStringLiteral("0100007F:%1").arg(m_server->port(), 4, 16, QLatin1Char('0')).toUpper() });

    // Waits until the attempt has either succeeded or fallen back to unconnected, as a refusal
    // does. An address that gives no answer counts as not connected after 5 s.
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
    // Loopback addresses are covered by name above, and addresses that need a scope are left out.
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
    // The check below turns the token into bytes and back. fromHex() skips characters that are not
    // hexadecimal digits, so a token containing one would come back shorter and fail.
    const QString otherToken = second.address(QString()).path().split(QLatin1Char('/')).value(1);
    // At least 128 bits as hexadecimal digits.
    QVERIFY2(token.size() >= 32 && QByteArray::fromHex(token.toLatin1()).toHex() == token.toLatin1(),
        qPrintable(token));
    QVERIFY(token != otherToken);
}

void TestPreviewServer::connectionsAreKeptOrClosedAsAsked_data()
{
    QTest::addColumn<QByteArray>("request"); // {page} and {host} filled in
    QTest::addColumn<bool>("halfClose");
    // The status lines expected, in order. A request that must not be answered is simply absent
    // from the list.
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<bool>("closed");

    const QByteArray get = "GET {page} HTTP/1.1\r\nHost: {host}\r\n\r\n";
    using Lines = QList<QByteArray>;
    QTest::newRow("two pipelined GETs, kept alive")
        << get + get << false << Lines { "HTTP/1.1 200", "HTTP/1.1 200" } << false;
    // The second GET is already in the same packet of text, but after "Connection: close" it must
    // not be answered.
    QTest::newRow("Connection: close")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n" + get) << false
        << Lines { "HTTP/1.1 200" } << true;
    QTest::newRow("HTTP/1.0, answered as such") << QByteArray("GET {page} HTTP/1.0\r\nHost: {host}\r\n\r\n")
                                                << false << Lines { "HTTP/1.0 200" } << true;
    QTest::newRow("half-closed after the request") << get << true << Lines { "HTTP/1.1 200" } << true;
    // The answer is a refusal and the connection ends, so neither the five bytes of the body nor
    // the GET after them can be taken for a further request.
    QTest::newRow("a body of known length")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nContent-Length: 5\r\n\r\nhello" + get) << false
        << Lines { "HTTP/1.1 413" } << true;
    QTest::newRow("a chunked body") << QByteArray(
        "POST {page} HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                    << false << Lines { "HTTP/1.1 413" } << true;
    // A stated length of 0 leaves nothing to refuse, so this one is answered and kept.
    QTest::newRow("an empty body is no body")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n") << false
        << Lines { "HTTP/1.1 200" } << false;
    QTest::newRow("two Host headers")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nhost: {host}\r\n\r\n" + get) << false
        << Lines { "HTTP/1.1 400" } << true;
    QTest::newRow("two Host headers, one elsewhere")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nHost: rebound.example\r\n\r\n" + get) << false
        << Lines { "HTTP/1.1 400" } << true;
    // The two lengths disagree on whether "hello" is a body or the start of the next request, so
    // the connection cannot go on.
    QTest::newRow("two lengths that differ")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n"
                      "hello"
               + get)
        << false << Lines { "HTTP/1.1 400" } << true;
    // 16 KB are 16,384 bytes: a fill of 16,000 leaves room for the request line and the other
    // headers, while the 16,500 of the next row exceed it alone.
    QTest::newRow("headers just within 16 KB")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nX-Fill: " + QByteArray(16000, 'a') + "\r\n\r\n")
        << false << Lines { "HTTP/1.1 200" } << false;
    QTest::newRow("headers beyond 16 KB")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nX-Fill: " + QByteArray(16500, 'a') + "\r\n\r\n")
        << false << Lines { "HTTP/1.1 431" } << true;
    QTest::newRow("headers far beyond 16 KB") << QByteArray(
        "GET {page} HTTP/1.1\r\nHost: {host}\r\nX-Fill: " + QByteArray(200'000, 'a') + "\r\n\r\n")
                                              << false << Lines { "HTTP/1.1 431" } << true;
    // The wish to change protocols is ignored, and the request is answered like any other GET on a
    // connection that stays open.
    QTest::newRow("a WebSocket upgrade, not taken")
        << QByteArray("GET {page} HTTP/1.1\r\nHost: {host}\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
        << false << Lines { "HTTP/1.1 200" } << false;
}

void TestPreviewServer::connectionsAreKeptOrClosedAsAsked()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, halfClose);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(bool, closed);
    const quint16 port = m_server->port();
    request
        .replace("{page}",
            m_server->address(QStringLiteral("tmphtm.htm"))
                .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))
        .replace("{host}", "127.0.0.1:" + QByteArray::number(port));

    // Starts before the client connects and ends with text() below. If a check fails in between,
    // the destructor gives stderr back.
    StderrCapture stderrText;
    RawClient client(port);
    QVERIFY(client.isConnected());
    QVERIFY(client.send(request));
    if (halfClose)
        client.halfClose();
    QList<QMap<QByteArray, QByteArray>> headers;
    // A connection that is kept ends this by one second of silence, a closed one by the close
    // itself.
    const QByteArray received = client.receive(1000);
    QCOMPARE(statusLines(received, &headers), answers);
    QCOMPARE(client.closedByServer(), closed);
    // Error answers have other bodies, so the page and its headers are looked at only after a 200.
    if (answers.first().endsWith("200")) {
        QVERIFY(received.endsWith(pageBytes));
        QCOMPARE(headers.first().value("referrer-policy"), QByteArray("no-referrer"));
    }
    // Nothing said on the program's stderr, whatever the client sent.
    QCOMPARE(stderrText.text(), QByteArray());
}

void TestPreviewServer::idleConnectionsGiveWayToANewOne_data()
{
    QTest::addColumn<QByteArray>(
        "kinds"); // one letter a connection, oldest first: S silent, P part of a request
    // The places, counted from 0 in the order of connecting, that have to be closed at the end.
    QTest::addColumn<QList<int>>("closed");

    // The limit is 32. 40 connections and the GET after them make 41, so the nine oldest, 0 to 8,
    // have to go.
    QTest::newRow("silent ones") << QByteArray(40, 'S') << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    QTest::newRow("unfinished requests") << QByteArray(40, 'P') << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    // Again nine go, but the silent ones come first: 16 to 24 are closed although 0 to 15 have
    // waited longer.
    QTest::newRow("silent ones before unfinished requests")
        << QByteArray(16, 'P') + QByteArray(24, 'S') << QList<int> { 16, 17, 18, 19, 20, 21, 22, 23, 24 };
}

// Beyond the limit the connection that has waited longest without a whole
// request gives way, those that sent nothing first; a real GET after them
// is answered, and the server holds no more than its limit.
void TestPreviewServer::idleConnectionsGiveWayToANewOne()
{
    QFETCH(QByteArray, kinds);
    QFETCH(QList<int>, closed);
    const quint16 port = m_server->port();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const char kind : kinds) {
        auto &client = clients.emplace_back(std::make_unique<RawClient>(port));
        QVERIFY(client->isConnected());
        if (kind == 'P') {
            // The blank line that would end the headers is missing, so the request stays
            // unfinished.
            QVERIFY(client->send("GET /" + QByteArray(40, 'x') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
            // One at a time, so that the server sees them in this order.
            QTRY_VERIFY(serverConnections(port).contains(client->localPort()));
        } else {
            // The kernel hands a silent one over when its deferral ends, in
            // the order they came when they came apart.
            QTest::qWait(80);
        }
    }
    // Each one held, or closed to make room for a later one.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                 [port](const std::unique_ptr<RawClient> &client) {
                                     // Checked before the GET is sent, so that connections still
                                     // waiting to be accepted cannot change which ones give way to
                                     // it.
                                     return serverConnections(port).contains(client->localPort())
                                         || client->closedByServer();
                                 }),
        10'000);
    const Reply got = exchange(port,
        get(m_server->address(QStringLiteral("off.gif"))
                .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
            port));
    QCOMPARE(got.status, 200);
    QCOMPARE(got.body, gifBytes);

    QList<int> gone;
    // Those expected to close are given up to 2 s for it; the others are looked at without
    // waiting, so a close that should not have happened shows as an extra number.
    for (int i = 0; i < int(clients.size()); ++i)
        if (clients.at(i)->closedByServer(closed.contains(i) ? 2000 : 0))
            gone << i;
    QCOMPARE(gone, closed);
    // The rest are still held, within the limit.
    QTRY_COMPARE(serverConnections(port).size(), kinds.size() - closed.size());
    QVERIFY(serverConnections(port).size() <= PreviewServer::maxConnections);
}

// The user's own processes take every place with connections that keep
// being answered and read slowly: the one whose reader held its answers
// back longest gives way, so a browser is still answered within 1 s.
void TestPreviewServer::floodOfSlowReadersGivesWayToABrowser_data()
{
    QTest::addColumn<QString>("flooded"); // a preview file, or empty for a wrong path
    QTest::newRow("wrong paths") << QString();
    QTest::newRow("the page, with the token") << QStringLiteral("tmphtm.htm");
}

void TestPreviewServer::floodOfSlowReadersGivesWayToABrowser()
{
    QFETCH(QString, flooded);
    const quint16 port = m_server->port();
    const auto targetOf = [this](const QString &name) {
        return m_server->address(name).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    };
    const QByteArray target = targetOf(QStringLiteral("off.gif"));
    // 40 connections against a limit of 32: the flood always has more than fill the places, and
    // one that is closed comes back within its next round.
    SlowReaderFlood flood(port, flooded.isEmpty() ? QByteArray("/wrong/path") : targetOf(flooded), 40);
    // The measurement is worth something only once no place is free.
    QTRY_VERIFY(serverConnections(port).size() >= PreviewServer::maxConnections);
    // Long enough for the flood's answers to pile up unread.
    QTest::qWait(1000);
    // Three times, as the flood takes the place back after each answer and a single success could
    // be luck.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const Reply got = exchange(port, get(target, port));
        const qint64 took = clock.elapsed();
        QVERIFY2(got.complete && got.status == 200 && took <= 1000,
            qPrintable(QStringLiteral("GET %1: status %2 after %3 ms").arg(i).arg(got.status).arg(took)));
        QCOMPARE(got.body, gifBytes);
    }
    QVERIFY(serverConnections(port).size() <= PreviewServer::maxConnections);
}

void TestPreviewServer::burstsBeyondTheLimitLoseNoRequest_data()
{
    QTest::addColumn<int>("concurrency");
    QTest::newRow("64 at once, twice the limit") << 64;
    QTest::newRow("100 at once") << 100;
}

// Clients beyond the limit wait in the listen backlog and are answered in
// turn: none is closed before its request is read.
void TestPreviewServer::burstsBeyondTheLimitLoseNoRequest()
{
    QFETCH(int, concurrency);
    const int requests = 2000;
    const QUrl url = m_server->address(QStringLiteral("tmphtm.htm"));
    const std::optional<AbReport> report = runAb(url, concurrency, requests);
    // No report means that ab is not installed. A run that was killed does return one and fails
    // the next line with its -1.
    if (!report)
        QSKIP("Needs ab (apache2-utils)");
    QCOMPARE(report->complete, requests);
    QCOMPARE(report->connectFailed, 0);
    QCOMPARE(report->receiveFailed, 0);
    QCOMPARE(report->exceptions, 0);
    QCOMPARE(report->non2xx, 0);
    // ab counts an answer here when its length differs from that of the first, which would show a
    // page cut short.
    QCOMPARE(report->lengthFailed, 0);
}

// A client that sends nothing, and one that sends its headers a byte at a
// time, both lose their connection once the timeout has passed.
void TestPreviewServer::silentAndTricklingClientsAreClosedAfterTheTimeout()
{
    // The same rule as the 10 s of the program, on a shorter clock.
    constexpr int timeout = 2;
    // Replaces the server from init(), so the new one has to be started and given its list again.
    m_server = std::make_unique<PreviewServer>(nullptr, timeout);
    QVERIFY(m_server->start());
    m_server->setPreview(m_folder, { QStringLiteral("off.gif") });
    RawClient silent(m_server->port());
    RawClient trickling(m_server->port());
    QVERIFY(silent.isConnected() && trickling.isConnected());
    const QByteArray request = get(
        m_server->address(QStringLiteral("off.gif")).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
        m_server->port());
    QElapsedTimer clock;
    clock.start();
    // Never the last byte, so the headers never end.
    for (qsizetype sent = 0; !trickling.closedByServer(500); ++sent) {
        // Gives up after 6 s, four more than the timeout, so that a connection that is never
        // closed fails the test and does not hang it.
        QVERIFY2(clock.elapsed() < (timeout + 4) * 1000, "still open after the timeout");
        // During the first second the silent client must still be connected; nearer to the timeout
        // this is not checked, as the exact moment may vary.
        if (clock.elapsed() < (timeout - 1) * 1000)
            QVERIFY2(!silent.closedByServer(), "the silent client closed before the timeout");
        // The index runs from 0 to the last but one byte and then starts again, so the final line
        // feed is left out.
        trickling.send(request.sliced(sent % (request.size() - 1), 1));
    }
    QVERIFY2(clock.elapsed() >= (timeout - 1) * 1000, "closed before the timeout");
    QVERIFY(silent.closedByServer(2000));
}

void TestPreviewServer::largePictureIsStreamedWhole()
{
    // 24 MiB are well beyond what the socket buffers hold, so the answer has to go out in many
    // pieces while the client reads.
    QByteArray picture(24 * 1024 * 1024, Qt::Uninitialized);
    // i * 7 alone would repeat every 256 bytes. The second term adds one more after each 4,093
    // bytes, so a block that is lost, doubled or out of place changes the content.
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + i / 4093);
    writeFile(m_folder + QStringLiteral("off.gif"), picture);
    const quint16 port = m_server->port();
    const QByteArray target
        = m_server->address(QStringLiteral("off.gif")).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    RawClient client(port);
    QVERIFY(client.send(get(target, port)));
    const QByteArray received = client.receive(2000);
    QCOMPARE(statusLines(received), QList<QByteArray> { "HTTP/1.1 200" });
    QVERIFY(received.endsWith(picture));
    // endsWith() above would still pass with extra bytes before the picture; what follows the
    // headers must be exactly as long as the file.
    QCOMPARE(received.size() - received.indexOf("\r\n\r\n") - 4, picture.size());
}

// The token is on the browser's command line, which every user can read: a
// connection of another user's is closed before the server reads a byte of
// it, while the user's own are answered.
void TestPreviewServer::anotherUsersConnectionIsClosedUnread()
{
    // The request is complete and valid, and the same bytes are sent again at the end, so the user
    // is the one thing that differs.
    const QByteArray request = "GET "
        + m_server->address(QStringLiteral("tmphtm.htm"))
              .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_server->port())
        + "\r\nConnection: close\r\n\r\n";
    OpenWatch watch({ m_folder });
    QVERIFY(watch.isValid());
    watch.opened();
    const int answered = bytesAnsweredToAnotherUser(m_server->port(), request);
    // -1 also stands for a client that failed, so such a run is skipped as well and not counted as
    // a pass.
    if (answered < 0)
        QSKIP("Needs root, to connect as another user");
    QCOMPARE(answered, 0);
    QCOMPARE(watch.opened(), QStringList());

    // Shows that the silence before was not a server that answers nobody.
    const Reply own = exchange(m_server->port(), request);
    QVERIFY(own.complete);
    QCOMPARE(own.status, 200);
    QCOMPARE(own.body, pageBytes);
}

// A server kept for the whole run costs nothing while no browser is
// connected: none of its threads wakes up.
void TestPreviewServer::noWakeUpsWhileNoConnectionIsOpen()
{
    // The server made by init() is already running, so its threads are in this set and do not
    // enter the count.
    const QSet<QString> before = threadIds();
    PreviewServer server;
    QVERIFY(server.start());
    const QSet<QString> threads = threadIds() - before;
    QVERIFY(!threads.isEmpty());
    // A connection that came and went leaves nothing to sweep either.
    QCOMPARE(exchange(server.port(),
                 "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
                     + "\r\nConnection: close\r\n\r\n")
                 .status,
        404);
    // Time for the closed connection to be cleared away before counting starts.
    QTest::qSleep(700);
    const qint64 settled = switchesOf(threads);
    QTest::qSleep(1500);
    // Compared for equality: a timer firing a single time in the 1.5 s would be enough to fail.
    QCOMPARE(switchesOf(threads), settled);
}

// Runs without a display, as sockets and files need no more than a QCoreApplication.
QTEST_GUILESS_MAIN(TestPreviewServer)
#include "tst_previewserver.moc"
