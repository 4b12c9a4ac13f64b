#!/bin/bash
# Without a graphical session the program says that it needs one and exits
# with 1; --help and --version still answer.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"

no_session() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# name | arguments | exit status | what stdout or stderr must say
while IFS='|' read -r name arguments status saying; do
    # shellcheck disable=SC2086 # the arguments are words
    no_session timeout 20 "$exe" $arguments >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq "$status" ] && pass "$name: exit status $rc" || fail "$name: exit status $rc, expected $status"
    grep -qF -- "$saying" "$work/out" && pass "$name: says '$saying'" || fail "$name: said $(cat "$work/out")"
    if grep -q 'Reinstalling' "$work/out"; then fail "$name: Qt's advice to reinstall"; fi
    if grep -q '^qt\.' "$work/out"; then fail "$name: Qt's own lines: $(grep '^qt\.' "$work/out")"; fi
done <<'CASES'
no display||1|Hoverlux needs a graphical session, and none could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set).
an unknown platform|-platform nosuch|1|needs a graphical session, and none could be opened (the platform "nosuch" could not be started).
--help|--help|0|Usage:
--version|--version|0|Hoverlux 1.2
CASES

# A display that does not answer: a number no X server has taken, past the
# tests' own range, which the tests beside this one start servers in.
display_range || exit 1
silent=$((last_display + 1))
while [ -e "/tmp/.X$silent-lock" ] || [ -e "/tmp/.X11-unix/X$silent" ]; do silent=$((silent + 1)); done
DISPLAY=:$silent timeout 20 "$exe" >"$work/out" 2>&1
rc=$?
[ "$rc" -eq 1 ] && pass "silent display: exit status 1" || fail "silent display: exit status $rc"
grep -qF "needs a graphical session" "$work/out" && pass "silent display: says so" || fail "silent display: said $(cat "$work/out")"

# A Wayland session on a system without the Qt Wayland plugin: a copy of the
# program whose qt.conf points Qt at plugins without it.
mkdir -p "$work/bare/bin" "$work/bare/plugins/platforms"
# The window module goes with the executable, as installed.
cp "$exe" "$work/bare/bin/hoverlux"
cp "$(dirname "$exe")/hoverlux-window.so" "$work/bare/bin/"
printf '[Paths]\nPlugins=../plugins\n' >"$work/bare/bin/qt.conf"
ln -s "$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)/platforms/libqxcb.so" \
    "$work/bare/plugins/platforms/"
mkdir -m 700 "$work/runtime"
for platform in "" wayland; do
    name="no Wayland plugin${platform:+, QT_QPA_PLATFORM=$platform}"
    env -u DISPLAY -u QT_QPA_PLATFORM ${platform:+QT_QPA_PLATFORM=$platform} XDG_SESSION_TYPE=wayland \
        XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-hoverlux-none \
        timeout 20 "$work/bare/bin/hoverlux" >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq 1 ] && pass "$name: exit status 1" || fail "$name: exit status $rc"
    grep -qF "none could be opened: the Qt Wayland platform (Debian package qt6-wayland) is not installed." "$work/out" \
        && pass "$name: names the plugin and its package" || fail "$name: said $(cat "$work/out")"
    if grep -q '^qt\.' "$work/out"; then fail "$name: Qt's own lines: $(grep '^qt\.' "$work/out")"; fi
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
