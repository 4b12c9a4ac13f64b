#!/bin/bash
# Drags picture files with the pointer (xdotool) from a second window onto the
# real Hoverlux main window under Xvfb, through the desktop's own drag and
# drop (XDND), and checks that the rows took them: the label is drawn anew,
# and the page that Preview then writes shows the dropped pictures. A file
# that is no picture is refused and changes nothing.
set -u

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/session.sh"
need_drag_source || exit 1

start_display || exit 1
command -v openbox >/dev/null && start_window_manager

mkdir -p "$work/pictures"
page=$private/tmphtm.htm
record_desktop_open

cp "$source_dir/samples/s1up.gif" "$work/pictures/dropped up.gif"
cp "$source_dir/samples/s1down.gif" "$work/pictures/dropped-over.gif"
cp "$source_dir/samples/s1up.gif" "$work/pictures/dropped-press.gif"
echo "not a picture" >"$work/pictures/notes.png"

PATH="$work/bin:$PATH" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(xdotool search --sync --onlyvisible --name '^Hoverlux 1\.2$' | head -1)
if [ -z "$wid" ]; then
    echo "FAIL: the main window did not show"; cat "$work/app.log"; exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu_height=$((HEIGHT - 266))
sleep 0.5

# The client-area places of the rows, inside "Image Options" at 5, 0.
primary_label="$((5 + 8 + 140)) $((menu_height + 53 + 8))"
secondary_open="$((5 + 293 + 32)) $((menu_height + 85 + 10))"
onclick_label="$((5 + 8 + 140)) $((menu_height + 123 + 8))"
link_options="$((5 + 180)) $((menu_height + 147 + 40))"

label_shot() { # the primary label's pixels
    import -window "$wid" -crop "281x17+13+$((menu_height + 53))" +repage "$1" 2>/dev/null
}

preview_page() {
    rm -f "$work/opened.log"
    # Preview: 103, 237, 79 x 25 in the client area below the menu bar. A
    # click that comes while the drag's pointer grab is let go may be lost.
    for _ in 1 2 3; do
        xdotool mousemove --window "$wid" 142 $((menu_height + 249)) click 1
        for _ in $(seq 20); do [ -s "$work/opened.log" ] && break 2; sleep 0.1; done
    done
    [ -s "$work/opened.log" ] || echo "(Preview did not run)"
    cat "$page" 2>/dev/null
}

label_shot "$work/before.png"

# --- one picture onto the primary label ----------------------------------
drag_to "$wid" $primary_label "$work/pictures/dropped up.gif"
[ "$answer" = accepted ] && pass "the picture dropped on the primary label was accepted" \
    || fail "drop on the primary label answered '${answer:-nothing}'"
sleep 0.3
label_shot "$work/after.png"
if [ -s "$work/before.png" ] && ! cmp -s "$work/before.png" "$work/after.png"; then
    pass "the primary label was drawn anew"
else
    fail "the primary label looks as before"
fi
content=$(preview_page)
grep -q '<img src="dropped up.gif" name="Hoverlux1" border="0"></a>' <<<"$content" \
    && pass "Preview shows the dropped primary picture" || fail "page after the drop: $content"

# --- a file that is no picture is refused ----------------------------------
drag_to "$wid" $onclick_label "$work/pictures/notes.png"
[ "$answer" = refused ] && pass "a text file named like a picture was refused" \
    || fail "the text file's drop answered '${answer:-nothing}'"
content=$(preview_page)
grep -q 'Hoverlux1click.src="None";' <<<"$content" && ! grep -q onmousedown <<<"$content" \
    && pass "the refused drop changed nothing" || fail "page after the refused drop: $content"

# --- onto the on-click row: the picture, and its switch ---------------------
drag_to "$wid" $onclick_label "$work/pictures/dropped-press.gif"
[ "$answer" = accepted ] && pass "the picture dropped on the on-click label was accepted" \
    || fail "drop on the on-click label answered '${answer:-nothing}'"
content=$(preview_page)
grep -q 'Hoverlux1click.src="dropped-press.gif";' <<<"$content" && grep -q "onmousedown=\"buttonclick('Hoverlux1')\"" <<<"$content" \
    && pass "the on-click picture is set and switched on" || fail "page after the on-click drop: $content"

# --- two files onto the window fill primary and secondary ------------------
drag_to "$wid" $link_options "$work/pictures/dropped-over.gif" "$work/pictures/dropped up.gif"
[ "$answer" = accepted ] && pass "two pictures dropped on the window were accepted" \
    || fail "the two pictures' drop answered '${answer:-nothing}'"
content=$(preview_page)
grep -q 'Hoverlux1up.src="dropped-over.gif";' <<<"$content" && grep -q 'Hoverlux1down.src="dropped up.gif";' <<<"$content" \
    && pass "two pictures filled the primary and secondary rows in order" || fail "page after two pictures: $content"

# --- the secondary row's Open button ---------------------------------------
drag_to "$wid" $secondary_open "$work/pictures/dropped-press.gif"
[ "$answer" = accepted ] && pass "the picture dropped on the secondary Open button was accepted" \
    || fail "drop on the secondary Open button answered '${answer:-nothing}'"
content=$(preview_page)
grep -q 'Hoverlux1down.src="dropped-press.gif";' <<<"$content" \
    && pass "a picture dropped on the secondary Open button became the secondary picture" \
    || fail "page after the drop on Open: $content"

if [ -n "${HOVERLUX_DROP_SHOTS:-}" ]; then
    import -window root "$HOVERLUX_DROP_SHOTS/after-drops.png"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
