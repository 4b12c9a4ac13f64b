#!/bin/sh
# Installs the Debian packages and npm modules that building, running and
# testing Hoverlux need. Only what is missing is installed.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-run}

packages="cmake ninja-build make g++ pkg-config qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev zlib1g-dev fonts-dejavu-core fonts-liberation2"
# The loopback preview server's HTTP library.
packages="$packages libmicrohttpd-dev"
# Pictures in WebP and SVG (Qt's plugins) and AVIF (libavif, which Qt 6.4 lacks).
packages="$packages qt6-image-formats-plugins libqt6svg6 libavif-dev"
if [ "$mode" = test ] || [ "$mode" = bench ]; then
    packages="$packages clang libclang-rt-14-dev xvfb xauth x11-utils xdotool openbox imagemagick chromium"
    # The installed desktop entry, AppStream data, man page and package are checked too.
    packages="$packages desktop-file-utils appstream man-db dpkg-dev fakeroot file lintian"
    # The sources' format is checked with the version that `make format` uses.
    packages="$packages clang-format"
    # The desktop tests fetch the served preview with curl.
    packages="$packages curl"
    # The preview server's burst test drives it with ab.
    packages="$packages apache2-utils"
    # The installed project file type is looked up as a file manager would;
    # outside a known desktop xdg-mime asks the mimetype command.
    packages="$packages shared-mime-info xdg-utils libfile-mimeinfo-perl"
    # The accessibility test reads the windows over AT-SPI on a private session bus.
    packages="$packages at-spi2-core dbus-daemon python3-pyatspi"
    # The screen reader test listens to Orca, which speaks through speech-dispatcher.
    packages="$packages orca speech-dispatcher"
    # The Wayland desktop tests run the program under a headless sway; the
    # desktop's "open" meets a stand-in portal on a session bus of its own.
    packages="$packages qt6-wayland sway wtype grim wl-clipboard util-linux python3 dbus-daemon"
    # The export's crash tests kill it with strace, also on a FUSE mount (bindfs).
    packages="$packages strace bindfs fuse3"
    # The preview server's load test pings the window through XCB.
    packages="$packages libxcb1-dev"
    # Node.js may come from outside Debian; ask apt only when it is absent.
    command -v node >/dev/null 2>&1 || packages="$packages nodejs"
    command -v npm >/dev/null 2>&1 || packages="$packages npm"
    # The markup validator (npm's vnu-jar) runs on Java.
    packages="$packages openjdk-17-jre-headless"
fi
if [ "$mode" = format ]; then
    packages="clang-format"
fi
if [ "$mode" = package ]; then
    # dpkg-shlibdeps finds the package's dependencies; lintian checks it.
    packages="$packages dpkg-dev fakeroot file lintian"
fi
if [ "$mode" = bench ]; then
    # callgrind profiles start-up beside the timings.
    packages="$packages valgrind"
    # The shared start-up probe watches the X server through DAMAGE.
    packages="$packages libxcb-damage0-dev"
    # The preview on a reflink file system runs on a loop-mounted XFS image.
    packages="$packages xfsprogs"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

if [ "$mode" = test ]; then
    browser_modules="$here/tests/browser/node_modules"
    if [ ! -d "$browser_modules/playwright-core" ] || [ ! -d "$browser_modules/axe-core" ] \
        || [ ! -f "$browser_modules/vnu-jar/build/dist/vnu.jar" ]; then
        # No install scripts: vnu-jar's would fetch a Java of its own.
        (cd "$here/tests/browser" && npm ci --no-audit --no-fund --ignore-scripts)
    fi
fi
