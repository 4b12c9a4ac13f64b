#pragma once

#include "server/PreviewServing.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace Hoverlux {

// Serves the files of the current preview to a browser that cannot read our
// temporary folder: on 127.0.0.1 only, under a path holding a random token,
// GET and HEAD only. Nothing outside the preview's own list of files is ever
// opened, whatever the request asks for.
//
// The server runs on a thread of its own, so that no client, however slow or
// hostile, can hold the window. It keeps at most maxConnections; one more
// waits in the listen backlog, and while one waits, the connection that
// holds its place longest without use (silent, slow to send its request, or
// leaving its answers unread) gives way.
class PreviewServer final : public QObject, public PreviewServing
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewServer)

public:
    static constexpr int maxConnections = 32;
    // Seconds a connection may wait for a whole request, or stay silent.
    static constexpr int timeoutSeconds = 10;
    // The request line and headers of one request, at most.
    static constexpr int maxHeaderBytes = 16 * 1024;

    // timeout: the seconds a connection may wait or stay silent (tests shorten it).
    explicit PreviewServer(QObject *parent = nullptr, int timeout = timeoutSeconds);
    ~PreviewServer() override;

    // Listens on 127.0.0.1 at a free port. False when no port can be had.
    bool start();
    quint16 port() const;

    // From now on serves these files of folder (which ends in "/"), and only
    // them. Names that could reach outside the folder are left out. Safe to
    // call while requests are being answered.
    void setPreview(const QString &folder, const QStringList &fileNames) override;

    QUrl address(const QString &fileName) const override;

    // The content type a preview file is served with, by its extension.
    static QByteArray contentType(const QString &fileName);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace Hoverlux
