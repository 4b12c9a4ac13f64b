/*
 * Switches off Qt's Wayland client buffer integration, through an environment variable, for the
 * lifetime of one RasterOnlyWayland. The constructor first checks the platform and the user's own
 * variables, then asks the compositor over a short-lived connection whether it offers window
 * decorations. Only if all of that agrees does it set the variable and install a message filter
 * for the warnings that follow. The destructor undoes both, and does nothing when the constructor
 * stopped early.
 */
#include "WaylandBuffers.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>

namespace {

const char integrationVariable[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
const char noIntegration[] = "none";

// libwayland-client, already loaded by Qt's Wayland plugin; not linked, so
// that the program on X does not load it.
struct WaylandClient
{
    void *(*connect)(const char *name) = nullptr;
    void (*disconnect)(void *display) = nullptr;
    void *(*marshalFlags)(
        void *proxy, uint32_t opcode, const void *interface, uint32_t version, uint32_t flags, ...)
        = nullptr;
    uint32_t (*version)(void *proxy) = nullptr;
    int (*addListener)(void *proxy, void (**listener)(), void *data) = nullptr;
    void (*destroyProxy)(void *proxy) = nullptr;
    int (*roundtrip)(void *display) = nullptr;
    const void *registryInterface = nullptr;

    bool load()
    {
        // RTLD_NOLOAD yields a handle only if the library is already in the process; otherwise
        // load() fails instead of bringing it in.
        void *library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return false;
        // The cast takes its type from the member being filled, so nothing checks a signature
        // above against the library: each must match the C function named in the call.
        const auto find = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        registryInterface = dlsym(library, "wl_registry_interface");
        // Stops at the first symbol the library lacks; compositorDecorates() then answers false
        // and Qt's default stays.
        return registryInterface && find(connect, "wl_display_connect")
            && find(disconnect, "wl_display_disconnect") && find(marshalFlags, "wl_proxy_marshal_flags")
            && find(version, "wl_proxy_get_version") && find(addListener, "wl_proxy_add_listener")
            && find(destroyProxy, "wl_proxy_destroy") && find(roundtrip, "wl_display_roundtrip");
    }
};

// Called once for each global the compositor announces; data is the address of found in
// compositorDecorates().
void noteGlobal(void *data, void *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool *>(data) = true;
}

void forgetGlobal(void *, void *, uint32_t) { }

// Whether the compositor offers to draw the windows' title bars, asked on a
// connection of our own (Qt 6.4 does not hand out its own).
bool compositorDecorates()
{
    WaylandClient wayland;
    if (!wayland.load())
        return false;
    void *display = wayland.connect(nullptr);
    if (!display)
        return false;
    // The request's position in the wl_display protocol, where sync is 0 and get_registry is 1.
    constexpr uint32_t getRegistry = 1;
    void *registry = wayland.marshalFlags(
        display, getRegistry, wayland.registryInterface, wayland.version(display), 0, nullptr);
    bool found = false;
    // The order is that of the wl_registry events, global and then global_remove; swapping the
    // entries would call each function with the other's arguments.
    static void (*listener[])()
        = { reinterpret_cast<void (*)()>(noteGlobal), reinterpret_cast<void (*)()>(forgetGlobal) };
    if (registry) {
        // The listener must be in place before the roundtrip, which delivers the announcements and
        // returns once the compositor has answered; found is settled by then.
        wayland.addListener(registry, listener, &found);
        wayland.roundtrip(display);
        wayland.destroyProxy(registry);
    }
    wayland.disconnect(display);
    return found;
}

QtMessageHandler previousHandler = nullptr;

// The two lines Qt writes when the integration it was named is not there.
void dropIntegrationWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.wayland") == 0
        && (message.startsWith(QLatin1String("Failed to load client buffer integration: \"none\""))
            || message.startsWith(QLatin1String("Available client buffer integrations:"))))
        return;
    // Everything else goes on to the handler that was there before, so other messages from the
    // same category still appear.
    previousHandler(type, context, message);
}

} // namespace

RasterOnlyWayland::RasterOnlyWayland()
{
    // The prefix also covers names such as wayland-egl. A variable already set stops a second
    // object made while a first is in force, so previousHandler can't come to point at the filter
    // itself.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || qEnvironmentVariableIsSet(integrationVariable)
        || qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") != 0)
        return;
    if (!compositorDecorates())
        return;
    qputenv(integrationVariable, noIntegration);
    previousHandler = qInstallMessageHandler(dropIntegrationWarnings);
    m_set = true;
}

RasterOnlyWayland::~RasterOnlyWayland()
{
    if (!m_set)
        return;
    // Removing the variable restores the earlier state, since the constructor goes on only when it
    // was not set.
    qunsetenv(integrationVariable);
    qInstallMessageHandler(previousHandler);
}
