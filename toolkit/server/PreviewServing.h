#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace Hoverlux {

// The loopback preview server as the program sees it. The server itself
// lives in a module of its own, loaded at the first preview that needs it, so
// that the program does not load the network libraries at every start.
class PreviewServing
{
public:
    virtual ~PreviewServing() = default;

    // From now on serves these files of folder (which ends in "/"), and only
    // them.
    virtual void setPreview(const QString &folder, const QStringList &fileNames) = 0;

    // http://127.0.0.1:<port>/<token>/<fileName>
    virtual QUrl address(const QString &fileName) const = 0;

protected:
    PreviewServing() = default;
    Q_DISABLE_COPY_MOVE(PreviewServing)
};

// The module's one entry point: a server listening on 127.0.0.1, a child of
// parent; null when no port can be had.
using CreatePreviewServer = PreviewServing *(QObject *parent);
inline constexpr char createPreviewServerSymbol[] = "hoverlux_create_preview_server";

// The module's file name, in the executable's own folder.
inline constexpr char previewServerModuleName[] = "hoverlux-preview-server.so";

} // namespace Hoverlux
