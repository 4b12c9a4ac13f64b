/*
 * Sends one raw HTTP request to a server on this machine and parses the answer. get() builds the
 * request bytes and exchange() sends them, collecting data until the header block and the
 * announced body are in, the connection closes early or ten seconds pass.
 */
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>
#include <QTest>

namespace {

struct Reply
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // Stays false when the wait ended early, though status and headers may already be filled.
    bool complete = false;
};

// Sends the bytes as they are, with no client in between to tidy the path,
// and reads one answer. The server runs in this thread, so the wait spins the
// event loop.
inline Reply exchange(quint16 port, const QByteArray &request, bool head = false)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray received;
    Reply reply;
    QDeadlineTimer deadline(10'000);
    bool sent = false;
    while (!deadline.hasExpired()) {
        // Waiting first means that every pass, even one ending in continue, lets the server work.
        QTest::qWait(2);
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(request);
            sent = true;
        }
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) {
            if (socket.state() == QAbstractSocket::UnconnectedState && sent)
                break;
            continue;
        }
        const QList<QByteArray> lines = received.first(end).split('\n');
        reply.status = lines.value(0).split(' ').value(1).toInt();
        reply.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            reply.headers.insert(line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed());
        }
        // An answer to HEAD may announce a length but carries no body.
        const qsizetype length = head ? 0 : reply.headers.value("content-length").toLongLong();
        // The 4 is the blank line's CR LF CR LF: with end 100 and length 5, 109 bytes are needed.
        if (received.size() - end - 4 >= length) {
            reply.body = received.sliced(end + 4);
            reply.complete = true;
            break;
        }
    }
    return reply;
}

inline QByteArray get(const QByteArray &target, quint16 port, const QByteArray &method = "GET")
{
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nConnection: close\r\n\r\n";
}

} // namespace
