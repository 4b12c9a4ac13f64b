#pragma once

#include <QtGlobal>

// Widgets draw into shared memory; on Wayland, Qt still loads its EGL client
// buffer integration (Mesa's EGL and LLVM, some 50 MB) at the first window,
// only to ask whether it can draw title bars. Where the compositor draws them
// (it offers xdg-decoration), this turns the integration off for as long as
// it lives: from after the application object to after the first window is
// shown, so that no program started later inherits the setting. A user's own
// QT_WAYLAND_CLIENT_BUFFER_INTEGRATION is left alone.
class RasterOnlyWayland
{
    Q_DISABLE_COPY_MOVE(RasterOnlyWayland)

public:
    RasterOnlyWayland();
    ~RasterOnlyWayland();

private:
    bool m_set = false;
};
