// Puts the running program's preview server under load from this machine's
// loopback interface and checks that the program holds: a normal GET is
// answered and the window answers _NET_WM_PING while 2,000 idle connections
// are held, the program's memory stays low while a huge body or header line
// comes in and while pipelined GETs of a large picture are not read, and
// every case ends with the program's descriptors back where they were.
//
//   hoverlux_preview_load PID PORT TOKEN WINDOW PICTURE
//
// PICTURE is the name of a served preview file of about 50 MB. Prints one
// "ok:" or "FAIL:" line a check; exits non-zero when one failed.

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set once in main before the first check or measurement, because the memory watching thread reads
// the program's id as well. The failure count is a plain int: only the main thread calls check(),
// and a count above zero turns into exit status 1.
int failures = 0;
pid_t program = 0;
int port = 0;
std::string token;

// Flushed line by line, so that the results so far are out even if a later case hangs or this
// client is killed.
void check(bool good, const std::string &what)
{
    std::printf("%s: %s\n", good ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!good)
        ++failures;
}

long millisecondsSince(Clock::time_point start)
{
    return long(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

int descriptorCount()
{
    // Returns -1 when the folder cannot be read, for example because the program has ended. The
    // names "." and ".." are skipped by their leading dot; the real entries are numbers.
    DIR *folder = ::opendir(("/proc/" + std::to_string(program) + "/fd").c_str());
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(folder))
        count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

long residentKilobytes()
{
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    // The line looks like "VmRSS:   51200 kB". The label is 6 characters long, and atol skips the
    // blanks and stops at the unit, giving 51200.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The program's largest resident size while the object lives.
class MemoryWatch
{
public:
    // The thread samples every 5 ms, so a peak shorter than that can go unseen. The starting value
    // is also the first peak, which means the result is at least start().
    MemoryWatch()
        : m_start(residentKilobytes())
        , m_peak(m_start)
        , m_thread([this] {
            while (!m_stop) {
                m_peak = std::max(m_peak.load(), residentKilobytes());
                std::this_thread::sleep_for(milliseconds(5));
            }
        })
    { }
    ~MemoryWatch() { stop(); }

    long start() const { return m_start; }
    // Ends the sampling and gives the peak in kB. The joinable test lets the destructor call this
    // again after an explicit stop, and covers a caller that returns early without one.
    long stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_peak;
    }

private:
    long m_start;
    std::atomic<long> m_peak;
    std::atomic<bool> m_stop = false;
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread reads m_peak and m_stop as soon as it starts.
    std::thread m_thread;
};

// Gives a connected socket that the caller has to close, or -1. A socket that was made but could
// not connect is closed here.
int connectToServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The extra text must be whole header lines, each with its own line end, as the blank line that
// closes the header is added after it. The default asks the server to close, which lets
// receiveUntilClosed() end without using up its deadline; pipelined requests pass an empty string
// instead.
std::string request(const std::string &name, const std::string &more = "Connection: close\r\n")
{
    return "GET /" + token + "/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"
        + more + "\r\n";
}

bool sendAll(int fd, const char *bytes, size_t size)
{
    // One send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL makes a
    // connection closed by the server come back as an error; without it SIGPIPE would end this
    // client in the middle of a refusal it is waiting for.
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

// What the server sends until it closes, or until the deadline.
std::string receiveUntilClosed(int fd, Clock::time_point deadline)
{
    std::string received;
    for (;;) {
        // Worked out afresh on each round, so the deadline limits the whole wait and a server that
        // trickles bytes cannot extend it.
        const long left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd ready { fd, POLLIN, 0 };
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
            break;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means that the server closed, a negative value an error such as a reset. Either way
        // the bytes received before it are kept and returned.
        if (got <= 0)
            break;
        received.append(buffer, size_t(got));
    }
    return received;
}

// Waits up to 15 s for the program's descriptors to be back at baseline and
// to stay there for half a second: the kernel still hands over connections
// that ended before the server took them, each open for a moment.
void expectDescriptorsBack(int baseline, const std::string &what)
{
    const auto start = Clock::now();
    auto steadySince = start;
    int now = descriptorCount();
    while (millisecondsSince(start) < 15'000) {
        if (now != baseline)
            steadySince = Clock::now();
        else if (millisecondsSince(steadySince) >= 500)
            break;
        std::this_thread::sleep_for(milliseconds(50));
        now = descriptorCount();
    }
    check(now == baseline && millisecondsSince(steadySince) >= 500,
        what + ": the program's descriptors back where they were (" + std::to_string(baseline) + ", now "
            + std::to_string(now) + ")");
}

// The program's window answering _NET_WM_PING.
class Pinger
{
public:
    explicit Pinger(xcb_window_t window)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_window(window)
    {
        // xcb_connect gives an object even when it fails, so the destructor can disconnect in both
        // cases. The atoms then stay at none and no ping gets an answer.
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        // The window's answer goes to the root window, for the clients that
        // select structure (Qt's choice) or substructure notices there.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Pinger() { xcb_disconnect(m_connection); }

    // Milliseconds until the answer, or -1 when none came within a second.
    long ping()
    {
        // A new number for each ping. A late answer to an earlier ping carries the old number and
        // is not taken for this one.
        const uint32_t stamp = ++m_stamp;
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = m_protocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = stamp;
        event.data.data32[2] = m_window;
        // With an empty event mask the X server delivers the message to the client that created
        // the window, which is the program under test.
        xcb_send_event(
            m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
        const auto start = Clock::now();
        while (millisecondsSince(start) < 1000) {
            while (xcb_generic_event_t *got = xcb_poll_for_event(m_connection)) {
                // The top bit marks an event sent by another client, as this answer is: the type
                // arrives as 161 (128 + 33) and the mask brings it back to 33, the client message.
                const bool answer = (got->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                    && reinterpret_cast<xcb_client_message_event_t *>(got)->data.data32[0] == m_ping
                    && reinterpret_cast<xcb_client_message_event_t *>(got)->data.data32[1] == stamp;
                std::free(got);
                if (answer)
                    return millisecondsSince(start);
            }
            // Sleeps until something arrives, but for 20 ms at most, so that the one second limit
            // is looked at again even when the connection stays silent.
            pollfd ready { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
            ::poll(&ready, 1, 20);
        }
        return -1;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks for the atom to be created if nobody has used the name yet. The reply belongs
        // to the caller and is freed below; free accepts the null of a failed request.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    uint32_t m_stamp = 0;
};

// The program's sockets beyond the baseline's.
int openSockets()
{
    // Counts all of the program's sockets, including those it had before the test; the caller
    // subtracts its own earlier count.
    const std::string folder = "/proc/" + std::to_string(program) + "/fd/";
    DIR *listing = ::opendir(folder.c_str());
    int count = 0;
    while (const dirent *entry = listing ? ::readdir(listing) : nullptr) {
        char target[64] = {};
        // readlink writes no terminating zero, so one byte of the zeroed buffer is held back for
        // it. The entries "." and ".." are no links, fail here and are not counted.
        if (::readlink((folder + entry->d_name).c_str(), target, sizeof target - 1) > 0)
            count += std::strncmp(target, "socket:", 7) == 0;
    }
    if (listing)
        ::closedir(listing);
    return count;
}

// Opens the idle connections, sends one normal GET while they are open, pings the window, and only
// then counts what the server still holds. Both baselines are taken before the first connection.
void idleFlood(Pinger &pinger, const std::string &page)
{
    const int baseline = descriptorCount();
    const int socketsBefore = openSockets();
    std::vector<int> idle;
    long slowestPing = 0;
    bool everyPingAnswered = true;
    for (int i = 0; i < 2000; ++i) {
        const int fd = connectToServer();
        if (fd < 0)
            break;
        idle.push_back(fd);
        // Pings after connection 250, 500 and so on up to 2,000, eight times in all, so a window
        // that freezes only at some stage of the flood is noticed.
        if (i % 250 == 249) {
            const long took = pinger.ping();
            // Kept apart from the slowest time, because an unanswered ping gives -1 and would
            // vanish in the maximum.
            everyPingAnswered = everyPingAnswered && took >= 0;
            slowestPing = std::max(slowestPing, took);
        }
    }
    check(idle.size() == 2000, "2,000 idle connections opened (" + std::to_string(idle.size()) + ")");

    const auto start = Clock::now();
    const int fd = connectToServer();
    const std::string get = request(page);
    std::string answer;
    // The second is counted from before the connection was made, so time spent waiting to be
    // accepted is part of it.
    if (fd >= 0 && sendAll(fd, get.data(), get.size()))
        answer = receiveUntilClosed(fd, start + milliseconds(1000));
    const long took = millisecondsSince(start);
    if (fd >= 0)
        ::close(fd);
    check(answer.rfind("HTTP/1.1 200 ", 0) == 0 && took <= 1000,
        "a GET during the flood answered within 1 s (" + std::to_string(took) + " ms, "
            + answer.substr(0, answer.find('\r')) + ")");
    for (int i = 0; i < 3; ++i) {
        const long ping = pinger.ping();
        everyPingAnswered = everyPingAnswered && ping >= 0;
        slowestPing = std::max(slowestPing, ping);
    }
    check(everyPingAnswered,
        "the window answered every _NET_WM_PING during the flood (slowest " + std::to_string(slowestPing)
            + " ms)");

    // Those that gave way may take a moment to be closed.
    int held = openSockets() - socketsBefore;
    // Tries again for up to 2 seconds and stops as soon as 32 or fewer are left.
    for (const auto settle = Clock::now(); held > 32 && millisecondsSince(settle) < 2000;
         held = openSockets() - socketsBefore)
        std::this_thread::sleep_for(milliseconds(20));
    check(held <= 32, "the server held at most 32 connections (" + std::to_string(held) + ")");

    // Closed only after the count above: closing them earlier would let the server drop
    // connections because the client left, and its own limit would go untested.
    for (const int open : idle)
        ::close(open);
    expectDescriptorsBack(baseline, "the idle flood");
}

// Sends head, then up to total bytes of filler, while watching the
// program's memory; the server must refuse with one of statuses and close.
void hugeRequest(const std::string &what, const std::string &head, size_t total, const std::string &filler,
    const std::vector<std::string> &statuses)
{
    const int baseline = descriptorCount();
    MemoryWatch memory;
    const int fd = connectToServer();
    check(fd >= 0, what + ": connected");
    if (fd < 0)
        return;
    // Whole copies of the filler up to at least 1 MiB: the 5 bytes of "body " give 1,048,580
    // bytes. Sending the same block again and again keeps this client small too.
    std::string chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += filler;
    size_t sent = 0;
    const auto start = Clock::now();
    // A failed send is taken as the server having closed on the request. Whether it was a proper
    // refusal is decided by the status line read afterwards.
    bool refused = !sendAll(fd, head.data(), head.size());
    while (!refused && sent < total && millisecondsSince(start) < 60'000) {
        refused = !sendAll(fd, chunk.data(), std::min(chunk.size(), total - sent));
        sent += chunk.size();
    }
    const std::string answer = receiveUntilClosed(fd, Clock::now() + milliseconds(5000));
    ::close(fd);
    const long peak = memory.stop();
    const std::string status = answer.substr(0, answer.find('\r'));
    // Compared by their beginnings, so the reason text after the number is free. With no answer at
    // all the status is empty and matches none of them.
    check(std::any_of(statuses.begin(), statuses.end(),
              [&](const std::string &s) { return status.rfind(s, 0) == 0; }),
        what + ": refused with '" + status + "' after " + std::to_string(sent >> 20) + " MB");
    // Both values are in kB, so the limit is 102,400. It applies to the whole resident size and
    // not to the growth, unlike the limit for pipelined GETs.
    check(peak < 100 * 1024,
        what + ": the program's resident memory stayed below 100 MB (" + std::to_string(memory.start() / 1024)
            + " MB before, at most " + std::to_string(peak / 1024) + " MB)");
    expectDescriptorsBack(baseline, what);
}

void pipelinedPictures(const std::string &picture)
{
    const int baseline = descriptorCount();
    MemoryWatch memory;
    const int fd = connectToServer();
    check(fd >= 0, "pipelined GETs: connected");
    if (fd < 0)
        return;
    // A small receive buffer lets the kernel take little of the unread answers on this side, so
    // the rest is left for the server to deal with.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string requests;
    // 60 answers of about 50 MB would be some 3 GB if the server prepared them all at once.
    for (int i = 0; i < 60; ++i)
        requests += request(picture, "");
    const bool sent = sendAll(fd, requests.data(), requests.size());
    // Read nothing for a while: the server must wait, not pile answers up.
    std::this_thread::sleep_for(milliseconds(3000));
    char first[16] = {};
    // Takes only what has already arrived, without waiting. Up to 15 bytes are read, enough for
    // the 12 of "HTTP/1.1 200", and the last zero ends the string.
    const ssize_t got = ::recv(fd, first, sizeof first - 1, MSG_DONTWAIT);
    ::close(fd);
    const long peak = memory.stop();
    check(sent && got > 0 && std::strncmp(first, "HTTP/1.1 200", 12) == 0,
        "60 pipelined GETs of the 50 MB picture sent, the first being answered");
    // Growth is measured here, and 16 MB is well below one picture, so even a single picture
    // loaded whole would fail the check.
    check(peak - memory.start() < 16 * 1024,
        "pipelined GETs unread: the program's memory stayed flat (" + std::to_string(memory.start() / 1024)
            + " MB before, at most " + std::to_string(peak / 1024) + " MB)");
    expectDescriptorsBack(baseline, "pipelined GETs");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 6) {
        std::fputs("usage: hoverlux_preview_load PID PORT TOKEN WINDOW PICTURE\n", stderr);
        return 2;
    }
    program = pid_t(std::atoi(argv[1]));
    port = std::atoi(argv[2]);
    token = argv[3];
    // Base 0 accepts the window id in decimal as well as in hexadecimal with 0x.
    const auto window = xcb_window_t(std::strtoul(argv[4], nullptr, 0));
    const std::string picture = argv[5];

    // This client needs more than 2,000 descriptors of its own.
    rlimit files {};
    // A process may raise its soft limit up to the hard one without special rights. If the limit
    // cannot be read, it stays 0 and the test below ends the run.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // 2,000 idle sockets, with some room for the X connection, the GET, the standard streams and
    // the files under /proc.
    if (files.rlim_cur < 2100) {
        check(false, "this client may open only " + std::to_string(files.rlim_cur) + " descriptors");
        return 1;
    }

    Pinger pinger(window);
    check(pinger.ping() >= 0, "the window answers _NET_WM_PING before the load");

    idleFlood(pinger, "tmphtm.htm");
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // Left without the closing blank line, so that each case can add the header that makes it
    // huge.
    const std::string get = "GET /" + token + "/tmphtm.htm HTTP/1.1\r\n" + host;
    hugeRequest("a 1 GB body", get + "Content-Length: 1073741824\r\n\r\n", size_t(1) << 30, "body ",
        { "HTTP/1.1 413", "HTTP/1.1 400" });
    // Chunk sizes are hexadecimal: 40000000 is 1,073,741,824 bytes, the same 1 GB that the case
    // before announces as its length.
    hugeRequest("a 1 GB chunked body", get + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n",
        size_t(1) << 30, "body ", { "HTTP/1.1 413", "HTTP/1.1 400" });
    // No line end follows the header's name, so all the filler belongs to one header line that
    // never finishes.
    hugeRequest(
        "a 100 MB header line", get + "X-Endless: ", size_t(100) << 20, "header ", { "HTTP/1.1 431" });
    pipelinedPictures(picture);

    check(pinger.ping() >= 0, "the window answers _NET_WM_PING after the load");
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
