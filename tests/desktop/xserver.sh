# Sourced by the desktop test scripts: an X server (and a window manager) on
# the first free display of a range. Sets xvfb_pid and wm_pid; stopping them
# is the caller's clean-up.
xvfb_pid=${xvfb_pid:-}
wm_pid=${wm_pid:-}

# The X displays that the desktop tests may take: HOVERLUX_TEST_DISPLAYS,
# "FIRST-LAST" (100-399 when unset), the same for every test, so that a
# machine that keeps some displays for itself names the rest once.
display_range() {
    local range=${HOVERLUX_TEST_DISPLAYS:-100-399}
    if ! [[ "$range" =~ ^([0-9]+)-([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ]; then
        echo "FAIL: HOVERLUX_TEST_DISPLAYS is '$range', not FIRST-LAST" >&2
        return 1
    fi
    first_display=${BASH_REMATCH[1]}
    last_display=${BASH_REMATCH[2]}
}

# Starts Xvfb on the first free display of the range and makes it the
# program's display. Tests run side by side, and another may take a display
# between the look and the start: the display is ours once its lock names our
# server, else the next one is tried. Fails when none could be started.
start_display() {
    xvfb_pid=""
    display_range || return 1
    for n in $(seq "$first_display" "$last_display"); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ] \
                && xdpyinfo -display ":$n" >/dev/null 2>&1 && break
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2>/dev/null && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
            export DISPLAY=":$n"
            unset QT_QPA_PLATFORM
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    echo "FAIL: no display could be started in :$first_display to :$last_display"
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
