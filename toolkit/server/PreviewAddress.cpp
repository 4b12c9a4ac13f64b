#include "server/PreviewAddress.h"

#include "core/DefaultBrowser.h"
#include "server/PreviewServing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include <algorithm>

namespace Hoverlux {

namespace {

QString &serverFolder()
{
    static QString folder;
    return folder;
}

// Why the last server could not be had, as the user is told it.
QString &serverProblem()
{
    static QString problem;
    return problem;
}

// The module's factory, loaded on first use and kept for the run; null, with
// a warning, when the module cannot be loaded.
CreatePreviewServer *serverFactory()
{
    static QLibrary module;
    static CreatePreviewServer *create = nullptr;
    if (create)
        return create;
    const QString folder = serverFolder().isEmpty() ? QCoreApplication::applicationDirPath() : serverFolder();
    module.setFileName(folder + QLatin1Char('/') + QLatin1String(previewServerModuleName));
    if (module.load())
        create = reinterpret_cast<CreatePreviewServer *>(module.resolve(createPreviewServerSymbol));
    if (!create) {
        serverProblem() = QStringLiteral("its module could not be loaded (%1)").arg(module.errorString());
        qWarning("Hoverlux: the preview server could not be loaded (%s); opening the page as a file",
            qPrintable(module.errorString()));
    }
    return create;
}

// The server of a kind of page, started on first use; null when it cannot be.
PreviewServing *pageServer(ServedPage kind)
{
    // Children of the application object, so they close when the program
    // ends; the module stays loaded until the program exits.
    static PreviewServing *servers[3] = {};
    PreviewServing *&server = servers[static_cast<int>(kind)];
    if (!server) {
        CreatePreviewServer *create = serverFactory();
        if (!create)
            return nullptr;
        server = create(QCoreApplication::instance());
        if (!server) {
            serverProblem() = QStringLiteral("it could not listen on 127.0.0.1");
            qWarning(
                "Hoverlux: the preview server could not listen on 127.0.0.1; opening the page as a file");
        }
    }
    return server;
}

// Whether a Snap or Flatpak browser reads the page and the files beside it
// in folder as files.
bool sandboxReadsFolder(BrowserSandbox sandbox, const QString &folder)
{
    if (sandbox != BrowserSandbox::Snap)
        return sandbox == BrowserSandbox::None;
    const QString home = QDir(QDir::homePath()).canonicalPath();
    const QString real = QDir(folder).canonicalPath();
    if (home.isEmpty() || real.isEmpty() || !real.startsWith(home + QLatin1Char('/')))
        return false;
    const QStringList below = real.mid(home.size() + 1).split(QLatin1Char('/'));
    return std::none_of(
        below.cbegin(), below.cend(), [](const QString &name) { return name.startsWith(QLatin1Char('.')); });
}

QString sandboxName(BrowserSandbox sandbox)
{
    return sandbox == BrowserSandbox::Snap ? QStringLiteral("a Snap") : QStringLiteral("a Flatpak");
}

} // namespace

void setPreviewServerFolder(const QString &folder)
{
    serverFolder() = folder;
}

PreviewServing *programPreviewServer()
{
    return pageServer(ServedPage::Preview);
}

PageAddress browserPageAddress(ServedPage kind, const QString &pagePath, const QStringList &fileNames)
{
    const BrowserSandbox sandbox = defaultWebBrowser().sandbox;
    const qsizetype slash = pagePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = pagePath.first(slash + 1);
    if (sandbox == BrowserSandbox::None
        || (kind == ServedPage::Export && sandboxReadsFolder(sandbox, folder)))
        return { pagePath, {} };
    PreviewServing *server = pageServer(kind);
    if (!server) {
        return { pagePath,
            QStringLiteral(
                "The default web browser is %1, which cannot read this page as a file, and the "
                "program's page server could not start: %2.\n\nThe page is opened as a file all the "
                "same; the browser may not show it.")
                .arg(sandboxName(sandbox), serverProblem()) };
    }
    // Served from where the page really lies (the installed help is a link),
    // as the server opens no links.
    const QFileInfo real(QFileInfo(pagePath).canonicalFilePath());
    const QString pageName = pagePath.sliced(slash + 1);
    QStringList names = fileNames;
    if (real.exists() && real.fileName() != pageName)
        names.replaceInStrings(
            QRegularExpression(u'^' + QRegularExpression::escape(pageName) + u'$'), real.fileName());
    server->setPreview(real.exists() ? real.absolutePath() + QLatin1Char('/') : folder, names);
    return { server->address(real.exists() ? real.fileName() : pageName).toString(QUrl::FullyEncoded), {} };
}

QString previewAddress(const QString &pagePath, const QStringList &fileNames)
{
    return browserPageAddress(ServedPage::Preview, pagePath, fileNames).address;
}

} // namespace Hoverlux
