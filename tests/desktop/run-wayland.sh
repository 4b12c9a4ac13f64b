#!/bin/bash
# The program on Wayland, under a headless sway: the main window with its app
# id, fixed size (sway floats it) and title, drawn without Qt's EGL client
# buffer integration (no Mesa, no LLVM) since sway draws the title bars; and a
# start without the Qt Wayland plugin that names it and its package.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"
. "$(dirname "$0")/wayland.sh"
for tool in sway swaymsg python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
cleanup_more() { stop_sway; }
start_sway || exit 1

"$exe" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 50); do
    sway_windows | grep -q '|Hoverlux 1.2|' && break
    sleep 0.1
done
main=$(sway_windows | grep '|Hoverlux 1.2|')
[ -n "$main" ] || { fail "no main window: $(cat "$work/app.log")"; exit 1; }
check "app id org.hoverlux.Hoverlux: $main" [ "${main%%|*}" = org.hoverlux.Hoverlux ]
# sway floats a window whose smallest and largest size are one.
check "fixed size, floating: $main" grep -q '|floating|' <<<"$main"
size=${main##*|}
check "the main window's size, 371 x 284 (client and menu bar): $size" [ "$size" = 371x284 ]
maps=$(awk '{print $6}' "/proc/$app_pid/maps" | sort -u)
bad=$(grep -E 'libEGL_mesa|libLLVM|_dri\.so|libgallium' <<<"$maps")
check "no Mesa or LLVM mapped${bad:+: $bad}" [ -z "$bad" ]
qt_lines=$(grep '^qt\.' "$work/app.log")
check "no lines of Qt's${qt_lines:+: $qt_lines}" [ -z "$qt_lines" ]
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""

# The same session without the Qt Wayland plugin: a copy of the program whose
# qt.conf points Qt at plugins without it.
mkdir -p "$work/bare/bin" "$work/bare/plugins/platforms"
# The window module goes with the executable, as installed.
cp "$exe" "$work/bare/bin/hoverlux"
cp "$(dirname "$exe")/hoverlux-window.so" "$work/bare/bin/"
printf '[Paths]\nPlugins=../plugins\n' >"$work/bare/bin/qt.conf"
ln -s "$(qtpaths6 --query QT_INSTALL_PLUGINS)/platforms/libqxcb.so" "$work/bare/plugins/platforms/"
XDG_SESSION_TYPE=wayland timeout 20 "$work/bare/bin/hoverlux" >"$work/out" 2>&1
rc=$?
check "no Wayland plugin: exit status 1 ($rc)" [ "$rc" -eq 1 ]
check "no Wayland plugin: names it and its package: $(cat "$work/out")" grep -qF \
    "none could be opened: the Qt Wayland platform (Debian package qt6-wayland) is not installed." "$work/out"
check "no Wayland plugin: no lines of Qt's" bash -c '! grep -q "^qt\." "$1"' _ "$work/out"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
