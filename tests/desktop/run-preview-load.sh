#!/bin/bash
# The real executable's preview server under load from the loopback
# interface, with a Snap as the desktop's default web browser: 2,000 idle
# connections, a huge body and header line, pipelined GETs of a large picture
# left unread (hoverlux_preview_load does the cases). The program starts with
# a low soft descriptor limit and raises it itself.
set -u

exe=$(readlink -f "$1")
load=$PWD/hoverlux_preview_load
. "$(dirname "$0")/session.sh"

if [ ! -x "$load" ]; then
    echo "FAIL: $load is missing (built with the tests)"
    exit 1
fi

# The desktop: a Snap is the default browser; its "open" is a recorder.
snap_default_browser
# So that Qt has nothing to warn about: stderr must stay empty under load.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_display || exit 1
start_window_manager

hard=$(ulimit -Hn)
soft=1024
[ "$hard" != unlimited ] && [ "$hard" -lt "$soft" ] && soft=$hard
start_app env PATH="$work/bin:$PATH" sh -c "ulimit -Sn $soft && exec \"\$0\"" "$exe" || exit 1
wid=$(main_window)
address=$(press_preview "$wid")
if [[ "$address" =~ ^http://127\.0\.0\.1:([0-9]+)/([0-9a-f]{64})/tmphtm\.htm$ ]]; then
    port=${BASH_REMATCH[1]}
    token=${BASH_REMATCH[2]}
    pass "Preview opened the served page"
else
    fail "Preview opened '$address'"
    cat "$work/app.log"
    exit 1
fi

limits=$(awk '/^Max open files/ { print $4, $5 }' "/proc/$app_pid/limits")
[ "$limits" = "$hard $hard" ] && pass "the program raised its soft descriptor limit to the hard one ($hard)" \
    || fail "descriptor limits (soft hard): $limits, started with $soft"

# The preview's picture copy, grown to 50 MB: served as it is at each request.
picture=s1down.gif
[ -f "$private/$picture" ] || fail "no picture copy $private/$picture"
head -c $((50 * 1024 * 1024)) /dev/urandom >"$private/$picture"

"$load" "$app_pid" "$port" "$token" "$wid" "$picture" || failures=$((failures + 1))

grep -v '^$' "$work/app.log" && fail "the program wrote on stderr under load" || pass "nothing on the program's stderr"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the main window"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
