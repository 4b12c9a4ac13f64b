#!/bin/bash
# Runs the real Hoverlux executable under Xvfb with a window manager (openbox)
# and checks what the window manager is told: the exact titles, that every
# secondary window and message box is transient for the window it came from,
# the title-bar buttons each window asks for, and that a failed save leaves
# the program running with its settings.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"
full=""
cleanup_more() { [ -n "$full" ] && umount "$full" 2>/dev/null; }

if ! command -v openbox >/dev/null; then
    echo "openbox is missing: run tools/install-deps.sh test"
    exit 1
fi

start_display || exit 1
start_window_manager "$work/openbox.log"
record_desktop_open

net_name() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'; }
hex() { printf '0x%x' "$1"; }
# The functions field of the Motif hints: 0x8 minimise, 0x10 maximise, 0x20 close.
functions() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = \(0x[0-9a-f]*\), \(0x[0-9a-f]*\),.*/\2/p'; }
has_function() { [ $(($(functions "$1") & $2)) -ne 0 ]; }
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }

# Title, transient parent and title-bar buttons of a shown window.
expect_window() {
    local pattern=$1 opener=$2 close=$3 minimise=$4 id title
    title=${pattern//\\/}
    if ! id=$(window_named "$pattern"); then
        fail "no window titled '$title'"
        return 1
    fi
    check "'$title': the title is exactly the caption" [ "$(net_name "$id")" = "$title" ]
    if [ "$opener" = none ]; then
        check "'$title': no transient parent" [ -z "$(transient_for "$id")" ]
    else
        check "'$title': transient for its opener" [ "$(transient_for "$id")" = "$(hex "$opener")" ]
    fi
    check "'$title': close box $close" [ "$(has_function "$id" 0x20 && echo yes || echo no)" = "$close" ]
    check "'$title': minimise box $minimise" [ "$(has_function "$id" 0x8 && echo yes || echo no)" = "$minimise" ]
    check "'$title': no maximise box" [ "$(has_function "$id" 0x10 && echo yes || echo no)" = no ]
    echo "$id" >"$work/last-id"
}

alive() { kill -0 "$app_pid" 2>/dev/null; }

start_shown env PATH="$work/bin:$PATH" "$exe"
expect_window 'Hoverlux 1\.2' none yes yes
check "WM_NAME is the caption too" [ "$(xprop -id "$main" WM_NAME)" = 'WM_NAME(STRING) = "Hoverlux 1.2"' ]
eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$((HEIGHT - 266))
# Places in the client area (left, top of the Parts), below the menu bar.
at() { echo "$1" $(($2 + menu)); }

# A setting to find again at the end: the image name.
xdotool windowactivate --sync "$main"
click_at "$main" $(at 120 25)
xdotool key ctrl+a
xdotool type --delay 5 'keptName'

# --- every secondary window, above its opener --------------------------
click_at "$main" $(at 54 249)
expect_window 'Image Appeareance' "$main" yes yes
settings=$(cat "$work/last-id")
# A click on the disabled main window hands the focus to the dialog.
click_at "$main" 200 10
check "a click on the disabled main window leaves the dialog active" [ "$(xdotool getactivewindow)" = "$settings" ]
click_at "$settings" 170 180
check "Image Appeareance closes by OK" gone 'Image Appeareance'

xdotool windowactivate --sync "$main"
xdotool key F10
sleep 0.3
xdotool key Right Up Return
expect_window 'About Hoverlux' "$main" yes no
about=$(cat "$work/last-id")
xdotool windowactivate --sync "$about"
xdotool key Return
check "Return on the About window's OK closes it" gone 'About Hoverlux'

click_at "$main" $(at 230 249)
expect_window 'Generate code' "$main" yes no
generate=$(cat "$work/last-id")
click_at "$generate" 36 122
expect_window 'Code' "$generate" no no
code=$(cat "$work/last-id")
eval "$(xdotool getwindowgeometry --shell "$code")"
click_at "$code" $((WIDTH / 2)) $((HEIGHT - 15))
check "the code window's OK closes it and the Generate dialog" gone 'Generate code'

# --- a message box belongs to its window and closing it ends nothing -----
click_at "$main" $(at 14 80)
click_at "$main" $(at 142 249)
if box=$(window_named 'Hoverlux'); then
    pass "Choose images first is shown"
    check "the message box is titled 'Hoverlux'" [ "$(net_name "$box")" = Hoverlux ]
    check "the message box is transient for the main window" [ "$(transient_for "$box")" = "$(hex "$main")" ]
    xdotool windowactivate --sync "$box"
    xdotool key Return
    check "the message box closes" gone 'Hoverlux'
    sleep 0.3
    check "closing the message box leaves the program running" alive
    check "the main window is active again" [ "$(xdotool getactivewindow)" = "$main" ]
else
    fail "no message box for Preview without images"
fi
click_at "$main" $(at 14 80)

# --- a failed save -------------------------------------------------------
# A full disk where a small tmpfs can be mounted; a folder nobody may create
# files in otherwise.
target=/proc/hoverlux-session-test.js
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
    full=$work/full
    dd if=/dev/zero of="$full/filler" bs=4k count=64 2>/dev/null
    target=$full/rollover.js
fi
xdotool windowactivate --sync "$main"
xdotool key F10
sleep 0.3
xdotool key Down Return
if dialog=$(window_named 'Save rollover script'); then
    check "the save dialog is transient for the main window" [ "$(transient_for "$dialog")" = "$(hex "$main")" ]
    xdotool windowactivate --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 5 "$target"
    xdotool key Return
    if box=$(window_named 'Hoverlux'); then
        pass "the failed save is reported"
        check "the error box is transient for the main window" [ "$(transient_for "$box")" = "$(hex "$main")" ]
        xdotool windowactivate --sync "$box"
        xdotool key Return
        check "the error box closes" gone 'Hoverlux'
    else
        fail "no error box after saving to $target"
    fi
    sleep 0.5
    check "the program lives on after the failed save" alive
    check "the main window is still shown" [ -n "$(window_named 'Hoverlux 1\.2')" ]
    # The settings are still there: Preview writes the typed name.
    click_at "$main" $(at 142 249)
    for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
    check "the main window kept its settings" grep -q 'name="keptName"' "$private/tmphtm.htm"
else
    fail "File > Save showed no save dialog"
fi

if alive; then
    xdotool windowactivate --sync "$main"
    xdotool key alt+F4
    for _ in $(seq 50); do alive || break; sleep 0.1; done
    check "closing the main window ends the program" bash -c "! kill -0 $app_pid 2>/dev/null"
    wait "$app_pid"
    check "with exit code 0" [ $? -eq 0 ]
    app_pid=""
fi

# --- a dark desktop palette, given while the program runs -----------------
# The palette plugin stands for a dark theme; the program is not changed.
plugins=${HOVERLUX_TEST_PLUGINS:-}
if [ -n "$plugins" ] && [ -e "$plugins/generic/libhoverlux_test_palette.so" ]; then
    env QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=hoverluxpalette:dark-later PATH="$work/bin:$PATH" \
        "$exe" >"$work/dark.log" 2>&1 &
    app_pid=$!
    if main=$(window_named 'Hoverlux 1\.2'); then
        sleep 2.5
        eval "$(xdotool getwindowgeometry --shell "$main")"
        menu=$((HEIGHT - 266))
        # The primary picture's path label: 8, 53, 281 x 17 in the group box at 5, 0.
        import -window "$main" -crop 281x17+13+$((menu + 53)) +repage "$work/label.png"
        brightest=$(convert "$work/label.png" -colorspace Gray -format '%[fx:maxima]' info:)
        darkest=$(convert "$work/label.png" -colorspace Gray -format '%[fx:minima]' info:)
        check "dark palette: the path label's text is light ($brightest) on the dark window ($darkest)" \
            awk -v b="$brightest" -v d="$darkest" 'BEGIN { exit !(b > 0.6 && d < 0.3) }'
    else
        fail "dark palette: the main window did not appear"
    fi
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
else
    fail "the palette plugin is missing from '$plugins'"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
