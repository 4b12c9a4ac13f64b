# Sourced by the desktop test scripts: an X server (and a window manager) on
# the first free display of a range. Sets xvfb_pid and wm_pid; stopping them
# is the caller's clean-up.
xvfb_pid=${xvfb_pid:-}
wm_pid=${wm_pid:-}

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

# Starts openbox on the current display and waits until it manages windows.
start_window_manager() {
    openbox --sm-disable >"${1:-/dev/null}" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}
