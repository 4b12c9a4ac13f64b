#!/bin/bash
# A project file opens in the real program under Xvfb: named on the command
# line, and dragged onto the main window from a second window (XDND). The
# page Preview then writes shows the project's settings.
set -u

exe=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/session.sh"
need_drag_source || exit 1

site="$work/my site"
mkdir -p "$site/pictures"
cp "$source_dir/samples/s1down.gif" "$site/pictures/off.gif"
cp "$source_dir/samples/s1up.gif" "$site/pictures/over.gif"
# A project as Save Project writes it: pictures relative to its folder.
project() { # file, image name, border
    cat >"$1" <<JSON
{
    "format": "hoverlux-project", "version": 1, "imageName": "$2",
    "primaryPicture": "pictures/off.gif", "secondaryPicture": "pictures/over.gif", "onClickPicture": null,
    "useSecondaryPicture": true, "useOnClickPicture": false, "linkToUrl": true,
    "url": "https://example.org/", "linkTarget": "_top",
    "horizontalSpace": "0", "verticalSpace": "0", "border": "$3", "alignment": "",
    "useAltText": false, "altText": ""
}
JSON
}
project "$site/named.hoverlux" FromTheCommandLine 3
project "$site/dropped.hoverlux" DroppedOnTheWindow 5

start_display || exit 1
record_desktop_open

preview() {
    rm -f "$work/opened.log"
    for _ in 1 2 3; do
        [ -n "$(press_preview "$wid")" ] && break
    done
    cat "$private/tmphtm.htm" 2>/dev/null
}

# Recent Projects is kept in a settings folder of the test's own.
start_app env PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" "$exe" "$site/named.hoverlux" || exit 1
wid=$(main_window)
[ -n "$wid" ] && pass "the window's caption stays 'Hoverlux 1.2'" || { fail "no main window"; exit 1; }
sleep 0.5
content=$(preview)
grep -q '<img src="off.gif" name="FromTheCommandLine" border="3"></a>' <<<"$content" \
    && grep -q 'target="_top"' <<<"$content" \
    && cmp -s "$private/off.gif" "$site/pictures/off.gif" \
    && pass "the project named on the command line was opened, its pictures found beside it" \
    || fail "page after opening from the command line: $content; log: $(cat "$work/app.log")"

# Dragged from a second window onto "Link Options", released there.
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu_height=$((HEIGHT - 266))
drag_to "$wid" 185 $((menu_height + 187)) "$site/dropped.hoverlux"
[ "$answer" = accepted ] && pass "the dropped project file was accepted" || fail "the drop answered '${answer:-nothing}'"
end_source
content=$(preview)
grep -q '<img src="off.gif" name="DroppedOnTheWindow" border="5"></a>' <<<"$content" \
    && pass "the dropped project was opened" || fail "page after the drop: $content"

kill "$app_pid"
expect_clean_end "ended after both projects"
grep -qF "recentProjects=$site/dropped.hoverlux, $site/named.hoverlux" "$work/config/hoverlux/hoverlux.conf" \
    && pass "Recent Projects holds both, the dropped one first" \
    || fail "settings: $(cat "$work/config/hoverlux/hoverlux.conf" 2>/dev/null)"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
