#!/bin/bash
# Runs the real Hoverlux under Xvfb with openbox. First a name typed into the
# Open dialog and Return: the very next click must reach the main window.
# Then the whole job from the keyboard alone (name, three pictures, link,
# Settings, Preview, Generate, Save, Get code, Export, About, Exit), the
# previewed page used in headless Chromium.
set -u

exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"

if ! command -v openbox >/dev/null || ! command -v convert >/dev/null; then
    echo "openbox or imagemagick is missing: run tools/install-deps.sh test"
    exit 1
fi

start_display || exit 1
start_window_manager "$work/openbox.log"
record_desktop_open

# Three pictures of plain colours, to tell them apart on the screen.
pics=$work/pictures
mkdir -p "$pics" "$work/site" "$work/export"
convert -size 48x32 'xc:#c02020' "$pics/up.gif"
convert -size 48x32 'xc:#20a040' "$pics/down.gif"
convert -size 48x32 'xc:#2040c0' "$pics/click.gif"
linked=$work/site/linked.htm
echo '<html><body><p id="arrived">The link was followed.</p></body></html>' >"$linked"
linked_url=file://$linked

keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
typed() { xdotool type --clearmodifiers --delay 15 "$1"; sleep 0.3; }
shown() { window_named "$1" >/dev/null; }
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }

start_main() {
    start_shown env PATH="$work/bin:$PATH" "$exe"
    xdotool windowactivate --sync "$main"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$main")"
    menu=$((HEIGHT - 266))
}

# Chooses PATH in the Open dialog by typing it and pressing Return.
type_into_open_dialog() {
    if ! window_named 'Open' >/dev/null; then
        fail "$2: the Open dialog did not appear"
        return 1
    fi
    keys ctrl+a
    typed "$1"
    keys Return
    check "$2: the Open dialog closes on Return" gone 'Open'
}

# --- a typed name, Return, then one click -----------------------------------
start_main
# The primary "Open": 293, 51, 65 x 20 in "Image Options" at 5, 0.
click_at "$main" $((5 + 293 + 32)) $((menu + 51 + 10))
type_into_open_dialog "$pics/up.gif" "primary Open"
# "Settings": 15, 237, 79 x 25; one click, no retry.
xdotool mousemove --window "$main" 54 $((menu + 249)) click 1
check "the first click after the Open dialog opens Settings" shown 'Image Appeareance'
keys Escape
check "Escape closes Settings" gone 'Image Appeareance'
xdotool windowactivate --sync "$main" 2>/dev/null
keys alt+F4
expect_clean_end "the first run"

# --- the whole job from the keyboard ----------------------------------------
: >"$work/opened.log"
start_main
# The focus starts on "Set onclick image"; the image name is before it.
keys shift+Tab ctrl+a
typed 'kbdRoll'
keys ctrl+1
type_into_open_dialog "$pics/up.gif" "Ctrl+1"
keys ctrl+2
type_into_open_dialog "$pics/down.gif" "Ctrl+2"
keys ctrl+3
type_into_open_dialog "$pics/click.gif" "Ctrl+3"
# Back in the image name: on to "Set onclick image", which locks the link on.
keys Tab space
# Secondary switch, the on-click "Open", then the URL.
keys Tab Tab Tab ctrl+a
typed "$linked_url"
# Target (left at _self), Generate, Preview, Settings.
keys Tab Tab Tab Tab Return
if window_named 'Image Appeareance' >/dev/null; then
    # Horizontal space, vertical space, border: one step up.
    keys Tab Tab Up Escape
    check "Escape closes Settings" gone 'Image Appeareance'
else
    fail "Settings did not open from the keyboard"
fi
# The focus is back on Settings: Preview is before it.
keys shift+Tab Return
for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
page=$(head -1 "$work/opened.log")
page=${page#file://}
if [ -f "$page" ]; then
    pass "Preview from the keyboard wrote $page"
    cat >"$work/expected.json" <<EOF
{ "pictures": { "up": { "name": "up.gif", "color": "#c02020" },
                "down": { "name": "down.gif", "color": "#20a040" },
                "click": { "name": "click.gif", "color": "#2040c0" } },
  "secondary": true, "onClick": true, "linkedUrl": "$linked_url", "alt": null,
  "style": { "borderTopWidth": "1px" } }
EOF
    check "the previewed page works in Chromium" \
        node "$here/lib/check-rollover.mjs" "$page" "$work/expected.json"
else
    fail "Preview from the keyboard opened '$page'"
fi

# Generate, before Preview.
keys shift+Tab Return
if window_named 'Generate code' >/dev/null; then
    # The focus starts on Save.
    keys Return
    if window_named 'Save rollover script' >/dev/null; then
        keys ctrl+a
        typed "$work/site/roll.js"
        keys Return
        check "the save dialog closes on Return" gone 'Save rollover script'
    else
        fail "Save did not open its dialog"
    fi
    check "Save wrote the script" grep -q 'kbdRollclick' "$work/site/roll.js"
    keys Tab Return
    check "Get code opens the code window" shown 'Code'
    keys Escape
    check "Escape on the code window closes it" gone 'Code'
    check "and the Generate dialog" gone 'Generate code'
else
    fail "Generate did not open from the keyboard"
fi

: >"$work/opened.log"
keys alt+f e
if window_named 'Export rollover to folder' >/dev/null; then
    keys ctrl+a
    typed "$work/export"
    keys Return
    for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
    check "Export from the keyboard wrote the folder" [ -f "$work/export/up.gif" ]
else
    fail "Alt+F, E did not open Export"
fi

keys alt+h a
check "Alt+H, A opens About" shown 'About Hoverlux'
keys Escape
check "Escape closes About" gone 'About Hoverlux'

# F10 highlights "File"; two steps right is "Exit" on the bar. Down, the key
# that opens a menu, runs nothing there; Return does.
keys F10 Right Right Down
sleep 0.5
check "Down on the bar's Exit leaves the program running" kill -0 "$app_pid"
keys Return
expect_clean_end "F10, Right, Right, Return on Exit"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
