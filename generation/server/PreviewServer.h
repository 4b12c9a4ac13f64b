#pragma once

#include "PreviewServing.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Hoverlux {

// Serves the files of the current preview to a browser that cannot read our
// temporary folder: on 127.0.0.1 only, under a path holding a random token,
// GET and HEAD only. Nothing outside the preview's own list of files is ever
// opened, whatever the request asks for.
class PreviewServer final : public QAbstractHttpServer, public PreviewServing
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewServer)

public:
    explicit PreviewServer(QObject *parent = nullptr);
    ~PreviewServer() override;

    // Listens on 127.0.0.1 at a free port. False when no port can be had.
    bool start();
    quint16 port() const { return m_port; }

    // From now on serves these files of folder (which ends in "/"), and only
    // them. Names that could reach outside the folder are left out.
    void setPreview(const QString &folder, const QStringList &fileNames) override;

    QUrl address(const QString &fileName) const override;

    // The content type a preview file is served with, by its extension.
    static QByteArray contentType(const QString &fileName);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QString servedPath(const QHttpServerRequest &request) const;

    QString m_token;
    quint16 m_port = 0;
    QHash<QString, QString> m_files; // file name -> path
};

} // namespace Hoverlux
