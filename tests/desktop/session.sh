# Sourced by the run-*.sh scripts: a work folder and a tally of failures, and
# an X server; what they start ends with the script.
work=$(mktemp -d)
failures=0
xvfb_pid=""
app_pid=""
source_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null
    # A script with more to undo defines cleanup_more.
    declare -F cleanup_more >/dev/null && cleanup_more
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
private=$TMPDIR/hoverlux-$(id -u)

source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

# The visible window with exactly this title, waiting for it.
window_named() {
    local id
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
gone() {
    for _ in $(seq 30); do
        [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}
# Starts the program (the command given) in the background and sets main to
# its main window; the script ends when that window does not appear.
start_shown() {
    "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
    if ! main=$(window_named 'Hoverlux 1\.2'); then
        fail "the main window did not appear"
        cat "$work/app.log"
        exit 1
    fi
}
main_window() { xdotool search --sync --onlyvisible --name '^Hoverlux 1\.2$' | head -1; }

# A recording "open" first on PATH stands for the desktop's browser: what it
# is asked to open goes to $work/opened.log.
record_desktop_open() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened.log"\n' "$work" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
}

# Firefox's Snap as the desktop's default web browser, in XDG folders of the
# work folder, with the recording "open".
snap_default_browser() {
    export XDG_CONFIG_HOME=$work/xdg/config XDG_CONFIG_DIRS=$work/xdg/etc
    export XDG_DATA_HOME=$work/xdg/data XDG_DATA_DIRS=$work/xdg/share
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
    printf '[Default Applications]\nx-scheme-handler/http=firefox_firefox.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
    cat >"$XDG_DATA_HOME/applications/firefox_firefox.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Firefox Web Browser
Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop /snap/bin/firefox %u
X-SnapInstanceName=firefox
ENTRY
    record_desktop_open
    unset BROWSER
}

# Presses Preview on the main window WID and prints what the desktop was
# asked to open.
press_preview() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    # Preview: 103, 237, 79 x 25 in the client area below the menu bar.
    xdotool mousemove --window "$1" 142 $((HEIGHT - 266 + 249)) click 1
    for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
    cat "$work/opened.log" 2>/dev/null
}

temp_scripts() { find "$private" -maxdepth 1 -name '~fs*.js' 2>/dev/null; }

# Starts the program in the background and waits until its script file exists.
start_app() {
    "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 100); do
        [ -n "$(temp_scripts)" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "no temporary script file appeared for: $*"
    cat "$work/app.log"
    return 1
}

# Waits for the program to end and checks its exit code and leftovers.
expect_clean_end() {
    local what=$1 rc=0
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "$what: still running"
        kill -KILL "$app_pid"
    fi
    wait "$app_pid"
    rc=$?
    app_pid=""
    [ "$rc" -eq 0 ] && pass "$what: exit code 0" || fail "$what: exit code $rc"
    [ -z "$(temp_scripts)" ] && pass "$what: temporary script removed" || fail "$what: left $(temp_scripts)"
}

# The second window that drag_to drags files from, built with the tests
# beside the scripts' working folder.
drag_source=$PWD/hoverlux_drag_source
need_drag_source() {
    [ -x "$drag_source" ] && return 0
    fail "$drag_source is missing (built with the tests)"
    return 1
}

# Starts the drag source on the files, presses on it and moves the pointer in
# steps onto the window WID at x y, where the button is released. Sets answer
# to what the drop answered. The source is left running, as the target
# fetches the files from it after the release: end_source ends it.
drag_to() {
    local target=$1 x=$2 y=$3
    shift 3
    end_source
    "$drag_source" "$@" >"$work/source.log" 2>&1 &
    source_pid=$!
    local src=""
    src=$(xdotool search --sync --onlyvisible --name '^Hoverlux drag source$' | head -1)
    xdotool mousemove --window "$src" 100 50
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --window "$target" $((x - 30 + step * 5)) "$y"
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 30); do
        grep -q 'drop answered' "$work/source.log" && break
        sleep 0.1
    done
    answer=$(sed -n 's/^drop answered: //p' "$work/source.log")
    sleep 0.3
}
end_source() {
    [ -n "$source_pid" ] || return 0
    kill "$source_pid" 2>/dev/null
    wait "$source_pid" 2>/dev/null
    source_pid=""
}
