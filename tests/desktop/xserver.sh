# Sourced by the desktop test scripts: an X server (and a window manager) on
# the first free display of a range. Sets xvfb_pid and wm_pid; stopping them
# is the caller's clean-up.
xvfb_pid=${xvfb_pid:-}
wm_pid=${wm_pid:-}

# Starts Xvfb on the first free display from FIRST to LAST and makes it the
# program's display. Another test may take a display between the look and the
# start, so a server that does not come up moves on to the next one. Fails
# when none could be started.
start_display() {
    xvfb_pid=""
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            xdpyinfo -display ":$n" >/dev/null 2>&1 && break
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$n"
            unset QT_QPA_PLATFORM
            return 0
        fi
        xvfb_pid=""
    done
    echo "FAIL: no display could be started in :$1 to :$2"
    return 1
}

# Starts openbox on the current display and waits until it manages windows.
start_window_manager() {
    openbox --sm-disable >"${1:-/dev/null}" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}
