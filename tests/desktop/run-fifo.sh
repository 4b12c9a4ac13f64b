#!/bin/bash
# A named pipe chosen as the primary picture: Preview must not wait on it. The
# program stays responsive, says in a message box which picture it could not
# copy, opens the page once the box is answered, and ends cleanly.
set -u

exe=$(readlink -f "$1")
work=$(mktemp -d)
failures=0
xvfb_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# A window of that exact title, shown within a few seconds, or nothing.
window_named() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/pictures" "$work/bin"
page=$TMPDIR/hoverlux-$(id -u)/tmphtm.htm
pipe=$work/pictures/pipe.gif
mkfifo "$pipe"

. "$(dirname "$0")/xserver.sh"
start_display || exit 1

# A recording "open" first on PATH stands for the desktop's browser.
cat >"$work/bin/xdg-open" <<REC
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened.log"
REC
chmod +x "$work/bin/xdg-open"

PATH="$work/bin:$PATH" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(window_named 'Hoverlux 1\.2')
[ -n "$wid" ] || { echo "FAIL: the main window did not show"; cat "$work/app.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu_height=$((HEIGHT - 266))

# The primary picture's Open button, then the path typed into the open dialog.
xdotool mousemove --window "$wid" 330 $((menu_height + 61)) click 1
dialog=$(window_named Open)
if [ -z "$dialog" ]; then
    fail "the open dialog did not show"
else
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool type --delay 10 "$pipe"
    xdotool key Return
    for _ in $(seq 50); do xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break; sleep 0.1; done
fi

# Preview: 103, 237, 79 x 25 in the client area below the menu bar.
xdotool mousemove --window "$wid" 142 $((menu_height + 249)) click 1
box=$(window_named Hoverlux)
if [ -n "$box" ]; then
    pass "Preview answered with a message box"
    [ -n "${HOVERLUX_SCREENSHOT:-}" ] && import -window root "$HOVERLUX_SCREENSHOT"
    [ -s "$work/opened.log" ] && fail "the page opened before the box was answered" \
        || pass "the page waits until the box is answered"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
else
    fail "no message box about the pipe: the program waits on it or said nothing"
fi

for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
opened=$(cat "$work/opened.log" 2>/dev/null)
if [ "$opened" = "$page" ] || [ "$opened" = "file://$page" ]; then
    pass "the page opened all the same"
else
    fail "Preview opened '$opened', expected $page"
fi
# A writer gets through only while someone holds the pipe open for reading.
if timeout 1 sh -c ': >"$1"' sh "$pipe" 2>/dev/null; then
    fail "the program holds the pipe open"
else
    pass "the pipe was left alone"
fi
[ -e "$(dirname "$page")/pipe.gif" ] && fail "something was copied for the pipe" || pass "nothing was copied for the pipe"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    fail "the program did not end when its main window was closed"
else
    wait "$app_pid"
    rc=$?
    [ "$rc" -eq 0 ] && pass "the program ended with code 0" || fail "the program ended with code $rc"
fi
app_pid=""

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
