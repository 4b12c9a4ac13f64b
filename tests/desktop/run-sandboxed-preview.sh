#!/bin/bash
# The real executable with a Snap as the desktop's default web browser:
# Preview asks the desktop to open the page's address on 127.0.0.1, the
# server there gives the files Preview wrote and nothing else, listens on the
# loopback address only, and is gone once the program has ended.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"

# The desktop: Firefox's Snap is the default browser; its "open" is a recorder.
snap_default_browser

# Listening TCP sockets on a port, as "address:port" in hexadecimal.
listeners() {
    local port_hex
    port_hex=$(printf '%04X' "$1")
    awk -v port=":$port_hex" '$4 == "0A" && substr($2, length($2) - 4) == port { print $2 }' /proc/net/tcp /proc/net/tcp6
}

start_display || exit 1

start_app env PATH="$work/bin:$PATH" "$exe" || exit 1
wid=$(main_window)
address=$(press_preview "$wid")

if [[ "$address" =~ ^http://127\.0\.0\.1:([0-9]+)/([0-9a-f]{32,})/tmphtm\.htm$ ]]; then
    pass "Preview asked the desktop to open the served page"
    port=${BASH_REMATCH[1]}
    token=${BASH_REMATCH[2]}
else
    fail "Preview opened '$address'"
    cat "$work/app.log"
    exit 1
fi
[ -f "$private/tmphtm.htm" ] && pass "the page is still written to the temporary folder" || fail "no page in $private"

base=http://127.0.0.1:$port/$token
curl -sS -o "$work/page" -D "$work/page.head" "$address"
cmp -s "$work/page" "$private/tmphtm.htm" && pass "the page served is the page written" || fail "the page served differs"
grep -qi '^content-type: text/html' "$work/page.head" && grep -qi '^cache-control: no-store' "$work/page.head" \
    && pass "the page's content type and no-store" || fail "page headers: $(cat "$work/page.head")"
curl -sS -o "$work/script" "$base/rlskt.js"
cmp -s "$work/script" "$private/rlskt.js" && pass "the script copy is served" || fail "the script served differs"
curl -sS -o "$work/picture" "$base/s1down.gif"
cmp -s "$work/picture" "$private/s1down.gif" && pass "the sample picture's copy is served" || fail "the picture served differs"
status=$(curl -s -o /dev/null -w '%{http_code}' --path-as-is "$base/../hoverlux-$(id -u)/tmphtm.htm")
[ "$status" = 404 ] && pass "a path out of the preview: 404" || fail "a path out of the preview: $status"

sockets=$(listeners "$port")
[ "$sockets" = "0100007F:$(printf '%04X' "$port")" ] && pass "the one listener is on 127.0.0.1" || fail "listeners: $sockets"

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the main window"
[ -z "$(listeners "$port")" ] && pass "nothing listens on the port after the end" || fail "still listening: $(listeners "$port")"
curl -s -o /dev/null "$address"
[ $? -eq 7 ] && pass "the address is refused after the end" || fail "the address still answers after the end"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
