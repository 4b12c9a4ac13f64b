#include "PreviewAddress.h"

#include "DefaultBrowser.h"
#include "PreviewServing.h"

#include <QCoreApplication>
#include <QLibrary>

namespace Hoverlux {

namespace {

QString &serverFolder()
{
    static QString folder;
    return folder;
}

// The module's factory, loaded on first use and kept for the run; null, with
// a warning, when the module cannot be loaded.
CreatePreviewServer *serverFactory()
{
    static QLibrary module;
    static CreatePreviewServer *create = nullptr;
    if (create)
        return create;
    const QString folder
        = serverFolder().isEmpty() ? QCoreApplication::applicationDirPath() : serverFolder();
    module.setFileName(folder + QLatin1Char('/') + QLatin1String(previewServerModuleName));
    if (module.load())
        create = reinterpret_cast<CreatePreviewServer *>(module.resolve(createPreviewServerSymbol));
    if (!create)
        qWarning("Hoverlux: the preview server could not be loaded (%s); opening the page as a file",
            qPrintable(module.errorString()));
    return create;
}

} // namespace

void setPreviewServerFolder(const QString &folder)
{
    serverFolder() = folder;
}

PreviewServing *programPreviewServer()
{
    // A child of the application object, so it closes when the program ends;
    // the module stays loaded until the program exits.
    static PreviewServing *server = nullptr;
    if (!server) {
        CreatePreviewServer *create = serverFactory();
        if (!create)
            return nullptr;
        server = create(QCoreApplication::instance());
        if (!server)
            qWarning("Hoverlux: the preview server could not listen on 127.0.0.1; opening the page as a file");
    }
    return server;
}

QString previewAddress(const QString &pagePath, const QStringList &fileNames)
{
    if (!defaultWebBrowser().isSandboxed())
        return pagePath;
    PreviewServing *server = programPreviewServer();
    if (!server)
        return pagePath;
    const qsizetype slash = pagePath.lastIndexOf(QLatin1Char('/'));
    server->setPreview(pagePath.first(slash + 1), fileNames);
    return server->address(pagePath.sliced(slash + 1)).toString(QUrl::FullyEncoded);
}

} // namespace Hoverlux
