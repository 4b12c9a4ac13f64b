#!/bin/bash
# Reads the real Hoverlux's windows as a screen reader does: over AT-SPI, on
# the accessibility bus that Debian's at-spi2-core bus launcher starts on a
# private session bus, with Debian's python3-pyatspi (/usr/bin/python3: another
# python3 first on PATH lacks it). Checks the names, roles and label relations of the
# main window's and the Settings dialog's controls, and that a message box is
# an alert that carries its text.
set -u

exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
. "$here/lib/accessibility-bus.sh"
cleanup_more() { stop_accessibility_bus; }

if [ ! -x "$launcher" ] || ! command -v dbus-daemon >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "at-spi2-core, dbus-daemon or python3-pyatspi is missing: run tools/install-deps.sh test"
    exit 1
fi

start_display || exit 1
start_window_manager "$work/openbox.log"

start_accessibility_bus || exit 1

start_shown env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$exe"
sleep 1

tree() { timeout 60 /usr/bin/python3 "$here/lib/atspi-tree.py" hoverlux >"$work/tree" 2>"$work/tree.log"; }
# role|name, with the description and one of the labels when given.
has() {
    local role=$1 name=$2 description=${3-} labelled=${4-}
    awk -F'|' -v r="$role" -v n="$name" -v d="$description" -v l="$labelled" \
        '$1 == r && (n == "*" || $2 == n) && (d == "" || $3 == d) && (l == "" || index("," $4 ",", "," l ",") > 0) { found = 1 } END { exit !found }' \
        "$work/tree"
}

samples=$(dirname "$exe")/samples
if tree; then
    check "image name: a text named after its caption" has text 'Image name'
    check "linked URL: a text named after its caption" has text 'Linked URL'
    check "link target: a combo box labelled by its caption" has 'combo box' '*' '' 'Link target:'
    check "primary Open is named" has 'push button' 'Open primary picture'
    check "secondary Open is named" has 'push button' 'Open secondary picture'
    check "on-click Open is named" has 'push button' 'Open on-click picture'
    check "primary path: a label with the whole path" has label 'Primary image path' "$samples/s1down.gif"
    check "secondary path: a label with the whole path" has label 'Set secondary image' "$samples/s1up.gif"
    check "on-click path: a label that says None" has label 'Set onclick image' 'None'
    check "no text is named after its group box" \
        bash -c "! grep -Eq '^(text|combo box)\|(Image Options|Link Options)\|' '$work/tree'"
else
    fail "the AT-SPI tree could not be read: $(cat "$work/tree.log")"
fi

eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$((HEIGHT - 266))
xdotool mousemove --window "$main" 54 $((menu + 249)) click 1
if window_named 'Image Appeareance' >/dev/null && sleep 1 && tree; then
    check "horizontal space: a named spin button" has 'spin button' 'Horizontal space'
    check "vertical space: a named spin button" has 'spin button' 'Vertical space'
    check "border: a named spin button" has 'spin button' 'Border'
    check "alignment: a combo box labelled by its caption" has 'combo box' '*' '' 'Alignment:'
    check "alternative text: a named text" has text 'Alternative text'
    check "step buttons: Increase" has 'push button' 'Increase'
    check "step buttons: Decrease" has 'push button' 'Decrease'
    check "no spin edit is named after its group box" bash -c "! grep -Eq '^(text|spin button)\|Image Appearance\|' '$work/tree'"
else
    fail "Settings did not open, or its tree could not be read"
fi
xdotool key --clearmodifiers Escape
gone 'Image Appeareance' || fail "Settings did not close"

# Neither the secondary nor the on-click picture: Preview says so in a box.
xdotool windowactivate --sync "$main" 2>/dev/null
xdotool mousemove --window "$main" 60 $((menu + 80)) click 1
sleep 0.3
xdotool mousemove --window "$main" 142 $((menu + 249)) click 1
if window_named 'Hoverlux' >/dev/null && sleep 1 && tree; then
    check "the message box is an alert" has alert 'Hoverlux'
    check "which holds its text once, in a label" \
        bash -c "[ \"\$(grep -c 'Choose images first' '$work/tree')\" = 1 ] && grep -q '^label|Choose images first|' '$work/tree'"
else
    fail "the message box did not appear, or the tree could not be read"
fi

kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
