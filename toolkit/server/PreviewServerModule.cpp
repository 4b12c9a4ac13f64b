/*
 * Creates the preview server and hands it over only once it is listening.
 */
#include "server/PreviewServer.h"

extern "C" Q_DECL_EXPORT Hoverlux::PreviewServing *hoverlux_create_preview_server(QObject *parent)
{
    // An unmangled symbol carries no types, so a signature mismatch must fail here.
    static_assert(std::is_same_v<decltype(hoverlux_create_preview_server), Hoverlux::CreatePreviewServer>);
    auto *server = new Hoverlux::PreviewServer(parent);
    if (server->start())
        return server;
    delete server;
    return nullptr;
}
