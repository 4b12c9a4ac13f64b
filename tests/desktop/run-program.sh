#!/bin/bash
# Runs the real Hoverlux executable as a user would and checks what it leaves
# behind: the stored script's temporary file on start and after every orderly
# end, and what the desktop is asked to open by Preview.
set -u

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
script=$source_dir/resources/rollscript.js
. "$(dirname "$0")/session.sh"

# --- start-up and signals, without a display -----------------------------
for signal in TERM INT HUP; do
    if start_app env QT_QPA_PLATFORM=offscreen "$exe"; then
        files=$(temp_scripts)
        if [ "$(echo "$files" | wc -l)" -eq 1 ] && cmp -s "$files" "$script"; then
            pass "SIG$signal run: one temporary script holding the script byte for byte"
        else
            fail "SIG$signal run: temporary scripts: $files"
        fi
        perm=$(stat -c %a "$private")
        [ "$perm" = 700 ] && pass "private folder is owner-only" || fail "private folder mode $perm"
        kill "-$signal" "$app_pid"
        expect_clean_end "SIG$signal"
    fi
done

# --- a real display -------------------------------------------------------
start_display || exit 1

record_desktop_open

# The program lives in a folder with capitals and a blank, as installed
# programs may; the sample pictures must still be found.
app_dir="$work/My Tools/Hoverlux"
mkdir -p "$app_dir"
# The window module goes with the executable, as installed.
cp "$exe" "$(dirname "$exe")/hoverlux-window.so" "$app_dir/"
cp -r "$(dirname "$exe")/samples" "$(dirname "$exe")/help.html" "$app_dir/"

if start_app env PATH="$work/bin:$PATH" "$app_dir/hoverlux"; then
    wid=$(main_window)
    opened=$(press_preview "$wid")
    page=$private/tmphtm.htm
    if [ "$opened" = "$page" ] || [ "$opened" = "file://$page" ]; then
        pass "Preview asked the desktop to open exactly the page it wrote"
    else
        fail "Preview opened '$opened', expected $page"
    fi
    grep -q '<img src="s1down.gif" name="Hoverlux1" border="0"></a>' "$page" \
        && pass "the page shows the primary sample" || fail "page content: $(cat "$page")"
    cmp -s "$private/s1down.gif" "$app_dir/samples/s1down.gif" \
        && cmp -s "$private/s1up.gif" "$app_dir/samples/s1up.gif" \
        && pass "samples found from a folder with capitals" || fail "sample pictures were not copied"
    cmp -s "$private/rlskt.js" "$script" && pass "rlskt.js is the script" || fail "rlskt.js differs"

    # Closing the main window from the keyboard ends the program.
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers alt+F4
    expect_clean_end "closing the main window"
fi

if start_app "$exe"; then
    wid=$(main_window)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # "Exit" is the third command on the menu bar, at x 83 to 107.
    xdotool mousemove --window "$wid" "${HOVERLUX_EXIT_X:-95}" 10 click 1
    expect_clean_end "Exit on the menu bar"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
