#!/bin/bash
# The program on Wayland, under a headless sway, from the keyboard alone
# (wtype): every dialog opens, stays above the window it blocks when that
# window is activated (sway raises what it focuses, and by default only marks
# a window urgent when a client asks to activate it), and is left by a key.
# Get code's text reaches the clipboard (wl-paste), Preview the desktop's
# opener.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"
. "$(dirname "$0")/wayland.sh"
for tool in sway swaymsg wtype wl-paste python3 convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: run tools/install-deps.sh test"; exit 1; }
done
cleanup_more() { stop_sway; }
start_sway || exit 1
record_desktop_open
# No session bus, so no portal: the opener is the recording xdg-open.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

main='Hoverlux 1.2'
keys() { wtype -d 40 "$@"; sleep 0.3; }
typed() { wtype -d 10 -- "$1"; sleep 0.3; }

# The dialog TITLE, just opened: shown and focused; still on top and focused
# after the main window, and then each window it blocks besides (the rest of
# the arguments), is activated; gone after LEAVE (keys).
dialog_round() {
    local title=$1 leave=$2 blocked
    shift 2
    if ! sway_shown "$title"; then
        fail "'$title' did not open: $(sway_stack | tr '\n' ' ')"
        return 1
    fi
    check "'$title' opens focused, on top" sway_on_top "$title"
    for blocked in "$main" "$@"; do
        sway_focus "$blocked"
        if sway_on_top "$title"; then
            pass "'$title' stays above '$blocked' when that is activated"
        else
            fail "'$title' is not above the activated '$blocked': $(sway_stack | tr '\n' ' ')"
            # On to the next check with the dialog in reach.
            sway_focus "$title"
            sway_on_top "$title"
        fi
    done
    # shellcheck disable=SC2086
    keys $leave
    check "'$title' is left by keys ($leave)" sway_gone "$title"
}

PATH="$work/bin:$PATH" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
sway_shown "$main" || { fail "no main window: $(cat "$work/app.log")"; exit 1; }
sway_on_top "$main"

keys -M alt -k h -m alt -k a
dialog_round 'About Hoverlux' '-k Escape'
check "the main window has the keyboard back" sway_on_top "$main"

# Where sway is set to let windows activate themselves, the dialog is
# activated where it is, not mapped again. (sway 1.7 then gives it the
# keyboard without raising it.)
swaymsg focus_on_window_activation focus >/dev/null
keys -M alt -k h -m alt -k a
if sway_on_top 'About Hoverlux'; then
    before=$(sway_id 'About Hoverlux')
    sway_focus "$main"
    check "an activation sway grants gives the dialog the keyboard" sway_has_focus 'About Hoverlux'
    check "the same window, not one mapped anew ($before)" [ "$(sway_id 'About Hoverlux')" = "$before" ]
    keys -k Escape
    check "and Escape closes it" sway_gone 'About Hoverlux'
else
    fail "Alt+H, A did not open About a second time"
fi
swaymsg focus_on_window_activation urgent >/dev/null

keys -M ctrl -k 1 -m ctrl
dialog_round 'Open' '-k Escape'

# An on-click picture, chosen by its name typed into the Open dialog.
convert -size 48x32 'xc:#2040c0' "$work/click.gif"
keys -M ctrl -k 3 -m ctrl
if sway_on_top 'Open'; then
    keys -M ctrl -k a -m ctrl
    typed "$work/click.gif"
    keys -k Return
    check "Return in the Open dialog closes it" sway_gone 'Open'
else
    fail "Ctrl+3 did not open the Open dialog: $(sway_stack | tr '\n' ' ')"
fi

# The focus starts on "Set onclick image", which Space ticks and which locks
# the link on: Tab on to the URL, then to Settings, as on X.
keys -k space -k Tab -k Tab -k Tab -M ctrl -k a -m ctrl
typed 'https://example.org/'
keys -k Tab -k Tab -k Tab -k Tab -k Return
dialog_round 'Image Appeareance' '-k Escape'

# Preview is before Settings; the two sample pictures are set.
keys -M shift -k Tab -m shift -k Return
for _ in $(seq 50); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
page=$(head -1 "$work/opened.log" 2>/dev/null)
page=${page#file://}
check "Preview reaches the desktop's opener with the page: '$page'" [ -f "$page" ]

# Generate is before Preview; Save has the focus in its dialog.
keys -M shift -k Tab -m shift -k Return
if sway_shown 'Generate code'; then
    sway_focus "$main"
    check "'Generate code' stays above the main window when that is activated" sway_on_top 'Generate code'
    keys -k Return
    dialog_round 'Save rollover script' '-k Escape' 'Generate code'
    check "the Generate dialog has the keyboard back" sway_on_top 'Generate code'
    keys -k Tab -k Return
    if sway_shown 'Code'; then
        # The first code field has the focus: all of it to the clipboard.
        keys -M ctrl -k a -k c -m ctrl
        clip=$(timeout 5 wl-paste -n 2>&1)
        check "Get code's head line reaches the clipboard: '$clip'" grep -q '<script' <<<"$clip"
    fi
    dialog_round 'Code' '-k Escape' 'Generate code'
    check "Escape on the code window closes the Generate dialog too" sway_gone 'Generate code'
else
    fail "Generate did not open: $(sway_stack | tr '\n' ' ')"
fi

# Export: once left by Escape, once into a new folder, once into a folder
# with a page of someone else's, where a question comes first.
export_to() {
    keys -M alt -k f -m alt -k e
    if ! sway_on_top 'Export rollover to folder'; then
        fail "Alt+F, E did not open Export: $(sway_stack | tr '\n' ' ')"
        return 1
    fi
    [ -n "$1" ] || return 0
    keys -M ctrl -k a -m ctrl
    typed "$1"
    keys -k Return
}
export_to "" && dialog_round 'Export rollover to folder' '-k Escape'
export_to "$work/export"
for _ in $(seq 50); do [ -f "$work/export/rollover.html" ] && break; sleep 0.1; done
check "Export from the keyboard wrote the folder: $(ls "$work/export" 2>&1 | tr '\n' ' ')" \
    [ -f "$work/export/rollover.html" ]
mkdir -p "$work/theirs"
echo 'their page' >"$work/theirs/rollover.html"
if export_to "$work/theirs"; then
    dialog_round 'Hoverlux' '-k Escape'
    check "No, by Escape, leaves their page as it was" grep -qx 'their page' "$work/theirs/rollover.html"
fi

keys -M alt -k F4 -m alt
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
check "Alt+F4 ends the program" bash -c '! kill -0 "$1" 2>/dev/null' _ "$app_pid"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
