# Sourced by the run-*.sh scripts: a work folder and a tally of failures, and
# an X server; what they start ends with the script.
work=$(mktemp -d)
failures=0
xvfb_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
private=$TMPDIR/hoverlux-$(id -u)

# Starts Xvfb on the first free display from FIRST to LAST and makes it the
# program's display.
start_display() {
    local display=""
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        xdpyinfo -display "$display" >/dev/null 2>&1 && break
        sleep 0.1
    done
    export DISPLAY=$display
    unset QT_QPA_PLATFORM
}

main_window() { xdotool search --sync --onlyvisible --name '^Hoverlux 1\.2$' | head -1; }

# A recording "open" first on PATH stands for the desktop's browser: what it
# is asked to open goes to $work/opened.log.
record_desktop_open() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened.log"\n' "$work" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
}
