#include "PreviewAddress.h"

#include "DefaultBrowser.h"
#include "PreviewServer.h"

#include <QCoreApplication>
#include <QPointer>

namespace Hoverlux {

PreviewServer *programPreviewServer()
{
    // A child of the application object, so it closes when the program ends.
    static QPointer<PreviewServer> server;
    if (!server) {
        auto *created = new PreviewServer(QCoreApplication::instance());
        if (!created->start()) {
            delete created;
            return nullptr;
        }
        server = created;
    }
    return server;
}

QString previewAddress(const QString &pagePath, const QStringList &fileNames)
{
    if (!defaultWebBrowser().isSandboxed())
        return pagePath;
    PreviewServer *server = programPreviewServer();
    if (!server) {
        qWarning("Hoverlux: the preview server could not listen on 127.0.0.1; opening the page as a file");
        return pagePath;
    }
    const qsizetype slash = pagePath.lastIndexOf(QLatin1Char('/'));
    server->setPreview(pagePath.first(slash + 1), fileNames);
    return server->address(pagePath.sliced(slash + 1)).toString(QUrl::FullyEncoded);
}

} // namespace Hoverlux
