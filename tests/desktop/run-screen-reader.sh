#!/bin/bash
# The whole job by keyboard, listened to as an Orca user hears it: the real
# Hoverlux under Xvfb with openbox, Orca 43 on a private accessibility bus,
# and what Orca speaks read from its debug log. Every stop says its name,
# role and value; choosing a picture, stepping a spin edit and changing a
# combo box by the arrows each say something; after Export the main window is
# active again with the focus where it was; a message box's text is said once.
set -u

exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
. "$here/lib/screen-reader.sh"

screen_reader_missing && exit 1
if ! command -v openbox >/dev/null || ! command -v convert >/dev/null; then
    echo "openbox or imagemagick is missing: run tools/install-deps.sh test"
    exit 1
fi

start_display || exit 1
start_window_manager "$work/openbox.log"
record_desktop_open
start_listening_session || exit 1
start_orca || exit 1

mkdir -p "$work/export"
convert -size 48x32 'xc:#c02020' "$work/up.gif"

keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 1; }
typed() { xdotool type --clearmodifiers --delay 15 "$1"; sleep 0.3; }
# Presses Tab until a stop's phrases hold the text, at most max times; every
# stop on the way must say something.
tab_to() {
    local text=$1 max=$2
    for _ in $(seq "$max"); do
        mark
        keys Tab
        for _ in $(seq 30); do [ -n "$(said)" ] && break; sleep 0.1; done
        if [ -z "$(said)" ]; then
            fail "a stop said nothing (after: $(spoken | tail -1))"
            return 1
        fi
        for _ in $(seq 10); do said | grep -aqF -- "$text" && return 0; sleep 0.1; done
    done
    fail "Tab did not reach \"$text\" in $max stops"
    return 1
}
focus_now() { timeout 60 /usr/bin/python3 "$here/lib/atspi-focus.py" hoverlux 2>&1; }

mark
start_shown env PATH="$work/bin:$PATH" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$exe"
xdotool windowactivate --sync "$main"
sleep 2
check "the first focus is said, named without its colon" heard 'Set onclick image check box not checked'
check "no check box is named with its colon" bash -c "! grep -aq 'image: check box' '$work/orca.log'"

mark
keys shift+Tab
check "the image name says its name and value" heard 'Image name'

mark
keys ctrl+1
# A loaded machine may show the dialog later than the keys come.
window_named 'Open' >/dev/null || fail "Ctrl+1: the Open dialog did not appear"
keys ctrl+a
typed "$work/up.gif"
keys Return
gone 'Open' || fail "the Open dialog did not close on Return"
check "choosing a picture says its file name and size" heard 'up.gif, 48 × 32 pixels'

# On along the main window: every stop speaks, to the link target.
tab_to 'Link target' 12 && {
    check "the link target says its value" heard '_self'
    mark
    keys Down
    check "Down on the link target says the new value" heard '_blank'
}
tab_to 'Settings push button' 6 && {
    keys Return
    if window_named 'Image Appeareance' >/dev/null; then
        tab_to 'Border: 0 spin button' 6 && {
            mark
            keys Up
            check "Up on a spin edit says the new value" heard_phrase '1'
        }
        tab_to 'Alignment' 6 && {
            mark
            keys Down
            check "Down on the alignment says the new value" heard 'Middle'
        }
        mark
        keys Escape
        check "back from Settings, the focus is said on Settings" heard 'Settings push button'
    else
        fail "Settings did not open from the keyboard"
    fi
}

# Export: afterwards the main window is active and Settings has the focus
# again, for AT-SPI and for Orca.
keys alt+f e
if window_named 'Export rollover to folder' >/dev/null; then
    keys ctrl+a
    typed "$work/export"
    mark
    keys Return
    for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
    sleep 1
    check "Export wrote the folder" [ -f "$work/export/up.gif" ]
    focus_now >"$work/focus"
    check "after Export the main window is active" grep -qx 'active: Hoverlux 1.2' "$work/focus"
    check "after Export Settings has the focus again" grep -qx 'focused: push button|Settings' "$work/focus"
    check "after Export Orca says where the focus is" heard 'Settings push button'
else
    fail "Alt+F, E did not open Export"
fi

# The on-click switch without an on-click picture: Preview's box says so once.
tab_to 'Set onclick image check box' 12 && {
    keys space
    mark
    keys alt+f p
    if window_named 'Hoverlux' >/dev/null; then
        check "the message box is said" heard 'alert Hoverlux'
        sleep 1
        check "its text is said once" [ "$(said | grep -acF 'on-click picture')" = 1 ]
        keys Return
    else
        fail "Preview showed no box for the missing on-click picture"
    fi
}

keys F10 Right Right Return
expect_clean_end "Exit from the keyboard"
if [ "$failures" -ne 0 ]; then
    echo "--- what Orca said"
    spoken | tail -80
fi
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
